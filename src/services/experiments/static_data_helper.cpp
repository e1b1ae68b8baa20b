/*
 * Builds one map of sheet cells from a base table file and the patches laid over it. FileNames
 * gives the files in merge order, Load fetches one of them, and Merge reads its text into
 * itemsMap_. Merge must be called in FileNames order, because a later entry replaces an earlier
 * one with the same key. Load and Merge pick the reader by file name through ParserFor, so a
 * download is judged by the same rules that later read it.
 */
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
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

constexpr const char* kBaseFile = "base_static_data.tsv";

using Parser = std::optional<std::string> (*)(std::string_view, StaticDataHelper::Entries&);

Parser ParserFor(const std::string& fileName) {
    return fileName == kBaseFile ? &StaticDataHelper::ParseBase : &StaticDataHelper::ParsePatch;
}

} // namespace

std::vector<std::string> StaticDataHelper::FileNames(const ExperimentHelper::Segments& activeABTests,
                                                     const std::string& systemLanguage) {
    std::vector<std::string> names = {kBaseFile};
    for (const auto& [experiment, variant] : activeABTests) {
        // The experiment "Exp1" with the variant " B " gives "exp1_b_patch.tsv". Ids holding
        // characters that IsSafeFileName refuses make a name for which Load gives no text.
        names.push_back(Lower(TsvSections::Trim(experiment)) + "_" + Lower(TsvSections::Trim(variant)) +
                        "_patch.tsv");
    }
    names.push_back(Lower(systemLanguage) + "_language_patch.tsv");
    return names;
}

PlonketFiles::Fetch StaticDataHelper::Load(const PlonketSettings& settings, const std::string& fileName,
                                           Wait wait) {
    Parser parse = ParserFor(fileName);
    // The parser pointer is captured by value because the check is stored in the Fetch and can run
    // after this function has returned. The scratch entries are dropped; Merge parses the text
    // again.
    PlonketFiles::Check check = [parse](std::string_view text, std::string* error) {
        Entries scratch;
        std::optional<std::string> fault = parse(text, scratch);
        if (fault && error) *error = *fault;
        return !fault;
    };
    // The store's placeholder variance experiment has no patch files: missing them is expected, so it
    // is not logged as an error.
    const bool missExpected =
        PlonketFiles::Address(settings, fileName).find("mock_variance_12_") != std::string::npos;
    // Dropping four characters removes ".tsv", so "en_language_patch.tsv" is looked up in the
    // assets as "en_language_patch". A name passed in must carry that extension.
    return PlonketFiles::Load(settings, fileName, fileName.substr(0, fileName.size() - 4), std::move(check),
                              "StaticDataHelper.parse, loading remotely: ",
                              missExpected ? "" : "We are unable to load the patch file: ", wait);
}

void StaticDataHelper::Merge(const std::string& fileName, std::string_view text) {
    Entries entries;
    // A fault does not stop the merge: the entries read so far are still laid over the map below.
    if (std::optional<std::string> fault = ParserFor(fileName)(text, entries)) {
        tavimo::engine::LogError(
            "Error: unable to generate 'static data map' please contact with plonket. (" + fileName + ": " +
            *fault + ")");
    }
    for (auto& [key, value] : entries)
        itemsMap_[key] = std::move(value);
}

// Clearing the header at each section start makes the section's first line its column names. In
// section "items" with the header "id", "price", the row "sword", "5" gives "items.sword.id" =
// "sword" and "items.sword.price" = "5".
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
            // A short row sets no entry for its missing columns, and cells beyond the header are
            // ignored.
            std::size_t columns = std::min(cells.size(), header.size());
            for (std::size_t c = 0; c < columns; ++c) {
                std::string key = section + "." + cells[0] + "." + header[c];
                // emplace leaves an existing key untouched, which is what keeps the first row's
                // cells. Two columns with the same name collide here as well.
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
            // Patches have no header line, so the first line of a section is data too. A wrong
            // cell count is remembered once and reading goes on: Load's check then refuses the
            // text, while Merge still gets the well-formed lines.
            if (cells.size() != 3) {
                if (!shortRow) shortRow = "a patch line of the section " + section + " does not hold 3 cells";
                return;
            }
            // Assignment lets a later line for the same cell win, the opposite of ParseBase.
            entries[section + "." + cells[0] + "." + cells[1]] = cells[2];
        });
    return fault ? fault : shortRow;
}

} // namespace Plonket
