#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavimo::cli {

// The positions in `own` of the phones `alternate` leaves out, when `alternate` is `own` with some
// phones left out and nothing else changed (of equal phones in a row, the earliest is kept); else none.
std::vector<std::size_t> DroppedPhones(const std::vector<std::string>& own,
                                       const std::vector<std::string>& alternate);

} // namespace tavimo::cli
