/*
 * Reads the sectioned experiments text into an ExperimentModel and, through Test, assembles one
 * experiment with its variants from it. TsvSections::Walk drives a Reader: a section start resets
 * its state, the first line becomes the header, and later lines are rows. Rows fill the experiment
 * and variant maps, while a column marked "@[" links ids to experiments in idString. An experiment
 * has to be read before the rows that refer to it. Unusable rows are logged and skipped, but a
 * fault reported by Walk discards the whole model.
 */
#include "services/experiments/tsv_parser.h"

#include <algorithm>
#include <charconv>

#include "engine/log.h"
#include "services/experiments/tsv_sections.h"

namespace Plonket {
namespace {

using Model::ExperimentModel;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes no end for the second range and would
    // read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" yields 12 with characters
    // left over; the end test refuses it. Empty text, a leading "+" and values beyond int fail
    // too.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Keeps the section, header and link columns between Walk's callbacks and writes into the caller's
// model, which must outlive it.
class Reader {
public:
    explicit Reader(ExperimentModel& model) : model_(model) {}

    void Section(const std::string& name) {
        section_ = name;
        header_.clear();
        // Without this reset, a section lacking a link column would use the previous section's
        // column numbers.
        referenceColumn_ = sourceColumn_ = -1;
    }

    void Line(const std::vector<std::string>& cells) {
        if (header_.empty()) {
            ReadHeader(cells);
            return;
        }
        if (section_ == "experiments") {
            AddExperiment(cells);
        } else if (section_ == "variants") {
            AddVariant(cells);
        }
        // Runs for rows of any section, including a variants row that AddVariant has just skipped.
        // Test copes with that by ignoring listed ids that have no variant.
        AddReference(cells);
    }

private:
    void ReadHeader(const std::vector<std::string>& cells) {
        header_ = cells;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // If several columns hold "@[", the last one is used.
            if (cells[i].find("@[") != std::string::npos) referenceColumn_ = static_cast<int>(i);
        }
        if (referenceColumn_ < 0) return;
        // The text before "@" names the column whose values are collected. With the header "id",
        // "weight", "id@[x]", the link column is 2 and the source column 0, so a row "a", "5",
        // "exp1" appends "a" to the list of exp1.
        std::string source =
            TsvSections::Trim(cells[referenceColumn_].substr(0, cells[referenceColumn_].find('@')));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == source) sourceColumn_ = static_cast<int>(i);
        }
    }

    // The checks come before the first write to the model, so a skipped row leaves it unchanged
    // and the two maps and idString stay in step. For a repeated id the first row stands.
    void AddExperiment(const std::vector<std::string>& cells) {
        if (cells.size() < 2) return Skip("an experiments row has fewer than 2 cells");
        Model::experimentsVO experiment;
        experiment.id = TsvSections::Trim(cells[0]);
        std::string canUpdate = TsvSections::Trim(cells[1]);
        if (EqualsNoCase(canUpdate, "true")) {
            experiment.canUpdate = true;
        } else if (!EqualsNoCase(canUpdate, "false")) {
            return Skip("the experiment " + experiment.id + " has a canUpdate other than True or False");
        }
        if (cells.size() > 2) experiment.deployedDate = TsvSections::Trim(cells[2]);
        if (experiment.id.empty() || model_.experiments.contains("experiments." + experiment.id)) {
            return Skip("an experiment id is empty or repeated");
        }
        model_.experiments["experiments." + experiment.id] = experiment;
        model_.idString.emplace_back(experiment.id, std::vector<std::string>());
        // The number is the current count plus one: the first accepted experiment gets 1, and
        // skipped rows use up no number.
        model_.experimentById[static_cast<int>(model_.experimentById.size()) + 1] = experiment.id;
    }

    void AddVariant(const std::vector<std::string>& cells) {
        if (cells.size() < 4) return Skip("a variants row has fewer than 4 cells");
        Model::variantsVO variant;
        variant.id = TsvSections::Trim(cells[0]);
        std::string experiment = TsvSections::Trim(cells[1]);
        std::optional<int> weight = ParseInt(TsvSections::Trim(cells[2]));
        // "2.5", "-1" and an empty cell are refused, while a weight of 0 is accepted.
        if (!weight || *weight < 0)
            return Skip("the variant " + variant.id + " has no whole, non-negative weight");
        variant.weight = *weight;
        variant.value = TsvSections::Trim(cells[3]);
        if (!model_.experiments.contains("experiments." + experiment)) {
            return Skip("the variant " + variant.id + " names the experiment " + experiment +
                        ", which is not defined before it");
        }
        // A repeated variant of the same experiment overwrites the earlier one, unlike a repeated
        // experiment.
        model_.variants["variants." + experiment + "." + variant.id] = variant;
    }

    void AddReference(const std::vector<std::string>& cells) {
        // A link in the first column is ignored, as is one whose source column was not found. The
        // size test below covers rows too short to hold both cells.
        if (referenceColumn_ <= 0 || sourceColumn_ < 0) return;
        auto reference = static_cast<std::size_t>(referenceColumn_);
        auto source = static_cast<std::size_t>(sourceColumn_);
        if (cells.size() <= std::max(reference, source)) return;
        auto list = std::find_if(model_.idString.begin(), model_.idString.end(),
                                 [&](const auto& entry) { return entry.first == cells[reference]; });
        if (list != model_.idString.end()) list->second.push_back(cells[source]);
    }

    void Skip(const std::string& why) { tavimo::engine::LogWarning("TSV Parser: skipped a row: " + why); }

    ExperimentModel& model_;
    std::string section_;
    std::vector<std::string> header_;
    int referenceColumn_ = -1;
    int sourceColumn_ = -1;
};

} // namespace

std::optional<ExperimentModel> TSVParser::parse(std::string_view text, std::string* error) {
    ExperimentModel model;
    Reader reader(model);
    std::optional<std::string> fault = TsvSections::Walk(
        text, [&](const std::string& name) { reader.Section(name); },
        [&](const std::vector<std::string>& cells) { reader.Line(cells); });
    if (fault) {
        if (error) *error = *fault;
        return std::nullopt;
    }
    return model;
}

Model::ABTestVO Model::ExperimentModel::Test(const std::string& experimentId) const {
    ABTestVO test;
    auto experiment = experiments.find("experiments." + experimentId);
    // The cast assigns just the experimentsVO part of the result. An unknown experiment leaves the
    // id empty and gives no variants.
    if (experiment != experiments.end()) static_cast<experimentsVO&>(test) = experiment->second;
    for (const auto& [id, variantIds] : idString) {
        if (id != experimentId) continue;
        for (const std::string& variantId : variantIds) {
            // The lists hold cells as they were read, whereas the map keys were built from trimmed
            // ids, so the id is trimmed before the lookup.
            auto variant = variants.find("variants." + experimentId + "." + TsvSections::Trim(variantId));
            if (variant != variants.end()) test.variants.push_back(variant->second);
        }
    }
    return test;
}

} // namespace Plonket
