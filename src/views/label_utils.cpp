/*
 * Builds prompt mark-up and works out where markers sit on it. SetWordColor() notes each word's
 * positions while it writes the tags; AdjustIndicies() then shifts them to match the laid-out
 * text, which has to happen before InterWordPositions() or IntraWordPositions() ask the layout for
 * boxes. No state is kept between calls, so the caller carries the indices from one step to the
 * next. The remaining functions are independent helpers for colour, case, timing and phoneme text.
 */
#include "views/label_utils.h"

#include <algorithm>

#include "engine/color_x.h"
#include "engine/colour.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Colour;

// UTF-8 continuation bytes have 10 as their top two bits: "é" is C3 A9, where A9 & C0 is 80, so
// only C3 counts as a character.
bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Positions count characters (code points), as the label's laid-out text does.
int CountCharacters(std::string_view text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

// The views point into `text`, which must outlive them. The first byte of each character is taken
// unchecked, so the loop advances even on a stray continuation byte.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + 1;
        while (end < text.size() && IsContinuation(text[end]))
            ++end;
        characters.push_back(text.substr(start, end - start));
        start = end;
    }
    return characters;
}

bool Placed(const LabelUtils::Indices& word) {
    return word.first >= 0 && word.last >= 0;
}

} // namespace

std::string LabelUtils::ColorTag(const Colour& colour) {
    return "[" + tavimo::engine::ColorX::ToHex(colour) + "]";
}

// Offsets found in `search` are used to cut `text`, so both must match byte for byte in length and
// position. For text "Hi", search "hi" and the piece "hi", the empty link takes 14 characters,
// "[url=0]" 7 and the colour tag 8, so the word's indices are {29, 30}.
LabelUtils::Markup LabelUtils::SetWordColor(std::string_view text, std::string_view search,
                                            const std::vector<std::string>& pieces,
                                            const std::vector<Colour>& colours, const Colour& defaultColour,
                                            const std::vector<bool>& underline) {
    Markup markup;
    markup.text = "[url=-1][/url]";
    const std::string plain = ColorTag(defaultColour);
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        // Searching from the cursor gives repeated words successive occurrences. A piece that is
        // not found leaves the cursor alone, so the next one is sought from the same place.
        std::size_t found = piece.empty() ? std::string_view::npos : search.find(piece, cursor);
        // The length check keeps the cut inside `text` when `search` is the longer one. The empty
        // entry keeps indices aligned with pieces.
        if (found == std::string_view::npos || found + piece.size() > text.size()) {
            markup.indices.push_back({});
            continue;
        }
        if (found > cursor) markup.text += plain + std::string(search.substr(cursor, found - cursor)) + "[-]";
        const bool underlined = i < underline.size() && underline[i];
        markup.text +=
            "[url=" + std::to_string(i) + "]" + ColorTag(i < colours.size() ? colours[i] : defaultColour);
        if (underlined) markup.text += "[u]";
        // All characters written so far, tags included, precede the word, so their count is its
        // zero-based position.
        const int first = CountCharacters(markup.text);
        const std::string_view word = text.substr(found, piece.size());
        markup.text += word;
        const int last = first + CountCharacters(word) - 1;
        markup.indices.push_back({first, last});
        markup.lastCharIndex = last;
        if (underlined) markup.text += "[/u]";
        markup.text += "[-][/url]";
        cursor = found + piece.size();
    }
    const std::string_view rest = cursor < search.size() ? search.substr(cursor) : std::string_view();
    markup.text += plain + std::string(rest) + "[-]";
    // The closing "[-]" takes three characters and positions start at zero, hence 4: in a mark-up
    // of 50 characters the last visible one is at 46.
    if (!rest.empty()) markup.lastCharIndex = CountCharacters(markup.text) - 4;
    return markup;
}

// With mark-up "abcd" laid out as "ab\ncd", the line feed at 2 fails to match "c", so a word at
// {2, 3} moves to {3, 4}; "c" is then matched against the next laid-out character.
void LabelUtils::AdjustIndicies(std::string_view laidOut, std::string_view markup,
                                std::vector<Indices>& indices, int& lastCharIndex) {
    const std::vector<std::string_view> laid = Characters(laidOut);
    const std::vector<std::string_view> source = Characters(markup);
    if (laid.size() == source.size() || laid.empty() || source.empty()) return;
    std::size_t next = 0; // the next mark-up character to match
    for (std::size_t i = 0; i < laid.size(); ++i) {
        if (next < source.size() && laid[i] == source[next]) {
            ++next;
            continue;
        }
        // Earlier insertions have already moved the positions, so they and i both count in the
        // laid-out text. The -1 of an absent word is below every i and stays as it is.
        const int inserted = static_cast<int>(i);
        for (Indices& word : indices) {
            if (word.first >= inserted) ++word.first;
            if (word.last >= inserted) ++word.last;
        }
        if (lastCharIndex >= inserted) ++lastCharIndex;
    }
}

// Alerts next to an absent word are skipped, so the result can be shorter than the number of set
// alerts and its order alone does not tell which alert a point belongs to.
std::vector<LabelUtils::Point> LabelUtils::InterWordPositions(const std::vector<bool>& alerts,
                                                              const std::vector<Indices>& words,
                                                              const Layout& layout) {
    std::vector<Point> positions;
    const std::size_t count = words.size();
    for (std::size_t i = 0; i < alerts.size() && i <= count && count > 0; ++i) {
        if (!alerts[i]) continue;
        if (i == 0) {
            if (!Placed(words[0])) continue;
            Box first = layout.characterBox(words[0].first);
            positions.push_back({first.x, first.CenterY()});
        } else if (i == count) {
            if (!Placed(words[count - 1])) continue;
            Box last = layout.characterBox(words[count - 1].last);
            positions.push_back({last.Right(), last.CenterY()});
        } else {
            const Indices& before = words[i - 1];
            const Indices& after = words[i];
            if (!Placed(before) || !Placed(after)) continue;
            // A box spanning two lines would have its centre away from the gap, so the marker
            // stays at the end of the upper line.
            if (layout.newLineBetween(before.last, after.first)) {
                Box last = layout.characterBox(before.last);
                positions.push_back({last.Right(), last.CenterY()});
            } else {
                Box gap = layout.boxBetween(before.last, after.first);
                positions.push_back({gap.CenterX(), gap.CenterY()});
            }
        }
    }
    return positions;
}

std::vector<LabelUtils::Point> LabelUtils::IntraWordPositions(const std::vector<bool>& alerts,
                                                              const std::vector<Indices>& words,
                                                              const Layout& layout) {
    std::vector<Point> positions;
    for (std::size_t i = 0; i < alerts.size() && i < words.size(); ++i) {
        if (!alerts[i] || !Placed(words[i])) continue;
        Box word = layout.boxBetween(words[i].first, words[i].last);
        positions.push_back({word.CenterX(), word.CenterY()});
    }
    return positions;
}

// For a last character at x 90, y 0, 10 wide and 20 high, a limit of 200 gives a square at (100,
// 0). With a limit of 105 its right edge, 120, would not fit, so it goes to (80, 20).
LabelUtils::Box LabelUtils::EndMarker(const Box& lastCharacter, float rightLimit) {
    const float half = lastCharacter.height / 2;
    const float size = lastCharacter.height;
    float centerX = lastCharacter.Right() + half;
    float centerY = lastCharacter.CenterY();
    if (centerX + half > rightLimit) {
        centerX = lastCharacter.Right() - half;
        centerY = lastCharacter.CenterY() + 2 * half;
    }
    return {centerX - half, centerY - half, size, size};
}

Colour LabelUtils::WordColour(float rating, const Colour& correct, const Colour& incorrect,
                              const Colour& worst) {
    // The comparisons are exact: 0.99 is still coloured as incorrect.
    if (rating == 0.0f) return worst;
    if (rating == 1.0f) return correct;
    return incorrect;
}

Colour LabelUtils::Blend(const Colour& from, const Colour& to, float amount) {
    return tavimo::engine::Mix(from, to, std::clamp(amount, 0.0f, 1.0f));
}

// Bytes outside A to Z are left alone, so the length is unchanged and an offset found in the
// result also holds in the original.
std::string LabelUtils::Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The whole piece is compared, so "Stop," with its comma does not match "stop".
std::vector<bool> LabelUtils::Underlines(const std::vector<std::string>& pieces,
                                         const std::set<std::string>& words) {
    std::vector<bool> flags;
    for (const std::string& piece : pieces)
        flags.push_back(words.contains(LabelUtils::Lower(piece)));
    return flags;
}

// With start 1, end 2 and ramp 0.2, time 0.9 gives 0.5 and time 2.15 gives 0.25. A ramp of zero or
// less skips both slopes, which avoids dividing by zero and switches the light on and off at once.
float LabelUtils::Lighting(float t, float start, float end, float ramp) {
    if (t >= start && t <= end) return 1.0f;
    if (ramp > 0 && t < start && t >= start - ramp) return (t - (start - ramp)) / ramp;
    if (ramp > 0 && t > end && t <= end + ramp) return 1.0f - (t - end) / ramp;
    return 0.0f;
}

LabelUtils::Strip LabelUtils::PhonemeStrip(const std::vector<std::string>& symbols) {
    Strip strip;
    for (const std::string& symbol : symbols) {
        // The backslashes on both sides stop a short symbol from being found inside a longer one
        // when the pieces are searched for in the text.
        std::string wrapped = "\\" + symbol + "\\";
        if (!strip.text.empty()) strip.text += " ";
        strip.text += wrapped;
        strip.pieces.push_back(std::move(wrapped));
    }
    return strip;
}

} // namespace MERAK::LQ::views
