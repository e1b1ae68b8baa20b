/*
 * Turns text in logical order into the order and letter forms in which a plain label has to draw
 * it. HandleText picks the path: right-to-left text goes through ApplyRTLFix, which wraps and then
 * shapes line by line, and Devanagari goes through ChangeHindiGlyph. When the line length is left
 * to the label, MeasureLineLength gives a first guess and FitLines lowers it until the label adds
 * no breaks. Measuring and fitting overwrite the label's text.
 */
#include "services/localization_text.h"

#include <fribidi.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace MERAK::LQ {
namespace {

constexpr UChar32 kDevanagariVowelSignI = 0x093F;
constexpr UChar32 kDevanagariVirama = 0x094D;
constexpr UChar32 kDevanagariNukta = 0x093C;
constexpr int kMaxProbeUnits = 100;

std::vector<UChar32> Decode(std::string_view text) {
    std::vector<UChar32> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // Malformed bytes become U+FFFD, so later steps see valid code points only.
        points.push_back(c < 0 ? 0xFFFD : c);
    }
    return points;
}

bool IsDevanagariConsonant(UChar32 c) {
    return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F) || (c >= 0x0978 && c <= 0x097F);
}

// The first character of the consonant cluster (consonants joined by viramas, each perhaps with a
// nukta) that ends at `last`; `last` itself when it ends no cluster.
std::size_t ClusterStart(const std::vector<UChar32>& points, std::size_t last) {
    auto consonantAt = [&](std::size_t k) -> std::optional<std::size_t> {
        if (k > 0 && points[k] == kDevanagariNukta) --k;
        if (!IsDevanagariConsonant(points[k])) return std::nullopt;
        return k;
    };
    std::optional<std::size_t> start = consonantAt(last);
    if (!start) return last;
    // Each round goes back over one virama and the consonant before it. For U+0915 U+094D U+0937
    // with last = 2 the start moves from 2 to 0.
    while (*start >= 2 && points[*start - 1] == kDevanagariVirama) {
        std::optional<std::size_t> before = consonantAt(*start - 2);
        if (!before) break;
        start = before;
    }
    return *start;
}

std::string Encode(const std::vector<UChar32>& points) {
    std::string text;
    for (UChar32 c : points) {
        char buffer[U8_MAX_LENGTH];
        int32_t size = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(buffer), size, U8_MAX_LENGTH, c, error);
        if (!error) text.append(buffer, static_cast<std::size_t>(size));
    }
    return text;
}

template <class Predicate> bool AnyPoint(std::string_view text, Predicate predicate) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && predicate(c)) return true;
    }
    return false;
}

bool IsArabicDiacritic(UChar32 c) {
    const UBlockCode block = ublock_getCode(c);
    const bool arabic = block == UBLOCK_ARABIC || block == UBLOCK_ARABIC_SUPPLEMENT ||
                        block == UBLOCK_ARABIC_EXTENDED_A || block == UBLOCK_ARABIC_PRESENTATION_FORMS_A;
    return arabic && u_charType(c) == U_NON_SPACING_MARK;
}

std::size_t CountCharacters(std::string_view text) {
    std::size_t count = 0;
    // Counts the bytes that do not continue a character, so EF BB B2 counts as one.
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Text ending in a line feed gives a last empty line, and empty text gives one empty line, so
// JoinLines restores the text exactly.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

// A line followed by a line feed after every longest run of at most n characters that ends in white
// space or at the line's end.
std::string Wrap(const std::string& line, int n) {
    UErrorCode status = U_ZERO_ERROR;
    // The white space that ends a run stays with it but need not fit in n: with n = 2, "ab cd"
    // gives "ab " and "cd". A word longer than n is not cut; for "abcdef" and n = 3 the match
    // starts at "def" and the letters before it are copied as they are.
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(".{0," + std::to_string(n) + "}(\\s+|$)");
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(pattern, UREGEX_MULTILINE, status));
    if (U_FAILURE(status)) return line;
    // The matcher reads the input where it lies, so the input outlives it.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(line);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status)) return line;
    icu::UnicodeString wrapped = matcher->replaceAll(icu::UnicodeString::fromUTF8("$0\n"), status);
    if (U_FAILURE(status)) return line;
    std::string result;
    wrapped.toUTF8String(result);
    // The pattern matches once more, empty, at the end of the input, so a non-empty line ends in
    // two line feeds; left in place, they would add empty lines.
    if (result.ends_with("\n\n")) result.resize(result.size() - 2);
    return result;
}

} // namespace

// Looks at the basic Arabic and Hebrew blocks only. Prepared Hebrew still lies in its block, so
// HandleText must be given text in logical order: a second pass would reorder it again.
bool LocalizationText::HasRightToLeft(std::string_view text) {
    return AnyPoint(text, [](UChar32 c) {
        const UBlockCode block = ublock_getCode(c);
        return block == UBLOCK_ARABIC || block == UBLOCK_HEBREW;
    });
}

bool LocalizationText::HasDevanagari(std::string_view text) {
    return AnyPoint(text, [](UChar32 c) { return ublock_getCode(c) == UBLOCK_DEVANAGARI; });
}

std::string LocalizationText::Shape(const std::string& line) {
    std::vector<FriBidiChar> chars;
    for (UChar32 c : Decode(line)) {
        if (!IsArabicDiacritic(c)) chars.push_back(static_cast<FriBidiChar>(c));
    }
    if (chars.empty()) return "";
    const auto length = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    std::vector<FriBidiArabicProp> joining(chars.size());
    fribidi_get_bidi_types(chars.data(), length, types.data());
    fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
    // The base direction is fixed to right-to-left, so a line that starts with a Latin word still
    // runs from the right.
    FriBidiParType direction = FRIBIDI_PAR_RTL;
    // Zero is fribidi's sign of failure; the line is then returned as it came, diacritics
    // included.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0) {
        return line;
    }
    // Joining depends on neighbours in logical order, so the letters get their joined forms before
    // fribidi_reorder_line rearranges them.
    fribidi_get_joining_types(chars.data(), length, joining.data());
    fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, levels.data(), length, joining.data(), chars.data());
    if (fribidi_reorder_line(flags, types.data(), length, 0, direction, levels.data(), chars.data(),
                             nullptr) == 0) {
        return line;
    }
    // A ligature leaves a filler where its second letter was.
    std::vector<UChar32> shaped;
    for (FriBidiChar c : chars) {
        if (c != FRIBIDI_CHAR_FILL) shaped.push_back(static_cast<UChar32>(c));
    }
    return Encode(shaped);
}

std::string LocalizationText::ApplyRTLFix(const std::string& text, int n) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(text)) {
        if (n <= 0) {
            lines.push_back(Shape(line));
            continue;
        }
        // Wrapping comes before shaping because a shaped line is in display order: cut afterwards,
        // a long line would put its end on the first row.
        for (const std::string& piece : SplitLines(Wrap(line, n)))
            lines.push_back(Shape(piece));
    }
    return JoinLines(lines);
}

std::string LocalizationText::ChangeHindiGlyph(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::string joined;
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::vector<UChar32> points = Decode(words[w]);
        // A sign at index 0 has nothing before it to move past. A rotation reaches no further than
        // i, so the later indices stay valid.
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (points[i] != kDevanagariVowelSignI) continue;
            // The sign is drawn before the whole conjunct it follows, not inside it.
            std::size_t start = ClusterStart(points, i - 1);
            // Moves the sign to the cluster's start and the cluster one place right: U+0915 U+094D
            // U+0937 U+093F becomes U+093F U+0915 U+094D U+0937.
            std::rotate(points.begin() + static_cast<std::ptrdiff_t>(start),
                        points.begin() + static_cast<std::ptrdiff_t>(i),
                        points.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        if (w > 0) joined += ' ';
        joined += Encode(points);
    }
    return joined;
}

int LocalizationText::MeasureLineLength(LineProbe& label) {
    // The Arabic letter yeh in its final presentation form, and a space.
    const std::string unit = Shape("\xEF\xBB\xB2 ");
    std::string units;
    label.SetText("");
    for (int count = 0; count < kMaxProbeUnits; ++count) {
        units += unit;
        label.SetText(units);
        const std::string laidOut = label.LaidOutText();
        // If the 13th two-character unit breaks the line, 26 - 2 = 24 is returned; a break at the
        // first unit gives 0.
        if (laidOut.find_first_of("\r\n") != std::string::npos) {
            // The characters of the units that fitted.
            return static_cast<int>(CountCharacters(units)) - static_cast<int>(CountCharacters(unit));
        }
    }
    return 0;
}

std::string LocalizationText::HandleText(const std::string& text, LineProbe* label, int maxCharactersInLine) {
    // Right-to-left wins: a text holding both scripts does not get its Devanagari signs moved.
    if (!HasRightToLeft(text)) return HasDevanagari(text) ? ChangeHindiGlyph(text) : text;
    if (label == nullptr) return ApplyRTLFix(text, 0);
    // Zero counts as a given length and means no wrapping; only a negative value asks for
    // measuring.
    if (maxCharactersInLine >= 0) return ApplyRTLFix(text, maxCharactersInLine);
    return FitLines(text, *label, MeasureLineLength(*label));
}

std::string LocalizationText::FitLines(const std::string& text, LineProbe& label, int longest) {
    if (longest <= 0) return ApplyRTLFix(text, 0);
    // Letters differ in width from the measuring units: shorten the lines until the label keeps
    // every one of them whole, since a line it broke itself would read in the wrong order.
    for (int n = longest; n > 1; --n) {
        std::string fixed = ApplyRTLFix(text, n);
        label.SetText(fixed);
        // Equal text means the label added no break. The search can lay the label out up to
        // longest - 1 times.
        if (label.LaidOutText() == fixed) return fixed;
    }
    // At 1 each word already has its own line and no shorter wrapping exists, so the result is
    // used without asking the label.
    return ApplyRTLFix(text, 1);
}

} // namespace MERAK::LQ
