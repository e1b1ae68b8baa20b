// Films come from the assets folder, which a learner or a patch can fill; a hostile file must give an
// error, never a crash, a hang or an allocation beyond the limits.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/film/film.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavimo::engine::film::GifLimits limits;
    limits.maxSide = 256;
    limits.maxFrames = 64;
    limits.maxDecodedBytes = 4u * 1024u * 1024u;
    try {
        auto film = tavimo::engine::film::Film::Read({data, size}, "fuzz", limits);
        (void)film->FrameAt(film->Length() / 2);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
