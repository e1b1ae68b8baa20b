#pragma once

#include <string_view>

namespace MERAK::LQ {

// Edit distance for content tools comparing transcripts.
class DamerauLevenshtein {
public:
    // The restricted (optimal string alignment) distance over bytes: insertion, deletion, substitution
    // and transposition of two adjacent characters each cost 1. With one string empty, the other's length.
    static int DamerauLevenshteinDistance(std::string_view a, std::string_view b);
};

}  // namespace MERAK::LQ
