#pragma once

namespace tavimo::engine::ui {

// Which characters of a prepared text draw together as one shaped unit rather than one by one.
// In Devanagari a consonant joined to the next by a virama forms a conjunct, and the signs and marks
// after a letter sit on it: drawn glyph by glyph, the virama would show and the marks would float.
// A unit is a letter followed by its marks and by the consonants that viramas join to it; the vowel
// sign i is not part of it, since the localisation has already put it before its cluster.
class ShapedClusters {
public:
    // A character that can begin a unit (a Devanagari letter).
    static bool Starts(char32_t c);
    // True when `c` belongs to the unit that `previous` is part of.
    static bool Continues(char32_t previous, char32_t c);
};

} // namespace tavimo::engine::ui
