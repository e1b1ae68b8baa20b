#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/common_options.h"

namespace tavimo::cli {

// "tavimo data dump FILE | export [OUT] | import IN".
void AddDataCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

// Any object-graph file, or a column-store file (its metadata and every row), as JSON. Never
// changes the file. Throws std::runtime_error naming the problem.
nlohmann::ordered_json DumpDataFile(const std::filesystem::path& file);

// Every learner file of the data folder in one document: "accentdata", "voiceprint",
// "cachelist", "history" and the preference store. The secret store (the sign-in token) is left
// out on purpose. Files that do not exist are left out.
nlohmann::ordered_json ExportDataFolder(const std::filesystem::path& folder);

// The document of an export file's bytes, read with bounds on size (kMaxExportBytes) and nesting
// (kMaxExportDepth, deeper than any export needs), so a hostile file can neither exhaust the stack
// nor swell into gigabytes when it is written back. Throws std::runtime_error naming `source`.
nlohmann::ordered_json ParseDataExport(std::string_view text, const std::string& source);
constexpr std::size_t kMaxExportBytes = std::size_t{32} << 20;
constexpr int kMaxExportDepth = 200;

// Writes the files of such a document into the data folder. Every entry is validated and built
// first, and the bytes of each file pass the rules its loader applies at start (the voice print's
// shares and counts, the accent records' ranges, the lesson cache's queues, the preference store's
// format, the sizes they read); only when all are sound are the files replaced (each atomically). Throws
// std::runtime_error, with nothing replaced, when the document is not sound.
void ImportDataFolder(const nlohmann::ordered_json& document, const std::filesystem::path& folder);

} // namespace tavimo::cli
