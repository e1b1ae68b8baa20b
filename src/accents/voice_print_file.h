#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "accents/voice_print.h"

namespace MERAK::LQ {

// The voiceprint file: one MS-NRBF graph whose root is a List<PersistedEntry> of
// "MERAK.LQ.VoicePrint+PersistedEntry" records (members key, accuracy, attempts, coverage).
class VoicePrintFile {
public:
    static std::string Write(const std::vector<VoicePrint::PersistedEntry>& entries);
    // The records in file order. Throws std::exception (nrbf::FormatError for bytes that are not a
    // graph of that shape) with a message saying what is wrong.
    static std::vector<VoicePrint::PersistedEntry> Read(std::string_view bytes);
};

} // namespace MERAK::LQ
