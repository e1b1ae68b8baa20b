/*
 * Splits tab-separated text into section names and rows of cells and hands them to two callbacks
 * in file order, storing nothing itself. Walk checks the whole text first and then goes through it
 * once, so a size or encoding fault is reported before either callback has run. A row found before
 * the first section stops it at that row.
 */
#include "services/experiments/tsv_sections.h"

#include "engine/utf8.h"

namespace Plonket {

std::string TsvSections::Trim(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    std::size_t start = text.find_first_not_of(blanks);
    // Blank text has to leave here, since substr throws when its start is npos.
    if (start == std::string_view::npos) return "";
    std::size_t end = text.find_last_not_of(blanks);
    return std::string(text.substr(start, end - start + 1));
}

std::optional<std::string>
TsvSections::Walk(std::string_view text, const std::function<void(const std::string&)>& section,
                  const std::function<void(const std::vector<std::string>&)>& line) {
    if (text.size() > kMaxFileBytes)
        return "the file is longer than " + std::to_string(kMaxFileBytes) + " bytes";
    if (text.find('\0') != std::string_view::npos || !tavimo::engine::IsValidUtf8(text)) {
        return std::string("the file is not UTF-8 text");
    }
    bool inSection = false;
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view current = text.substr(start, end - start);
        start = end + 1;
        // CR LF is one line end; taken as two it would add an empty line and put the reported line
        // numbers off.
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
        ++number;
        if (current.empty()) continue;
        if (current.front() == '[') {
            std::string trimmed = Trim(current);
            // A lone "[" has no two characters to cut off and opens a section with an empty name.
            section(trimmed.size() >= 2 ? trimmed.substr(1, trimmed.size() - 2) : std::string());
            inSection = true;
            continue;
        }
        if (!inSection) return "line " + std::to_string(number) + " comes before any section";
        std::vector<std::string> cells;
        std::size_t cellStart = 0;
        while (true) {
            std::size_t tab = current.find('\t', cellStart);
            cells.emplace_back(current.substr(
                cellStart, tab == std::string_view::npos ? std::string_view::npos : tab - cellStart));
            // A tab at the end of a line still yields a last, empty cell.
            if (tab == std::string_view::npos) break;
            cellStart = tab + 1;
        }
        line(cells);
    }
    return std::nullopt;
}

} // namespace Plonket
