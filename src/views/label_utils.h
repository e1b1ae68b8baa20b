#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/value.h"

namespace MERAK::LQ::views {

// The mark-up of a prompt label and where its words and markers go. Everything here works on texts
// and on the character boxes a label reports, so it holds no widget; positions count characters
// (code points) of the label's text with its mark-up tags counted.
//
// Mark-up: "[RRGGBB]" starts a colour, "[-]" ends it, "[u]"/"[/u]" underline, "[url=N]" and "[/url]"
// make a link whose value is N.
struct LabelUtils {
    // The positions of a word's first and last visible character; both -1 for a word that is not in
    // the text.
    struct Indices {
        int first = -1;
        int last = -1;
        friend bool operator==(const Indices&, const Indices&) = default;
    };

    struct Markup {
        std::string text;
        std::vector<Indices> indices; // one per piece
        int lastCharIndex = 0;        // the position of the last visible character
    };

    // A box in the label's space: left, top, width and height, y growing downwards.
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;
        float CenterX() const { return x + width / 2; }
        float CenterY() const { return y + height / 2; }
        float Right() const { return x + width; }
        friend bool operator==(const Box&, const Box&) = default;
    };
    struct Point {
        float x = 0, y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    // "[" + RR + GG + BB + "]": each channel clamped to 0..1, times 255, rounded half to even.
    static std::string ColorTag(const Common::Model::Colour& colour);

    // The label mark-up of a prompt: a leading empty link "[url=-1][/url]", then each piece (found in
    // `search` from where the previous one ended) as link i in colours[i] (the default colour when
    // there is none), underlined when underline[i] is set, with the word's letters taken from `text`;
    // the text between and after the pieces in the default colour. A piece that is empty or not found
    // gets no link and the indices {-1, -1}.
    static Markup SetWordColor(std::string_view text, std::string_view search,
                               const std::vector<std::string>& pieces,
                               const std::vector<Common::Model::Colour>& colours,
                               const Common::Model::Colour& defaultColour,
                               const std::vector<bool>& underline);

    // Moves the positions to where they are in the label's laid-out text, which may hold characters
    // the mark-up does not (line breaks): each laid-out character that does not match the next mark-up
    // character shifts every position at or after it by one. Nothing changes when both texts have the
    // same length or either is empty.
    static void AdjustIndicies(std::string_view laidOut, std::string_view markup,
                               std::vector<Indices>& indices, int& lastCharIndex);

    // What the placement of markers asks of a laid-out label.
    struct Layout {
        std::function<Box(int index)> characterBox;              // one character's box
        std::function<Box(int first, int last)> boxBetween;      // the box spanning two characters
        std::function<bool(int first, int last)> newLineBetween; // a line feed strictly between them
    };

    // Marker positions between words, one per set alert i (0 to the word count): before the first
    // word at the left edge of its first character; after the last at the right edge of its last
    // character; between two words on one line at the centre of the box from the last character of
    // word i - 1 to the first of word i, and across a line break at the right edge of word i - 1.
    // Edges are taken at the character's vertical centre. Words not in the text get no marker.
    static std::vector<Point> InterWordPositions(const std::vector<bool>& alerts,
                                                 const std::vector<Indices>& words, const Layout& layout);
    // Marker positions on words: the centre of each alerted word's box.
    static std::vector<Point> IntraWordPositions(const std::vector<bool>& alerts,
                                                 const std::vector<Indices>& words, const Layout& layout);

    // Where the end-of-text marker goes, given the last visible character's box and the label's right
    // edge: a square as high as the character, centred half its height beyond the character's right
    // edge at its vertical centre; when its right edge would pass the label's, centred half a height
    // left of the character's right edge and a full height lower.
    static Box EndMarker(const Box& lastCharacter, float rightLimit);

    // A word's colour from its rating: exactly 0 the worst colour, exactly 1 the correct one, any
    // other value the incorrect one.
    static Common::Model::Colour WordColour(float rating, const Common::Model::Colour& correct,
                                            const Common::Model::Colour& incorrect,
                                            const Common::Model::Colour& worst);

    // Blend from `from` to `to` by `amount` clamped to 0..1.
    static Common::Model::Colour Blend(const Common::Model::Colour& from, const Common::Model::Colour& to,
                                       float amount);

    // ASCII letters in lower case (word keys and prompt searches are ASCII).
    static std::string Lower(std::string_view text);

    // Per piece, whether its lower-case form is in `words` (lower-case words).
    static std::vector<bool> Underlines(const std::vector<std::string>& pieces,
                                        const std::set<std::string>& words);

    // How lit a word box is at time t (0 unlit .. 1 lit): lit from start to end, ramping up over
    // `ramp` seconds before start and down over `ramp` seconds after end.
    static float Lighting(float t, float start, float end, float ramp);

    // The phoneme strip: each IPA symbol between two backslashes, separated by single spaces, with
    // the backslash-wrapped symbols as its pieces.
    struct Strip {
        std::string text;
        std::vector<std::string> pieces;
    };
    static Strip PhonemeStrip(const std::vector<std::string>& symbols);
};

} // namespace MERAK::LQ::views
