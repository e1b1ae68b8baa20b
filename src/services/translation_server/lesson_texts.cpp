/*
 * Turns the tab-separated lessons sheet into a map from lesson id to text. Parse cuts the sheet
 * into lines, finds the two columns it needs in the first, skips the second and reads the rest as
 * rows; Text then looks ids up in the result. The helpers hand out views into the sheet, so it
 * must outlive the parse, while the finished map owns copies.
 */
#include "services/translation_server/lesson_texts.h"

#include <stdexcept>
#include <vector>

namespace tavimo::services {
namespace {

// Keeps empty pieces, so that cell positions stay aligned with the header: two tabs in a row give
// an empty cell between them, and an empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// Either line-break character ends a line, so "\r\n" leaves an empty line between the two, which
// is dropped.
std::vector<std::string_view> NonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::optional<std::size_t> LastColumn(const std::vector<std::string_view>& header, std::string_view name) {
    for (std::size_t k = header.size(); k-- > 0;) {
        if (header[k] == name) return k;
    }
    return std::nullopt;
}

} // namespace

LessonTexts LessonTexts::Parse(std::string_view sheet) {
    const std::vector<std::string_view> lines = NonEmptyLines(sheet);
    if (lines.size() < 2) throw std::runtime_error("the lessons sheet has no header and types lines");
    const std::vector<std::string_view> header = Split(lines[0], '\t');
    const std::optional<std::size_t> id = LastColumn(header, "id");
    const std::optional<std::size_t> text = LastColumn(header, "text");
    if (!id || !text) throw std::runtime_error("the lessons sheet has no \"id\" or no \"text\" column");
    LessonTexts texts;
    for (std::size_t line = 2; line < lines.size(); ++line) {
        const std::vector<std::string_view> cells = Split(lines[line], '\t');
        if (*id >= cells.size()) continue; // a row too short for its id is no lesson
        // A later row of the same id replaces the earlier one, as in the app.
        texts.texts_[std::string(cells[*id])] =
            *text < cells.size() ? std::string(cells[*text]) : std::string();
    }
    return texts;
}

// The view points into the map's own string, so it must not outlive this object.
std::optional<std::string_view> LessonTexts::Text(std::string_view id) const {
    auto found = texts_.find(id);
    if (found == texts_.end()) return std::nullopt;
    return found->second;
}

} // namespace tavimo::services
