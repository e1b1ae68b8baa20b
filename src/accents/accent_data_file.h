#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accents/accent_data.h"

namespace MERAK::LQ {

// The accentdata file: one MS-NRBF graph whose root is a Dictionary<string, AccentRecord> from accent
// id to "MERAK.LQ.AccentData+AccentRecord" (members id, percent, coverage, triggered, lastShown,
// firstTriggered, lastIgnored, lastTaught, lastFixed, dialects), the times being values of
// "MERAK.LQ.AccentData+TimeRecord" (count, time) and dialects a HashSet<string>.
class AccentDataFile {
public:
    // The graph's bytes, entries in the order given, each keyed by its record's id.
    static std::string Write(const std::vector<AccentData::AccentRecord>& records);
    // The entries of a file's bytes in file order. Throws std::exception (nrbf::FormatError for bytes
    // that are not a graph of that shape) with a message saying what is wrong.
    static std::vector<std::pair<std::string, AccentData::AccentRecord>> Read(std::string_view bytes);
};

} // namespace MERAK::LQ
