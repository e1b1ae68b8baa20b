/*
 * Arranges phonemes as dots on concentric rings around a single centre dot, and derives each dot's
 * size and colour from its statistics. Layout decides how many dots each ring gets, ElementSize
 * how large a cell may be, and Place combines both into coordinates around the origin.
 */
#include "accents/voice_print_ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MERAK::LQ {
namespace {

using Common::Model::Colour;
using tavimo::engine::Mix;
namespace Palette = tavimo::engine::Palette;

} // namespace

VoicePrintRing::Rings VoicePrintRing::Layout(int n) {
    Rings rings;
    if (n <= 0) return rings;
    rings.circleCapacities = {1};
    int remaining = n - 1;
    while (remaining > 0) {
        // Ring k has radius k cells, so its circumference holds floor(2πk) of them: 6, 12, 18 and
        // so on.
        const int capacity = static_cast<int>(
            std::floor(static_cast<double>(rings.circleCapacities.size()) * 2.0 * std::numbers::pi));
        rings.circleCapacities.push_back(capacity);
        remaining -= capacity;
    }
    int total = 1;
    for (std::size_t i = 1; i < rings.circleCapacities.size(); ++i)
        total += rings.circleCapacities[i];
    rings.circles.assign(rings.circleCapacities.size(), 0);
    rings.circles[0] = 1;
    int left = n - 1;
    // Shares the dots in proportion to capacity, from the outermost ring inwards. For n = 10 the
    // capacities are 1, 6 and 12, total 19: the outer ring gets 6.3, rounded to 6, the inner one
    // 3.2, rounded to 3, and the centre 1. The cap at left prevents handing out too many; dots
    // lost to rounding go to the outermost ring.
    for (std::size_t i = rings.circleCapacities.size() - 1; i >= 1; --i) {
        const double share = static_cast<double>(rings.circleCapacities[i]) / total * n;
        const int count = std::min(static_cast<int>(std::nearbyint(share)), left);
        rings.circles[i] = count;
        left -= count;
    }
    if (rings.circles.size() > 1) rings.circles.back() += left;
    return rings;
}

float VoicePrintRing::ElementSize(const Rings& rings, float widgetSize) {
    if (rings.circles.empty()) return 0.0f;
    // The centre plus one cell on either side per ring: three circles need 5 cells across.
    return widgetSize / static_cast<float>(2 * rings.circles.size() - 1);
}

std::vector<VoicePrintRing::Dot> VoicePrintRing::Place(const VoicePrintData& data, float widgetSize,
                                                       float smallestSize) {
    const Rings rings = Layout(static_cast<int>(data.phonemes.size()));
    const float elementSize = ElementSize(rings, widgetSize);
    std::vector<Dot> dots;
    double offset = 0.0;
    std::size_t phoneme = 0;
    for (std::size_t ring = 0; ring < rings.circles.size(); ++ring) {
        const double step = 2.0 * std::numbers::pi / rings.circles[ring];
        for (int k = 0; k < rings.circles[ring] && phoneme < data.phonemes.size(); ++k, ++phoneme) {
            const double angle = offset + step * k;
            const VoicePrintData::Phoneme& p = data.phonemes[phoneme];
            dots.push_back({static_cast<float>(ring * elementSize * std::cos(angle)),
                            static_cast<float>(ring * elementSize * std::sin(angle)),
                            DotSize(elementSize, p.coverage, smallestSize),
                            DotColour(p.accuracy, p.coverage)});
        }
        // Turns the next ring by half of this ring's step, and the turns add up. With 7 phonemes
        // the centre's step is 2π, so the ring of 6 starts at angle π.
        offset += step / 2.0;
    }
    return dots;
}

Colour VoicePrintRing::DotColour(float accuracy, float coverage) {
    // The halves meet at yellow for 0.5, so there is no jump; 0.75 lies midway between yellow and
    // green.
    const Colour byAccuracy = accuracy > 0.5f ? Mix(Palette::yellow, Palette::green, (accuracy - 0.5f) * 2.0f)
                                              : Mix(Palette::red, Palette::yellow, accuracy * 2.0f);
    return Mix(Palette::grey, byAccuracy, coverage);
}

int VoicePrintRing::DotSize(float elementSize, float coverage, float smallestSize) {
    // Grows linearly from smallestSize to the full cell: a cell of 100 with smallestSize 0.2 and
    // coverage 0.5 gives 20 + 40 = 60.
    return static_cast<int>(
        std::nearbyint(elementSize * smallestSize + elementSize * coverage * (1.0f - smallestSize)));
}

} // namespace MERAK::LQ
