/*
 * Averages the outputs of several frame classifiers of one shape and reads or writes them as one
 * text. Parse finds where each network's text begins, passes each stretch to
 * FrameClassifier::Parse and hands the results to the constructor, which ensures there is at least
 * one network and that all shapes agree. LogPosteriors relies on both: it takes the first network
 * without a check and feeds the same inputs to all. A lone network bypasses the ensemble header
 * and the averaging.
 */
#include "server/frame_ensemble.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "server/table_lines.h"

namespace tavimo::server {
namespace {

constexpr std::string_view kTable = "frame classifier";

// Compares every field of Shape, the hidden sizes in order as well as in number. A field added to
// Shape has to be added here, or networks that need different inputs could be mixed.
bool SameShape(const FrameClassifier::Shape& a, const FrameClassifier::Shape& b) {
    return a.window == b.window && a.hidden == b.hidden && a.cepstra == b.cepstra && a.scaled == b.scaled;
}

// These words must stay the ones Parse accepts in the header.
std::string_view MeanName(FrameEnsemble::Mean mean) {
    return mean == FrameEnsemble::Mean::kChances ? "chances" : "log_chances";
}

// Where each line of `text` starts, line 1 first.
std::vector<std::size_t> LineStarts(std::string_view text) {
    // Counts every line, blank ones and comments included, so that entry n - 1 is the start of
    // line n. "a\nbc\n" gives 0, 2 and 5, the last being the end of the text.
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    return starts;
}

} // namespace

FrameEnsemble::FrameEnsemble(std::vector<FrameClassifier> networks, Mean mean)
    : networks_(std::move(networks)), mean_(mean) {
    // The checks read the member, since the parameter has already been moved from. The test for
    // none comes first because the shape comparison needs a front network.
    if (networks_.empty() || networks_.size() > static_cast<std::size_t>(kLargestNetworks))
        throw std::runtime_error("frame classifier: an ensemble holds from 1 to " +
                                 std::to_string(kLargestNetworks) + " networks");
    for (const FrameClassifier& network : networks_) {
        if (!SameShape(network.Form(), networks_.front().Form()))
            throw std::runtime_error("frame classifier: the ensemble's networks differ in shape");
    }
}

FrameEnsemble FrameEnsemble::Parse(std::string_view text) {
    const std::vector<TableLine> lines = TableLines(text, kTable);
    // A text without the ensemble header is read as a single network. An empty one takes the same
    // path, so FrameClassifier::Parse reports it.
    if (lines.empty() || lines.front().fields.front() != "frame_ensemble")
        return FrameEnsemble({FrameClassifier::Parse(text)});
    const TableLine& header = lines.front();
    const auto& fields = header.fields;
    int count = 0;
    // The error code of from_chars needs no test: a count that fails to read or overflows leaves
    // `count` at 0, which the lower limit of 2 rejects. Comparing the end pointer refuses trailing
    // characters, as in "3x".
    const bool counted = fields.size() == 5 && fields[1] == "networks" &&
                         std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), count).ptr ==
                             fields[2].data() + fields[2].size() &&
                         count >= 2 && count <= kLargestNetworks && fields[3] == "mean" &&
                         (fields[4] == "log_chances" || fields[4] == "chances");
    if (!counted)
        throw header.Fault("expected \"frame_ensemble networks N mean log_chances|chances\" (N from 2 to " +
                           std::to_string(kLargestNetworks) + ")");
    const Mean mean = fields[4] == "chances" ? Mean::kChances : Mean::kLogChances;
    // Each network runs from its own header to the next one's.
    std::vector<int> firsts;
    // Only the header lines matter here; the lines between them are judged later by
    // FrameClassifier::Parse. An entry ahead of the first network belongs to none and is refused.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].fields.front() == "frame_classifier") {
            firsts.push_back(lines[k].number);
        } else if (firsts.empty()) {
            throw lines[k].Fault("expected a network's \"frame_classifier\" line");
        }
    }
    if (firsts.size() != static_cast<std::size_t>(count))
        throw header.Fault("the header says " + std::to_string(count) + " networks, the file holds " +
                           std::to_string(firsts.size()));
    const std::vector<std::size_t> starts = LineStarts(text);
    std::vector<FrameClassifier> networks;
    for (std::size_t k = 0; k < firsts.size(); ++k) {
        // Line numbers start at 1 and `starts` at 0, hence the - 1. The last network runs to the
        // end of the text.
        const std::size_t from = starts[static_cast<std::size_t>(firsts[k] - 1)];
        const std::size_t to =
            k + 1 < firsts.size() ? starts[static_cast<std::size_t>(firsts[k + 1] - 1)] : text.size();
        // Empty lines ahead keep the network's faults on the file's own line numbers.
        const std::string part = std::string(static_cast<std::size_t>(firsts[k] - 1), '\n') +
                                 std::string(text.substr(from, to - from));
        networks.push_back(FrameClassifier::Parse(part));
    }
    // The constructor makes the same check, but its error names no line; here the fault can point
    // at the header.
    for (const FrameClassifier& network : networks) {
        if (!SameShape(network.Form(), networks.front().Form()))
            throw header.Fault("the networks differ in shape");
    }
    return FrameEnsemble(std::move(networks), mean);
}

std::string FrameEnsemble::ToText() const {
    // The kind of mean is dropped for a lone network, and Parse gives it the default; with one
    // network it has no effect on the scores.
    if (networks_.size() == 1) return networks_.front().ToText();
    std::string text = "frame_ensemble networks " + std::to_string(networks_.size()) + " mean " +
                       std::string(MeanName(mean_)) + "\n";
    // Each network's text ends in a newline, so the next "frame_classifier" starts its own line,
    // as Parse needs.
    for (const FrameClassifier& network : networks_)
        text += network.ToText();
    return text;
}

// Suppose two networks give two classes chances of 0.9 and 0.1, and 0.5 and 0.5. kChances yields
// 0.7 and 0.3; kLogChances takes the roots of 0.45 and 0.05, 0.671 and 0.224, and normalises them
// to 0.75 and 0.25.
std::vector<float> FrameEnsemble::LogPosteriors(const std::vector<float>& frame_inputs, int frames) const {
    std::vector<float> out = networks_.front().LogPosteriors(frame_inputs, frames);
    if (networks_.size() == 1) return out;
    const auto classes = static_cast<std::size_t>(FrameClasses());
    const std::size_t values = out.size();
    std::vector<double> sum(values);
    for (std::size_t n = 0; n < networks_.size(); ++n) {
        // The first network's result is reused rather than computed again. `out` is overwritten
        // only after all networks are summed.
        const std::vector<float> own = n == 0 ? out : networks_[n].LogPosteriors(frame_inputs, frames);
        for (std::size_t i = 0; i < values; ++i)
            sum[i] += mean_ == Mean::kChances ? std::exp(static_cast<double>(own[i])) : own[i];
    }
    const auto count = static_cast<double>(networks_.size());
    for (std::size_t at = 0; at < values; at += classes) {
        // A mean of chances that each sum to 1 sums to 1 as well, so no normalising is needed. The
        // floor of 1e-30 keeps the log finite, at about -69, when every network's chance has
        // vanished.
        if (mean_ == Mean::kChances) {
            for (std::size_t c = 0; c < classes; ++c)
                out[at + c] = static_cast<float>(std::log(std::max(sum[at + c] / count, 1e-30)));
            continue;
        }
        // Means of logs no longer sum to 1 as chances, so each frame is normalised again. Taking
        // out the largest mean first makes the biggest term exp(0) = 1, so `total` cannot vanish
        // even when all the logs are very low.
        const double largest = *std::max_element(sum.begin() + static_cast<std::ptrdiff_t>(at),
                                                 sum.begin() + static_cast<std::ptrdiff_t>(at + classes)) /
                               count;
        double total = 0.0;
        for (std::size_t c = 0; c < classes; ++c)
            total += std::exp(sum[at + c] / count - largest);
        const double log_total = std::log(total) + largest;
        for (std::size_t c = 0; c < classes; ++c)
            out[at + c] = static_cast<float>(sum[at + c] / count - log_total);
    }
    return out;
}

} // namespace tavimo::server
