// Feeds arbitrary bytes to the readers of the accentdata and voiceprint files. Whatever they accept
// must write back into bytes that read to the same records.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "accents/accent_data_file.h"
#include "accents/voice_print_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MERAK::LQ;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto accents = AccentDataFile::Read(bytes);
        std::vector<AccentData::AccentRecord> records;
        for (const auto& [id, record] : accents)
            records.push_back(record);
        const auto again = AccentDataFile::Read(AccentDataFile::Write(records));
        if (again.size() != records.size()) std::abort();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!(again[i].second == records[i])) std::abort();
        }
    } catch (const std::exception&) {
    }
    try {
        const auto entries = VoicePrintFile::Read(bytes);
        if (VoicePrintFile::Read(VoicePrintFile::Write(entries)) != entries) std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
