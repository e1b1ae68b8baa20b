#pragma once

#include <vector>

#include "accents/voice_print_data.h"
#include "model/value.h"

namespace MERAK::LQ {

// The flat voice print: one dot per shown phoneme in concentric rings around a centre dot, its colour
// telling accuracy and its size and saturation telling coverage. Pure computation, shared by the
// screens and the picture of `tavimo stats --png`.
class VoicePrintRing {
public:
    struct Rings {
        std::vector<int> circleCapacities; // 1, 6, 12, 18, 25, 31, ...
        std::vector<int> circles;          // dots per ring, the centre first
    };

    struct Dot {
        float x = 0.0f; // from the centre, in pixels, y pointing up
        float y = 0.0f;
        int size = 0; // width and height in pixels
        Common::Model::Colour colour;
    };

    // Ring capacities and counts for n dots. Dots the rounded counts leave over go to the outer ring.
    static Rings Layout(int n);
    // The dots of a snapshot laid out in a square widget of `widgetSize` pixels, in phoneme order.
    static std::vector<Dot> Place(const VoicePrintData& data, float widgetSize, float smallestSize = 0.4f);
    // min(width, height) / (2 × rings - 1).
    static float ElementSize(const Rings& rings, float widgetSize);

    // Red through yellow to green by accuracy, blended from grey by coverage.
    static Common::Model::Colour DotColour(float accuracy, float coverage);
    // round(elementSize × smallestSize + elementSize × coverage × (1 - smallestSize)), halves to even.
    static int DotSize(float elementSize, float coverage, float smallestSize = 0.4f);
};

} // namespace MERAK::LQ
