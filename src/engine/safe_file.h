#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tavimo::engine {

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old file or the new
// one: the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the old one. The folder is created when missing. On failure the old file is
// untouched, `error` (when given) says why, and false is returned.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr, mode_t mode = 0644);

// Removes from `folder` (not its subfolders) the temporary files that WriteFileAtomically leaves when
// the process is killed between making one and renaming it: hidden files named "." + a name + "." + six
// letters or digits, last changed more than `min_age` ago, so that another process saving into the same
// folder at this moment keeps its own. Returns how many were removed; never throws.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds min_age = std::chrono::seconds(60));

// Reads a whole file of at most `max_bytes`. No value when the file is missing, unreadable or larger;
// `error` (when given) says which.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes,
                                         std::string* error = nullptr);

}  // namespace tavimo::engine
