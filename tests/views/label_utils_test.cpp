/*
 * Checks the text and geometry helpers behind a rated prompt, mostly with tables of cases run
 * through one loop. A rating picks a colour, the colour becomes a tag, and tags and links are
 * woven into the text along with each word's first and last index. Those indices are then moved to
 * match the line breaks of the laid-out text and turned into marker points. The layout comes in as
 * callbacks, here over a fixed grid, so no real label is needed.
 */
#include "views/label_utils.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace MERAK::LQ::views {
namespace {

using Common::Model::Colour;
using Box = LabelUtils::Box;
using Indices = LabelUtils::Indices;
using Point = LabelUtils::Point;

const Colour kText{3 / 255.0f, 79 / 255.0f, 115 / 255.0f, 1};
const Colour kGreen{0, 1, 0, 1};
const Colour kYellow{1, 0.92f, 0.016f, 1};
const Colour kRed{1, 0, 0, 1};

TEST(LabelUtilsTest, ColourTagsRoundEachChannelHalfToEven) {
    struct Case {
        Colour colour;
        const char* tag;
    };
    // The tag has no place for the alpha. In kYellow, 0.92 * 255 = 234.6 rounds to 235 (EB) and
    // 0.016 * 255 = 4.08 rounds to 4.
    const Case cases[] = {
        {kText, "[034F73]"},
        {kYellow, "[FFEB04]"},
        {{0.5f, 2.0f, -1.0f, 0.0f}, "[80FF00]"},            // 127.5 rounds to 128; out of range clamps
        {{1.5f / 255, 2.5f / 255, 0.0f, 1.0f}, "[020200]"}, // halves go to the even neighbour
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelUtils::ColorTag(c.colour), c.tag);
}

// An index counts every character of the markup, tags included. In the first case the empty -1
// link takes 14, [url=0] takes 7 and the colour tag 8, so Hello starts at 29. lastChar is the
// final visible character, the ! at 93.
TEST(LabelUtilsTest, WordMarkupColoursLinksAndUnderlines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
        std::vector<Colour> colours;
        std::vector<bool> underline;
        std::string markup;
        std::vector<Indices> indices;
        int lastChar;
    };
    // A link carries its piece's index, so a missing piece leaves a hole: "now" keeps [url=2]
    // while "later" gets {-1, -1}. A piece past the end of the colours, like "tea", takes the
    // plain text colour. With no pieces the lower-cased search text comes out.
    const Case cases[] = {
        {"two rated words",
         "Hello, world!",
         {"hello", "world"},
         {kGreen, kRed},
         {},
         "[url=-1][/url][url=0][00FF00]Hello[-][/url][034F73], [-][url=1][FF0000]world[-][/url][034F73]![-]",
         {{29, 33}, {71, 75}},
         93},
        {"underlined word, nothing after it",
         "Hot tea",
         {"hot", "tea"},
         {kYellow},
         {false, true},
         "[url=-1][/url][url=0][FFEB04]Hot[-][/url][034F73] [-][url=1][034F73][u]tea[/u][-][/url][034F73][-]",
         {{29, 31}, {71, 73}},
         73},
        {"a piece not in the text gets no link",
         "Go now",
         {"go", "later", "now"},
         {kGreen, kGreen, kRed},
         {},
         "[url=-1][/url][url=0][00FF00]Go[-][/url][034F73] [-][url=2][FF0000]now[-][/url][034F73][-]",
         {{29, 30}, {-1, -1}, {67, 69}},
         69},
        {"no pieces", "Hi!", {}, {}, {}, "[url=-1][/url][034F73]hi![-]", {}, 24},
    };
    for (const Case& c : cases) {
        // The lower-case pieces are looked up in this copy, while the letters of a found word come
        // from c.text. The cast is needed because std::tolower is undefined for negative
        // characters.
        std::string search = c.text;
        for (char& ch : search)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        LabelUtils::Markup markup =
            LabelUtils::SetWordColor(c.text, search, c.pieces, c.colours, kText, c.underline);
        EXPECT_EQ(markup.text, c.markup) << c.name;
        EXPECT_EQ(markup.indices, c.indices) << c.name;
        EXPECT_EQ(markup.lastCharIndex, c.lastChar) << c.name;
        for (const Indices& word : markup.indices) {
            // A piece that was not found has index -1, which would become a huge subscript below.
            if (word.first < 0) continue;
            EXPECT_NE(markup.text[word.first], '[') << c.name;
            EXPECT_NE(markup.text[word.last], ']') << c.name;
        }
    }
}

TEST(LabelUtilsTest, RatingsChooseTheWordColour) {
    struct Case {
        float rating;
        Colour colour;
    };
    // Only exactly 0 gives red and only exactly 1 gives green; 0.999 and the out-of-range -1 are
    // both yellow.
    const Case cases[] = {{0.0f, kRed},      {1.0f, kGreen},    {0.5f, kYellow},
                          {0.999f, kYellow}, {0.001f, kYellow}, {-1.0f, kYellow}};
    for (const Case& c : cases)
        EXPECT_EQ(LabelUtils::WordColour(c.rating, kGreen, kYellow, kRed), c.colour) << c.rating;
}

TEST(LabelUtilsTest, IndicesFollowTheLineBreaksTheLabelInserted) {
    const std::string markup = "[url=0]one[/url] [url=1]two[/url] [url=2]six[/url]";
    struct Case {
        const char* name;
        std::string laidOut;
        std::vector<Indices> indices;
        int lastChar;
    };
    // An inserted line feed moves every later character by one: a break before [url=1] takes "two"
    // to 25 and "six" to 42, and a break inside "six" moves only its last letter. A line feed that
    // replaces a blank moves nothing.
    const Case cases[] = {
        {"same text", markup, {{7, 9}, {24, 26}, {41, 43}}, 43},
        {"a break before the second word",
         "[url=0]one[/url]\n [url=1]two[/url] [url=2]six[/url]",
         {{7, 9}, {25, 27}, {42, 44}},
         44},
        {"a break inside the last word",
         "[url=0]one[/url] [url=1]two[/url] [url=2]si\nx[/url]",
         {{7, 9}, {24, 26}, {41, 44}},
         44},
        {"two breaks",
         "[url=0]one[/url]\n [url=1]two[/url]\n [url=2]six[/url]",
         {{7, 9}, {25, 27}, {43, 45}},
         45},
        {"a replaced blank keeps the length",
         "[url=0]one[/url]\n[url=1]two[/url] [url=2]six[/url]",
         {{7, 9}, {24, 26}, {41, 43}},
         43},
        {"an empty laid-out text changes nothing", "", {{7, 9}, {24, 26}, {41, 43}}, 43},
    };
    for (const Case& c : cases) {
        std::vector<Indices> indices = {{7, 9}, {24, 26}, {41, 43}};
        int lastChar = 43;
        LabelUtils::AdjustIndicies(c.laidOut, markup, indices, lastChar);
        EXPECT_EQ(indices, c.indices) << c.name;
        EXPECT_EQ(lastChar, c.lastChar) << c.name;
        for (const Indices& word : indices) {
            if (c.laidOut.empty()) continue;
            EXPECT_NE(c.laidOut[word.first], '\n') << c.name;
        }
    }
}

TEST(LabelUtilsTest, PositionsCountCharactersNotBytes) {
    // IPA symbols take two bytes each; the label counts them as one character.
    const std::string text = "\\h\\ \\\u0259\\";
    // Each piece is three characters long, so the second spans 68 to 70. Counted in bytes, its
    // closing backslash would be at 71.
    LabelUtils::Markup markup =
        LabelUtils::SetWordColor(text, text, {"\\h\\", "\\\u0259\\"}, {kGreen, kRed}, kText, {});
    EXPECT_EQ(markup.indices, (std::vector<Indices>{{29, 31}, {68, 70}}));
    std::string laidOut = markup.text;
    laidOut.insert(laidOut.find("[url=1]"), "\n");
    std::vector<Indices> indices = markup.indices;
    int lastChar = markup.lastCharIndex;
    LabelUtils::AdjustIndicies(laidOut, markup.text, indices, lastChar);
    EXPECT_EQ(indices, (std::vector<Indices>{{29, 31}, {69, 71}}));
    EXPECT_EQ(lastChar, 71);
}

// A monospaced label: every character 10 wide and 20 high; a line feed starts the next line.
LabelUtils::Layout GridLayout(const std::string& laidOut) {
    auto position = [laidOut](int index) {
        int column = 0, line = 0;
        for (int i = 0; i < index; ++i) {
            if (laidOut[i] == '\n') {
                column = 0;
                ++line;
            } else {
                ++column;
            }
        }
        return Box{column * 10.0f, line * 20.0f, 10, 20};
    };
    LabelUtils::Layout layout;
    layout.characterBox = position;
    layout.boxBetween = [position](int a, int b) {
        Box first = position(a), last = position(b);
        float top = std::min(first.y, last.y), bottom = std::max(first.y, last.y) + 20;
        float left = std::min(first.x, last.x), right = std::max(first.Right(), last.Right());
        return Box{left, top, right - left, bottom - top};
    };
    // Looks strictly between the two characters, so b must be greater than a. Equal values would
    // make the length -1, which reads to the end of the text.
    layout.newLineBetween = [laidOut](int a, int b) {
        return laidOut.substr(a + 1, b - a - 1).find('\n') != std::string::npos;
    };
    return layout;
}

TEST(LabelUtilsTest, MarkersBetweenWordsSitInTheGapsAndAtLineEnds) {
    // "ab cd" on one line, then "ef" on the next.
    const std::string laidOut = "ab cd\nef";
    const std::vector<Indices> words = {{0, 1}, {3, 4}, {6, 7}};
    LabelUtils::Layout layout = GridLayout(laidOut);
    struct Case {
        const char* name;
        std::vector<bool> alerts;
        std::vector<Point> positions;
    };
    // Flag i stands for the gap before word i and one more for the end, so three words have four
    // gaps. The b ends at 20 and the c starts at 30, which puts the marker between them at 25, at
    // half the line's height.
    const Case cases[] = {
        {"before the first word", {true, false, false, false}, {{0, 10}}},
        {"between words on one line", {false, true, false, false}, {{25, 10}}},
        {"across the line break: right of the first line's last word",
         {false, false, true, false},
         {{50, 10}}},
        {"after the last word", {false, false, false, true}, {{20, 30}}},
        {"every gap", {true, true, true, true}, {{0, 10}, {25, 10}, {50, 10}, {20, 30}}},
        {"a shorter alert array", {false, true}, {{25, 10}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelUtils::InterWordPositions(c.alerts, words, layout), c.positions) << c.name;

    EXPECT_THAT(LabelUtils::IntraWordPositions({false, true, true}, words, layout),
                ::testing::ElementsAre(Point{40, 10}, Point{10, 30}));
    // A word missing from the text takes no marker, and neither do the gaps beside it.
    const std::vector<Indices> gap = {{0, 1}, {-1, -1}, {6, 7}};
    EXPECT_THAT(LabelUtils::InterWordPositions({true, true, true, true}, gap, layout),
                ::testing::ElementsAre(Point{0, 10}, Point{20, 30}));
}

TEST(LabelUtilsTest, TheEndMarkerGoesRightOfTheTextOrUnderIt) {
    // The marker is a square as high as the character. From 8 it ends at 28, inside 100. From 88
    // it would end at 108, so it drops by 20 and ends where the character does: 88 - 20 = 68.
    EXPECT_EQ(LabelUtils::EndMarker(Box{0, -10, 8, 20}, 100), (Box{8, -10, 20, 20}));
    // Passing the label's right edge moves it under the last character.
    EXPECT_EQ(LabelUtils::EndMarker(Box{80, -10, 8, 20}, 100), (Box{68, 10, 20, 20}));
}

TEST(LabelUtilsTest, WordBoxesLightDuringTheirTiming) {
    struct Case {
        float t;
        float lit;
    };
    // The 0.2 ramps lie outside the word's own timing: light begins at 0.8, is full from 1.0 to
    // 1.5 and is gone at 1.7, so 0.9 and 1.6 both give 0.5.
    const Case cases[] = {{0.7f, 0}, {0.79f, 0},   {0.9f, 0.5f}, {1.0f, 1}, {1.25f, 1},
                          {1.5f, 1}, {1.6f, 0.5f}, {1.71f, 0},   {2.0f, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(LabelUtils::Lighting(c.t, 1.0f, 1.5f, 0.2f), c.lit, 1e-4) << c.t;
    EXPECT_EQ(LabelUtils::Lighting(-1, -100, -100, 0.2f), 0);
}

TEST(LabelUtilsTest, PhonemeStripWrapsSymbolsAndBlendsScores) {
    LabelUtils::Strip strip = LabelUtils::PhonemeStrip({"h", "ə", "l", "oʊ"});
    // The wrapped symbols are joined by single blanks, so each piece occurs unchanged in the text,
    // which is how SetWordColor finds it.
    EXPECT_EQ(strip.text, "\\h\\ \\ə\\ \\l\\ \\oʊ\\");
    EXPECT_THAT(strip.pieces, ::testing::ElementsAre("\\h\\", "\\ə\\", "\\l\\", "\\oʊ\\"));
    EXPECT_EQ(LabelUtils::Blend(kRed, kGreen, 0.25f), (Colour{0.75f, 0.25f, 0, 1}));
    EXPECT_EQ(LabelUtils::Blend(kRed, kGreen, 3.0f), kGreen);
    EXPECT_THAT(LabelUtils::Underlines({"Hot", "tea", "HOUSE"}, {"hot", "house"}),
                ::testing::ElementsAre(true, false, true));
}

} // namespace
} // namespace MERAK::LQ::views
