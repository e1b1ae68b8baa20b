#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Plonket {

// The line and section rules shared by the experiment, base-data and patch files: lines end at CR
// LF, LF or CR; empty lines are skipped; a line starting with "[" opens a section named by the
// trimmed line without its first and last character.
struct TsvSections {
    // A file of outside bytes is read only when it is valid UTF-8 without NUL bytes and at most
    // this long.
    static constexpr std::size_t kMaxFileBytes = 4u * 1024u * 1024u;

    // Calls `section` for each section line and `line` for every other non-empty line (its cells
    // split at tabs, untrimmed). No value on success, else what is wrong (a line before any section,
    // bytes that are not text); the calls made up to the fault stay made.
    static std::optional<std::string> Walk(std::string_view text,
                                           const std::function<void(const std::string&)>& section,
                                           const std::function<void(const std::vector<std::string>&)>& line);

    static std::string Trim(std::string_view text);
};

} // namespace Plonket
