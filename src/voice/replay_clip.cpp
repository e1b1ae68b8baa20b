/*
 * Joins the chunks of a recording into one 16 kHz clip. One pass finds the total length and the
 * peak, the next applies the gain, and the last copies each chunk in behind the one before it.
 */
#include "voice/replay_clip.h"

#include <algorithm>
#include <cmath>

namespace MERAK::LQ {

std::shared_ptr<tavimo::engine::audio::AudioClip> MakeReplayClip(AudioChunkBatch& chunks, float boostCap) {
    std::size_t total = 0;
    float peak = 0.0f;
    for (const AudioChunk& chunk : chunks) {
        total += chunk.size();
        for (float sample : chunk) peak = std::max(peak, std::fabs(sample));
    }
    auto clip = std::make_shared<tavimo::engine::audio::AudioClip>(
        "playerReplay", static_cast<int>(std::max<std::size_t>(total, 1)), 1, 16000);
    if (peak > 0.0f) {
        // A peak of 0.1 would need a gain of 10, so a cap of 4 leaves it at 0.4.
        float gain = std::min(1.0f / peak, boostCap);
        for (AudioChunk& chunk : chunks)
            for (float& sample : chunk) sample *= gain;
    }
    int offset = 0;
    for (const AudioChunk& chunk : chunks) {
        clip->SetData(chunk, offset);
        offset += static_cast<int>(chunk.size());
    }
    return clip;
}

}  // namespace MERAK::LQ
