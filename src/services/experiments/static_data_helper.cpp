#include "services/experiments/static_data_helper.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/log.h"
#include "services/experiments/plonket_files.h"
#include "services/experiments/tsv_sections.h"

namespace Plonket {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

StaticDataHelper::StaticDataHelper(const PlonketSettings& settings,
                                   const ExperimentHelper::Segments& activeABTests,
                                   const std::string& systemLanguage) {
    Merge(settings, "base_static_data.tsv", true);
    for (const auto& [experiment, variant] : activeABTests) {
        Merge(settings,
              Lower(TsvSections::Trim(experiment)) + "_" + Lower(TsvSections::Trim(variant)) + "_patch.tsv",
              false);
    }
    Merge(settings, Lower(systemLanguage) + "_language_patch.tsv", false);
}

void StaticDataHelper::Merge(const PlonketSettings& settings, const std::string& fileName, bool base) {
    auto parse = base ? &ParseBase : &ParsePatch;
    PlonketFiles::Check check = [parse](std::string_view text, std::string* error) {
        Entries scratch;
        std::optional<std::string> fault = parse(text, scratch);
        if (fault && error) *error = *fault;
        return !fault;
    };
    std::optional<std::string> text = PlonketFiles::Load(
        settings, fileName, fileName.substr(0, fileName.size() - 4), check,
        "StaticDataHelper.parse, loading remotely: ", "We are unable to load the patch file: ");
    if (!text) return;
    Entries entries;
    if (std::optional<std::string> fault = parse(*text, entries)) {
        tavimo::engine::LogError(
            "Error: unable to generate 'static data map' please contact with plonket. (" + fileName + ": " +
            *fault + ")");
    }
    for (auto& [key, value] : entries)
        itemsMap_[key] = std::move(value);
}

std::optional<std::string> StaticDataHelper::ParseBase(std::string_view text, Entries& entries) {
    std::string section;
    std::vector<std::string> header;
    std::set<std::string> warned;
    return TsvSections::Walk(
        text,
        [&](const std::string& name) {
            section = name;
            header.clear();
        },
        [&](const std::vector<std::string>& cells) {
            if (header.empty()) {
                header = cells;
                return;
            }
            std::size_t columns = std::min(cells.size(), header.size());
            for (std::size_t c = 0; c < columns; ++c) {
                std::string key = section + "." + cells[0] + "." + header[c];
                if (entries.emplace(key, cells[c]).second) continue;
                if (warned.insert(key).second) {
                    tavimo::engine::LogWarning("Table " + section + " has duplicated row id of " + cells[0]);
                }
            }
        });
}

std::optional<std::string> StaticDataHelper::ParsePatch(std::string_view text, Entries& entries) {
    std::string section;
    std::optional<std::string> shortRow;
    std::optional<std::string> fault = TsvSections::Walk(
        text, [&](const std::string& name) { section = name; },
        [&](const std::vector<std::string>& cells) {
            if (cells.size() != 3) {
                if (!shortRow) shortRow = "a patch line of the section " + section + " does not hold 3 cells";
                return;
            }
            entries[section + "." + cells[0] + "." + cells[1]] = cells[2];
        });
    return fault ? fault : shortRow;
}

} // namespace Plonket
