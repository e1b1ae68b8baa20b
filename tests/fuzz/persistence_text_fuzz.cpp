// Feeds arbitrary bytes to the reader of the stored "PERSISTENCE" text and checks that what it reads
// is written back and read again unchanged (less the token, which is never written into the text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/persistence_storage.h"

using MERAK::Common::Model::PersistenceStorage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view stored(reinterpret_cast<const char*>(data), size);
    PersistenceStorage::ParsedText parsed = PersistenceStorage::Parse(stored);
    std::size_t left_out = 0;
    std::string written = PersistenceStorage::Format(parsed.registry, &left_out);
    PersistenceStorage::ParsedText again = PersistenceStorage::Parse(written);
    parsed.registry.erase(std::string(PersistenceStorage::TOKEN_KEY));
    if (left_out != 0 || again.skipped != 0 || again.registry != parsed.registry) __builtin_trap();
    return 0;
}
