#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/experiments/experiment_helper.h"
#include "services/experiments/plonket_files.h"
#include "services/experiments/plonket_settings.h"

namespace Plonket {

// The sheet cells the experiments set: the base data ("base_static_data.tsv"), then one patch per
// chosen variant (experiment + "_" + variant + "_patch.tsv", lower case, in choice order), then the
// system language's patch (language + "_language_patch.tsv"); a later file's entry replaces an
// earlier one. Keys are table + "." + row + "." + column.
class StaticDataHelper {
public:
    using Entries = std::map<std::string, std::string>;

    // The files to merge, in merge order: the base data first, then the variants' patches, then the
    // language patch.
    static std::vector<std::string> FileNames(const ExperimentHelper::Segments& activeABTests,
                                              const std::string& systemLanguage);
    // One of those files' text (see PlonketFiles), checked by its reader before it counts.
    static PlonketFiles::Fetch Load(const PlonketSettings& settings, const std::string& fileName, Wait wait);
    // Reads a loaded file and lays its entries over the earlier ones; an unreadable file is logged
    // and gives what was read before the fault.
    void Merge(const std::string& fileName, std::string_view text);

    const Entries& itemsMap() const { return itemsMap_; }

    // Base data: in each section, a header of column names, then rows giving section.cell0.column
    // = cell for every column; a repeated row id keeps the first row's cells (warned once per cell).
    // No value (and `error`) when the text is not a file of sections; `entries` then holds what was
    // read before the fault.
    static std::optional<std::string> ParseBase(std::string_view text, Entries& entries);
    // Patch: every line of a section holds row id, column name and value.
    static std::optional<std::string> ParsePatch(std::string_view text, Entries& entries);

private:
    Entries itemsMap_;
};

} // namespace Plonket
