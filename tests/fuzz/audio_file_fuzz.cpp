// Audio files come from learners and tools; a hostile file must give an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/audio_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)tavimo::engine::DecodeAudio({data, size}, "fuzz", 30.0);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
