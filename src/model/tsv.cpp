/*
 * Parses a tab-separated sheet into a list of planned writes, then applies them to the store.
 * ReadTSV splits the text into lines, derives a Column from each type mark, and turns each cell
 * into either a value or a redirect; LoadTSV carries the result out in order. Because parsing is
 * complete before the first write, a SheetError leaves the store untouched. Lines and cells are
 * views into the sheet text until they are copied into keys and values.
 */
#include "model/tsv.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/color_x.h"
#include "model/globals.h"
#include "model/redirect.h"

namespace MERAK::Common::Model {
namespace {

struct Line {
    std::size_t number = 0; // in the text, counting every line break, for messages
    std::string_view text;
};

// Splits at carriage returns and line feeds, dropping empty lines; "\r\n" counts as one break.
std::vector<Line> SplitLines(std::string_view data) {
    std::vector<Line> lines;
    std::size_t number = 1;
    std::size_t start = 0;
    // Running one step past the end treats the end of the text as a break, so a last line without
    // one is kept.
    for (std::size_t i = 0; i <= data.size(); ++i) {
        if (i < data.size() && data[i] != '\r' && data[i] != '\n') continue;
        if (i > start) lines.push_back({number, data.substr(start, i - start)});
        if (i < data.size() && !(data[i] == '\n' && i > 0 && data[i - 1] == '\r')) ++number;
        start = i + 1;
    }
    return lines;
}

// Returns at least one piece, and empty pieces are kept so that cells stay aligned with their
// columns: "a\t\tb" gives "a", "" and "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string_view TrimWhiteSpace(std::string_view text) {
    auto white = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && white(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && white(text.back()))
        text.remove_suffix(1);
    return text;
}

TextList ToList(std::string_view cell) {
    TextList list;
    for (std::string_view piece : Split(cell, ',')) {
        // Emptiness is tested before trimming: "a, b,,c" gives three entries, but the blank piece
        // in "a, ,b" stays as an empty entry.
        if (!piece.empty()) list.emplace_back(TrimWhiteSpace(piece));
    }
    return list;
}

TextTable ToTable(std::string_view cell) {
    TextTable table;
    for (std::string_view piece : Split(cell, ',')) {
        if (piece.empty()) continue;
        TextList inner;
        for (std::string_view part : Split(piece, '|')) {
            // Parts are not trimmed, unlike those of a plain list: "a|b, c" gives the rows {"a",
            // "b"} and {" c"}.
            if (!part.empty()) inner.emplace_back(part);
        }
        table.push_back(std::move(inner));
    }
    return table;
}

struct Column {
    std::string name;
    bool list = false;
    bool table = false;
    bool reference = false;
    std::string referred_root;
    // Empty except for "color" columns, and tested as a flag before it is called.
    TSV::TypeConvert convert;
};

std::string Where(const std::string& root, std::size_t line) {
    return "TSV: sheet " + root + ", line " + std::to_string(line) + ": ";
}

} // namespace

std::string TSV::GetPointerRoot(std::string_view root, std::string_view sheet) {
    std::size_t last_dot = root.rfind('.');
    std::string pointer(last_dot == std::string_view::npos ? std::string_view()
                                                           : root.substr(0, last_dot + 1));
    // Skips the leading "@". The empty check is needed because substr(1) on an empty view throws.
    if (!sheet.empty()) pointer += sheet.substr(1);
    pointer += '.';
    return pointer;
}

std::string TSV::GetPointerID(std::string_view root, std::string_view id) {
    std::string key(root);
    key += id;
    return key;
}

Colour TSV::HexToColor(std::string_view hex) {
    const Colour magenta = tavimo::engine::Palette::magenta;
    if (hex.empty()) return magenta;
    if (hex.size() == 6) return tavimo::engine::ColorX::FromHex(hex).value_or(magenta);
    std::uint32_t v = 0;
    for (char c : hex) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return magenta;
        }
        // Checked before the shift: once the top four bits are in use, another digit would push
        // them out. Leading zeros do not count, so more than eight characters can still pass.
        if (v > 0x0FFFFFFFu) return magenta; // more than 32 bits
        v = (v << 4) | digit;
    }
    auto channel = [](std::uint32_t byte) { return static_cast<float>(byte & 255u) / 255.0f; };
    // "FF000080" gives red 1, green 0, blue 0 and alpha 128/255, about 0.5. Seven characters also
    // take this path, with the missing digit read as a leading zero.
    if (hex.size() > 6) return Colour{channel(v >> 24), channel(v >> 16), channel(v >> 8), channel(v)};
    return Colour{channel(v >> 16), channel(v >> 8), channel(v), 1.0f};
}

std::vector<TSV::Write> TSV::ReadTSV(const std::string& root, std::string_view data) {
    const std::vector<Line> lines = SplitLines(data);
    if (lines.empty()) throw SheetError(Where(root, 1) + "the sheet has no header line");
    if (lines.size() < 2) throw SheetError(Where(root, lines[0].number + 1) + "the sheet has no type line");

    const std::vector<std::string_view> header = Split(lines[0].text, '\t');
    const std::vector<std::string_view> marks = Split(lines[1].text, '\t');
    std::optional<std::size_t> id_column;
    std::optional<std::size_t> value_column;
    for (std::size_t k = 0; k < header.size(); ++k) {
        if (header[k] == "id") id_column = k;
        if (header[k] == "value") value_column = k;
    }
    // Sized by the type line, which may be longer or shorter than the header. A column beyond the
    // header keeps an empty name, but a row that reaches it is rejected below, so the name never
    // ends up in a key.
    std::vector<Column> columns(marks.size());
    for (std::size_t k = 0; k < marks.size(); ++k) {
        std::string_view mark = marks[k];
        Column& column = columns[k];
        if (k < header.size()) column.name = std::string(header[k]);
        // A "[[...]]" mark sets this flag as well, which is why the cell loop tests `table` before
        // `list`.
        column.list = mark.find('[') != std::string_view::npos && mark.find(']') != std::string_view::npos;
        column.table = mark.find("[[") != std::string_view::npos && mark.find("]]") != std::string_view::npos;
        if (mark.starts_with("@")) {
            column.reference = true;
            column.referred_root = GetPointerRoot(root, mark);
        }
        if (mark == "color") column.convert = [](const std::string& cell) { return Value(HexToColor(cell)); };
    }

    std::vector<Write> writes;
    std::size_t loaded_bytes = 0;
    TextList ids;
    ids.reserve(lines.size() - 2);
    for (std::size_t index = 2; index < lines.size(); ++index) {
        const std::vector<std::string_view> cells = Split(lines[index].text, '\t');
        if (cells.size() > marks.size()) {
            // This check keeps columns[k] within bounds in the cell loop.
            throw SheetError(Where(root, lines[index].number) + "the row has " +
                             std::to_string(cells.size()) + " cells but the type line only " +
                             std::to_string(marks.size()));
        }
        if (cells.size() > header.size()) {
            throw SheetError(Where(root, lines[index].number) + "the row has " +
                             std::to_string(cells.size()) + " cells but the header names only " +
                             std::to_string(header.size()) + " columns");
        }
        std::string id;
        if (id_column) {
            if (*id_column >= cells.size()) {
                throw SheetError(Where(root, lines[index].number) + "the row has no cell in its id column");
            }
            id = std::string(cells[*id_column]);
        } else {
            // The index counts kept lines from 0 and the first row has index 2, so its id is "-1"
            // and the next one "0". The signed cast is what allows the negative number.
            id = std::to_string(static_cast<long long>(index) - 3);
        }
        // Has to be built before the id is moved into the list on the next line.
        const std::string row_key = root + "." + id;
        ids.push_back(std::move(id));
        // The id column is not skipped: it also becomes a cell of its row, the kind of key that
        // Sheet::IntroSelector::Id names.
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const Column& column = columns[k];
            const std::string cell(cells[k]);
            // Keys repeat the row id and column name for every cell, so a hostile sheet could ask for
            // far more memory than its own size.
            loaded_bytes +=
                row_key.size() + column.name.size() + column.referred_root.size() + cell.size() + 2;
            if (loaded_bytes > kMaxLoadedBytes) {
                throw SheetError(Where(root, lines[index].number) + "the sheet's keys and cells exceed " +
                                 std::to_string(kMaxLoadedBytes) + " bytes");
            }
            // Without a value column the comparison with the empty optional is true for every k. A
            // value column marked "@" does not become a redirect; its cell is loaded under the row
            // key.
            if (k != value_column && column.reference) {
                // In "sheet.lessons", a cell "us" under the mark "@accents" redirects from
                // "sheet.accents.us". The value stays empty because LoadTSV does not use it for
                // redirects.
                writes.push_back(
                    {row_key + "." + column.name, Value(), true, GetPointerID(column.referred_root, cell)});
                continue;
            }
            Value value;
            if (column.table) {
                value = Value(ToTable(cell));
            } else if (column.list) {
                value = Value(ToList(cell));
            } else if (column.convert) {
                value = column.convert(cell);
            } else {
                value = Value(cell);
            }
            writes.push_back(
                {k == value_column ? row_key : row_key + "." + column.name, std::move(value), false, {}});
        }
    }
    // Goes last so that, when the row list changes in the store, the rows it names have already
    // been written. A repeated id appears twice in the list, and its later row writes the same
    // keys again.
    writes.push_back({root, Value(std::move(ids)), false, {}});
    return writes;
}

void TSV::LoadTSV(const std::string& root, std::string_view data) {
    // Reading first checks every row: a broken sheet leaves no half of itself in the store.
    std::vector<Write> writes = ReadTSV(root, data);
    Globals& globals = Globals::Instance();
    // There is no rollback: if a write throws, the ones before it stay in the store.
    for (Write& write : writes) {
        if (write.redirect) {
            Redirect::Create(std::move(write.redirect_from), std::move(write.key));
        } else {
            globals.Set(write.key, std::move(write.value));
        }
    }
}

} // namespace MERAK::Common::Model
