/*
 * Cuts a text table into numbered lines of fields and reads single fields as numbers. The fields
 * are views into the text given to TableLines, which must therefore outlive the lines, as must the
 * table's name.
 */
#include "server/table_lines.h"

#include <charconv>
#include <cmath>

namespace tavimo::server {
namespace {

template <class Number> bool ReadFinite(std::string_view field, Number& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared to refuse
    // "1.5x", and it accepts "inf" and "nan", which isfinite refuses. `value` may have been
    // overwritten even when the result is false.
    return error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

} // namespace

// Builds the exception without throwing it; that is left to the caller.
std::runtime_error TableLine::Fault(const std::string& what) const {
    return std::runtime_error(std::string(table) + ", line " + std::to_string(number) + ": " + what);
}

std::vector<TableLine> TableLines(std::string_view text, std::string_view table) {
    std::vector<TableLine> lines;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Without a final newline `end` is the text's size, so this steps past it and ends the
        // loop; a final newline adds no empty line.
        start = end + 1;
        // Counted before any line is dropped, so that the numbers in faults match the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fields = Fields(line);
        // Only a "#" that opens the first field makes a comment; further along the line it is
        // data.
        if (fields.empty() || fields.front().front() == '#') continue;
        lines.push_back({table, number, std::move(fields)});
    }
    return lines;
}

bool ReadFiniteNumber(std::string_view field, double& value) {
    return ReadFinite(field, value);
}

bool ReadFiniteNumber(std::string_view field, float& value) {
    return ReadFinite(field, value);
}

} // namespace tavimo::server
