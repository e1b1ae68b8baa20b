#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavimo::engine {

// A learner file that its loader refuses is set aside instead of being overwritten by the next save,
// so nothing the learner built is lost to a damaged or foreign file: it is renamed to
// NAME.unreadable-DATE in its own folder (DATE is the local time as yyyy-MM-ddTHH-mm-ss, followed by
// -2, -3, ... when that name is taken; an existing file is never replaced).
//
// Logs a warning "<component>: <file> cannot be used (<reason>); it was kept as <new path> and
// <outcome>" and returns the new path. When the file cannot be renamed, or is no regular file (a
// folder in its place is left alone), logs an error saying so and returns no value. Any thread, but two
// threads must not set aside the same file at once.
std::optional<std::filesystem::path> SetAsideUnreadableFile(const std::filesystem::path& file,
                                                            std::string_view component,
                                                            std::string_view reason,
                                                            std::string_view outcome);

} // namespace tavimo::engine
