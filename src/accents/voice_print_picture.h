#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accents/png_image.h"
#include "accents/voice_print_data.h"

namespace MERAK::LQ {

// What the picture of the voice print shows: the shown phonemes (each with its IPA symbol) and the
// learner's overall rating.
struct VoicePrintPicture {
    std::vector<std::string> symbols; // one per phoneme of `data`, in its order
    VoicePrintData data;
    std::int32_t overallRating = 0;

    // The voice print as the store holds it now (main thread).
    static VoicePrintPicture Current();
};

// The picture for a learner, `size` pixels wide: a title band with the overall rating, the flat voice
// print of VoicePrintRing in a square of `size` pixels (each dot labelled with its IPA symbol), and a
// legend of what colour and size mean. Throws std::runtime_error when the font cannot be opened.
PngImage DrawVoicePrint(const VoicePrintPicture& picture, int size);

// The same picture as PNG bytes.
std::string DrawVoicePrintPng(const VoicePrintPicture& picture, int size);

} // namespace MERAK::LQ
