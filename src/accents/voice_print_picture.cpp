#include "accents/voice_print_picture.h"

#include "accents/png_image.h"
#include "accents/voice_print_ring.h"

namespace MERAK::LQ {

std::string DrawVoicePrintPng(const VoicePrintData& data, int size) {
    PngImage image(size, size, Common::Model::Colour{0.1f, 0.1f, 0.12f, 1.0f});
    const float centre = static_cast<float>(size) / 2.0f;
    for (const VoicePrintRing::Dot& dot : VoicePrintRing::Place(data, static_cast<float>(size)))
        image.FillDisc(centre + dot.x, centre - dot.y, static_cast<float>(dot.size), dot.colour);
    return image.Encode();
}

} // namespace MERAK::LQ
