#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::server {

// One line of a text table the server ships (competitor offsets, score calibrations): its
// blank-separated fields, and a fault that names the table and the line.
struct TableLine {
    std::string_view table;
    int number = 0;
    std::vector<std::string_view> fields;

    std::runtime_error Fault(const std::string& what) const;
};

// The lines of `text` that hold anything, numbered from 1 as a person counts them; empty lines,
// "#" comments and a CR before each newline are dropped. `table` names the file in faults and must
// outlive the lines.
std::vector<TableLine> TableLines(std::string_view text, std::string_view table);

// Whether the whole of `field` reads as a finite number; `value` holds it when it does.
bool ReadFiniteNumber(std::string_view field, double& value);
bool ReadFiniteNumber(std::string_view field, float& value);

} // namespace tavimo::server
