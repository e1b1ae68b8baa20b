#include "engine/ui/shaped_clusters.h"

namespace tavimo::engine::ui {
namespace {

constexpr char32_t kVirama = 0x094D;
constexpr char32_t kVowelSignI = 0x093F;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

bool IsConsonant(char32_t c) {
    return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F) || (c >= 0x0978 && c <= 0x097F);
}

// Signs and marks drawn on the letter before them: candrabindu, anusvara, visarga, nukta, the
// dependent vowel signs, the virama, stress signs and length marks.
bool IsMark(char32_t c) {
    return (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x093C) || (c >= 0x093E && c <= 0x094F) ||
           (c >= 0x0951 && c <= 0x0957) || (c >= 0x0962 && c <= 0x0963);
}

} // namespace

bool ShapedClusters::Starts(char32_t c) {
    return (c >= 0x0904 && c <= 0x0939) || (c >= 0x0958 && c <= 0x0961) || (c >= 0x0972 && c <= 0x097F);
}

bool ShapedClusters::Continues(char32_t previous, char32_t c) {
    if (c == kVowelSignI) return false;
    if (IsMark(c) || c == kZeroWidthJoiner || c == kZeroWidthNonJoiner) return true;
    return IsConsonant(c) && (previous == kVirama || previous == kZeroWidthJoiner);
}

} // namespace tavimo::engine::ui
