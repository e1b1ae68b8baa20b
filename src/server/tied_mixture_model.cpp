/*
 * Loads a folder's means, variances and mixture weights, checking each file by itself and then
 * against the others. Both parsers follow the same order: counts are held to fixed limits, the
 * size they imply is compared with the bytes present, and only then are the values copied out.
 * Whatever does not fit ends in a std::runtime_error, so a model that is returned has passed all
 * the checks.
 */
#include "server/tied_mixture_model.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/safe_file.h"
#include "server/sphinx_binary.h"

namespace tavimo::server {
namespace {

constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
// The decoder's tied-mixture evaluation keeps codebooks and densities in bytes.
constexpr std::int32_t kMaxCodebooks = 256;
constexpr std::int32_t kMaxDensities = 256;
constexpr std::int32_t kMaxStreams = 8;
// Together the limits keep the count of Gaussian values to at most 256 * 256 * 8 * 128 =
// 67,108,864, so the products below cannot overflow 64 bits.
constexpr std::int32_t kMaxStreamLength = 128;
constexpr std::int32_t kMaxSenones = 32767;
// The mixture weights' header is a list of short texts, each with its length first.
constexpr std::int32_t kMaxHeaderText = 999;

std::string ReadModelFile(const std::filesystem::path& file) {
    std::string error;
    auto bytes = engine::ReadWholeFile(file, kMaxFileBytes, &error);
    if (!bytes) throw std::runtime_error(file.string() + ": " + error);
    return std::move(*bytes);
}

// The number after `key` and a space at the start of `text`, or -1 when `text` is about something else.
std::int64_t Setting(std::string_view text, std::string_view key, const ModelFileReader& in) {
    // The length is tested first so that text[key.size()] exists. The space must follow at once: a
    // longer key that merely begins with this one is something else, and so is the key with
    // nothing after it.
    if (text.size() <= key.size() || text.substr(0, key.size()) != key || text[key.size()] != ' ') return -1;
    const std::string_view digits = text.substr(key.size() + 1);
    // Nine digits always fit the conversion, and as no sign is accepted a value is never negative,
    // which leaves -1 free to mean "not this key".
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        in.Fault("bad " + std::string(key));
    return std::stoll(std::string(digits));
}

} // namespace

// Reads the counts, the length of each stream, the value count and then the floats, in the order
// they lie in the file. The result owns its values, so `bytes` may go once this returns.
GaussianFile GaussianFile::Parse(std::string_view bytes, const std::string& what) {
    ModelFileReader in(bytes, OpenSphinxBinary(bytes, what).body, what);
    GaussianFile file;
    file.codebooks = in.Next<std::int32_t>("the counts");
    file.streams = in.Next<std::int32_t>("the counts");
    file.densities = in.Next<std::int32_t>("the counts");
    if (file.codebooks <= 0 || file.codebooks > kMaxCodebooks) in.Fault("bad number of codebooks");
    if (file.streams <= 0 || file.streams > kMaxStreams) in.Fault("bad number of feature streams");
    if (file.densities <= 0 || file.densities > kMaxDensities) in.Fault("bad number of densities");
    std::int64_t vector_length = 0;
    for (int s = 0; s < file.streams; ++s) {
        file.stream_lengths.push_back(in.Next<std::int32_t>("the stream lengths"));
        if (file.stream_lengths.back() <= 0 || file.stream_lengths.back() > kMaxStreamLength)
            in.Fault("bad length of a feature stream");
        vector_length += file.stream_lengths.back();
    }
    const std::int64_t count = in.Next<std::int32_t>("the value count");
    // The count is stored as well as implied, and the two must agree: 1 codebook of 128 densities
    // over streams of 13, 13 and 13 values needs 1 * 128 * 39 = 4992. The first factor is widened
    // so that the whole product is taken in 64 bits.
    if (count != std::int64_t{file.codebooks} * file.densities * vector_length)
        in.Fault("inconsistent counts");
    // Taken before the vector is sized, so a count larger than the file fails here and not in a
    // large allocation.
    const std::string_view values = in.Take(static_cast<std::size_t>(count) * sizeof(float), "the values");
    // What follows the values is at most the checksum the header may announce.
    if (in.Left() != 0 && in.Left() != sizeof(std::uint32_t)) in.Fault("holds bytes after the values");
    file.values.resize(static_cast<std::size_t>(count));
    // Copied bytewise because nothing aligns the values for float within the input.
    std::memcpy(file.values.data(), values.data(), values.size());
    for (const float value : file.values)
        if (!std::isfinite(value)) in.Fault("holds a value that is not a number");
    return file;
}

// Reads a header of length-prefixed texts, then two counts, then one byte per weight. The number
// of streams comes from a header text, while densities and senones follow the header as integers.
MixtureWeights MixtureWeights::Parse(std::string_view bytes) {
    ModelFileReader in(bytes, 0, "mixture weights");
    MixtureWeights weights;
    std::int64_t streams = -1;
    bool first = true;
    for (;;) {
        const std::int32_t length = in.Next<std::int32_t>("the header");
        // A length of zero closes the header, but not as the very first one: that falls through to
        // the range check and is refused.
        if (length == 0 && !first) break;
        // Only the length of the title tells the byte order; files of the other one are not read.
        if (length < 1 || length > kMaxHeaderText)
            in.Fault(first ? "written in another byte order, or not mixture weights" : "bad header text");
        first = false;
        const std::string_view text = in.Take(static_cast<std::size_t>(length), "the header");
        // Texts end in a zero byte, though makers of the file leave it off the last ones.
        const std::string_view line = text.substr(0, text.find('\0'));
        // Both keys are tried on every text, and -1 for other texts passes both tests. A cluster
        // count of 0 is accepted, and if the feature count is given twice the later one holds.
        if (Setting(line, "cluster_count", in) > 0) in.Fault("clustered weights are not read");
        if (const std::int64_t value = Setting(line, "feature_count", in); value >= 0) streams = value;
    }
    // Still -1 when no text gave the feature count, so a missing setting and a bad one end in the
    // same fault.
    if (streams <= 0 || streams > kMaxStreams) in.Fault("no number of feature streams");
    weights.streams = static_cast<int>(streams);
    weights.densities = in.Next<std::int32_t>("the counts");
    weights.senones = in.Next<std::int32_t>("the counts");
    if (weights.densities <= 0 || weights.densities > kMaxDensities) in.Fault("bad number of densities");
    if (weights.senones <= 0 || weights.senones > kMaxSenones) in.Fault("bad number of senones");
    // One byte for each stream, density and senone: 3 streams, 128 densities and 2000 senones make
    // 768,000 bytes. Nothing may follow them, unlike in the Gaussian files, where a checksum can.
    const std::size_t count = static_cast<std::size_t>(weights.streams) *
                              static_cast<std::size_t>(weights.densities) *
                              static_cast<std::size_t>(weights.senones);
    const std::string_view values = in.Take(count, "the weights");
    if (in.Left() != 0) in.Fault("holds bytes after the weights");
    weights.values.assign(values.begin(), values.end());
    return weights;
}

TiedMixtureModel TiedMixtureModel::Load(const std::filesystem::path& folder) {
    auto parse_gaussians = [&folder](const char* name) {
        const std::filesystem::path file = folder / name;
        // The file's text is a temporary that lives until Parse has returned, which is long enough
        // because the result keeps no view of it.
        return GaussianFile::Parse(ReadModelFile(file), file.string());
    };
    TiedMixtureModel model;
    model.means = parse_gaussians("means");
    model.variances = parse_gaussians("variances");
    const std::filesystem::path sendump = folder / "sendump";
    // MixtureWeights::Parse is not told which file it reads, so the path is put in front of its
    // faults here.
    try {
        model.weights = MixtureWeights::Parse(ReadModelFile(sendump));
    } catch (const std::runtime_error& fault) {
        throw std::runtime_error(sendump.string() + ": " + fault.what());
    }
    const GaussianFile& means = model.means;
    const GaussianFile& variances = model.variances;
    // Comparing the lists of stream lengths also compares the number of streams, as each list
    // holds one entry per stream.
    if (variances.codebooks != means.codebooks || variances.densities != means.densities ||
        variances.stream_lengths != means.stream_lengths)
        throw std::runtime_error("the variances of " + folder.string() + " belong to other means");
    // The number of senones is not compared, since the Gaussian files hold no such count.
    if (model.weights.streams != means.streams || model.weights.densities != means.densities)
        throw std::runtime_error("the mixture weights of " + folder.string() + " belong to other Gaussians");
    return model;
}

} // namespace tavimo::server
