// Feeds arbitrary bytes to the readers of the preference and secret files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/preference_store.h"
#include "engine/secret_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)tavimo::engine::PreferenceStore::ParseFile(bytes);
    (void)tavimo::engine::SecretStore::ParseFile(bytes);
    return 0;
}
