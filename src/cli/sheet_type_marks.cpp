/*
 * Checks sheet cells against the type mark of their column. ParseTypeMark turns the mark into a
 * shape and an element type, and CellTypeProblem uses both to cut a cell into pieces and try each
 * piece's conversion. The result is either no value or a message that names the first piece that
 * fails.
 */
#include "cli/sheet_type_marks.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "model/value.h"

namespace tavimo::cli {
namespace {

namespace conversion = MERAK::Common::Model::conversion;
using MERAK::Common::Model::Value;

constexpr std::string_view kElements[] = {"string", "int", "float", "bool"};

bool IsElement(std::string_view name) {
    for (std::string_view element : kElements) {
        if (name == element) return true;
    }
    return false;
}

// Only spaces and tabs count as blank. For " int " the first kept index is 1 and the last is 3,
// which gives a length of 3; a text of blanks alone becomes empty.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The pieces of a cell split at `separator`, empty pieces dropped, as the loader splits list cells.
std::vector<std::string_view> Pieces(std::string_view cell, char separator, bool trim) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The bound includes the size itself, so the rest after the last separator is visited too:
    // "a,b" gives a and b, while "a," and an empty cell end in an empty piece that is dropped.
    while (start <= cell.size()) {
        std::size_t end = cell.find(separator, start);
        if (end == std::string_view::npos) end = cell.size();
        std::string_view piece = cell.substr(start, end - start);
        if (trim) piece = Trim(piece);
        if (!piece.empty()) pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

// An int must fit in 32 signed bits. A string element reaches the last line and accepts any text.
bool Holds(std::string_view element, std::string_view text) {
    const Value value{std::string(text)};
    if (element == "int")
        return conversion::ToInteger(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max())
            .has_value();
    if (element == "float") return conversion::ToFloat(value).has_value();
    if (element == "bool") return conversion::ToBool(value).has_value();
    return true;
}

// Takes one to eight hexadecimal digits; a leading "#" is refused.
bool IsHexColour(std::string_view cell) {
    if (cell.empty() || cell.size() > 8) return false;
    return cell.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

} // namespace

std::optional<SheetTypeMark> ParseTypeMark(std::string_view mark) {
    if (mark == "color") return SheetTypeMark{SheetTypeMark::Shape::Colour, ""};
    if (mark.size() > 1 && mark.front() == '@')
        return SheetTypeMark{SheetTypeMark::Shape::Reference, std::string(mark.substr(1))};
    SheetTypeMark parsed;
    std::string_view element = mark;
    // Double brackets must be tried first, because "[[int]]" also satisfies the single bracket
    // test and would leave "[int]", which is no element. Here 7 characters less 4 leave "int". A
    // bare "[[]]" fails the length test, is cut to "[]" as a list and is then rejected.
    if (element.size() > 4 && element.starts_with("[[") && element.ends_with("]]")) {
        parsed.shape = SheetTypeMark::Shape::Table;
        element = element.substr(2, element.size() - 4);
    } else if (element.size() > 2 && element.starts_with('[') && element.ends_with(']')) {
        parsed.shape = SheetTypeMark::Shape::List;
        element = element.substr(1, element.size() - 2);
    }
    if (!IsElement(element)) return std::nullopt;
    parsed.element = element;
    return parsed;
}

std::optional<std::string> CellTypeProblem(const SheetTypeMark& mark, std::string_view cell) {
    switch (mark.shape) {
    case SheetTypeMark::Shape::Reference:
        return std::nullopt;
    case SheetTypeMark::Shape::Colour:
        if (IsHexColour(cell)) return std::nullopt;
        return "\"" + std::string(cell) + "\" is no colour (RRGGBB or RRGGBBAA in hexadecimal)";
    case SheetTypeMark::Shape::Plain:
        if (mark.element == "string" || Holds(mark.element, cell)) return std::nullopt;
        // Reached only once the conversion has failed; it just gives an empty cell a clearer
        // message than a pair of empty quotes.
        if (cell.empty()) return "the cell is empty, but the column is declared " + mark.element;
        return "\"" + std::string(cell) + "\" does not read as " + mark.element;
    case SheetTypeMark::Shape::List:
        // An empty cell has no pieces and so passes as an empty list, whatever the element type.
        for (std::string_view piece : Pieces(cell, ',', true)) {
            if (!Holds(mark.element, piece))
                return "the item \"" + std::string(piece) + "\" does not read as " + mark.element;
        }
        return std::nullopt;
    case SheetTypeMark::Shape::Table:
        // Commas separate the groups and bars the items within one, so "1|2,3" is checked as 1, 2
        // and 3. Unlike list items, these keep their surrounding blanks when converted.
        for (std::string_view group : Pieces(cell, ',', false)) {
            for (std::string_view piece : Pieces(group, '|', false)) {
                if (!Holds(mark.element, piece))
                    return "the item \"" + std::string(piece) + "\" does not read as " + mark.element;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavimo::cli
