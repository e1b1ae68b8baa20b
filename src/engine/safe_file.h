#pragma once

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

// Reads a whole file of at most `max_bytes`. No value when the file is missing, unreadable or larger;
// `error` (when given) says which.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes,
                                         std::string* error = nullptr);

}  // namespace tavimo::engine
