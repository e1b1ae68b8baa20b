#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavimo::cli {

// A column's type mark on the second line of a sheet, as the content declares it: a plain type
// (string, int, float, bool), a list of one ([T]), a list of lists ([[T]]), a colour ("color") or a
// reference to a row of another sheet ("@" + sheet). The loader itself only looks for brackets, "@"
// and "color"; these are the marks the content may use, so that a mark says what its cells hold.
struct SheetTypeMark {
    enum class Shape { Plain, List, Table, Colour, Reference };
    Shape shape = Shape::Plain;
    // "string", "int", "float" or "bool" for Plain, List and Table; the referred sheet for Reference.
    std::string element;
};

// The mark, or no value when it is none of those above.
std::optional<SheetTypeMark> ParseTypeMark(std::string_view mark);

// Why `cell` holds no value of `mark` (split into pieces as the loader splits list cells, each piece
// converted as the variable store converts text), or no value when it does. A reference cell is
// not looked up here.
std::optional<std::string> CellTypeProblem(const SheetTypeMark& mark, std::string_view cell);

} // namespace tavimo::cli
