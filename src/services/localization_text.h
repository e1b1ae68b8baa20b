#pragma once

#include <string>
#include <string_view>

namespace MERAK::LQ {

// What text preparation asks of a text label to find how many characters fit on one of its lines.
class LineProbe {
public:
    virtual ~LineProbe() = default;
    // Replaces the label's text and lays it out.
    virtual void SetText(const std::string& text) = 0;
    // The laid-out text, with the line breaks the label inserted.
    virtual std::string LaidOutText() const = 0;
};

// Prepares texts for a label that draws characters in stored order and shapes nothing itself:
// right-to-left text (Arabic and Hebrew blocks) is wrapped into lines and each line shaped into
// joined presentation forms in display order (diacritics dropped, digits kept Western); Devanagari
// gets its vowel sign i put before its consonant. Pure functions, any thread.
struct LocalizationText {
    // The text prepared for display. Text without Arabic or Hebrew characters comes back unchanged
    // (but for the Devanagari reordering). Right-to-left text is fixed with a line length of
    // `maxCharactersInLine`, 0 without a label; with a label and a negative length, the length is
    // measured on the label first (MeasureLineLength, then FitLines).
    static std::string HandleText(const std::string& text, LineProbe* label, int maxCharactersInLine);

    // With n <= 0 each line is shaped whole; otherwise each line is wrapped after every longest run
    // of at most n characters ending in white space or at the line's end, and each piece is shaped.
    static std::string ApplyRTLFix(const std::string& text, int n);

    // Shapes one line: logical order in, display order out.
    static std::string Shape(const std::string& line);

    // Moves each Devanagari vowel sign i (U+093F) that follows another character of its word before
    // the consonant cluster it follows (consonants joined by viramas, nuktas included), else one
    // place to the left, word by word (words split at single spaces).
    static std::string ChangeHindiGlyph(const std::string& text);

    // How many characters fit on a line of `label`, found by filling it with shaped units (final
    // yeh and a space) until it breaks: the characters of the units before the one that broke it; 0
    // when 100 units fit without a break. The label's text is left holding the units.
    static int MeasureLineLength(LineProbe& label);

    // The right-to-left fix with the longest line length up to `longest` whose lines `label` lays
    // out without breaking any further (0: the whole text shaped as one line per line).
    static std::string FitLines(const std::string& text, LineProbe& label, int longest);

    static bool HasRightToLeft(std::string_view text);
    static bool HasDevanagari(std::string_view text);
};

} // namespace MERAK::LQ
