/*
 * Checks the path from markup to placed glyphs: Markup removes tags and records styles, LayOutText
 * breaks lines and places boxes, and Label does both with real fonts and tells which link lies at
 * a point. The layout tests pass in Fixed, so expected boxes follow by arithmetic, while the label
 * tests compare sizes loosely because they depend on the fonts. Character positions count code
 * points with the tags included, and in laid out text also the inserted line feeds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object_tree.h"
#include "engine/ui/fonts.h"
#include "engine/ui/label.h"
#include "engine/ui/markup.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_root.h"
#include "engine/utf8.h"

namespace tavimo::engine::ui {
namespace {

// Every character 10 units wide, lines 20 high: layouts that can be checked by hand.
GlyphMetrics Fixed(char32_t) {
    return {10, 16, 4};
}

std::string Visible(const std::string& markup) {
    return EncodeUtf8(Markup::Strip(DecodeUtf8(markup)));
}

TEST(MarkupTest, TagsAreRemovedAndEverythingElseIsText) {
    struct Case {
        const char* markup;
        const char* visible;
    };
    // A bracket that opens no known tag is text, and reading resumes right after it, so
    // "[[u]x[/u]" still loses its underline tags. Known closing tags vanish even with nothing to
    // close.
    const Case cases[] = {
        {"[FF0000]red[-] plain", "red plain"},
        {"[url=3][u]word[/u][/url]", "word"},
        {"[url=-1][/url]Hello", "Hello"},
        {"[3] and [", "[3] and ["},
        {"[ff00ff80]x[-]", "x"},
        {"[GG0000]x", "[GG0000]x"},
        {"[-][/u][/url]closing without opening", "closing without opening"},
        {"a[b]c", "a[b]c"},
        {"[[u]x[/u]", "[x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Visible(c.markup), c.visible) << c.markup;
}

TEST(MarkupTest, StylesNestAndPositionsCountTags) {
    auto chars = Markup::Parse(U"[00FF00]a[url=7][FF0000][u]b[/u][-]c[/url][-]d");
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].index, 8);
    EXPECT_EQ(chars[0].style.color, Color::FromHex("00FF00"));
    EXPECT_FALSE(chars[0].style.link);
    EXPECT_EQ(chars[1].style.color, Color::FromHex("FF0000"));
    EXPECT_TRUE(chars[1].style.underline);
    EXPECT_EQ(chars[1].style.link, "7");
    // The closing [-] returns to the colour in force before, here the outer green, rather than to
    // none; the second one leaves no colour.
    EXPECT_EQ(chars[2].style.color, Color::FromHex("00FF00"));
    EXPECT_FALSE(chars[2].style.underline);
    EXPECT_EQ(chars[2].style.link, "7");
    EXPECT_FALSE(chars[3].style.color);
    EXPECT_FALSE(chars[3].style.link);
}

TEST(TextLayoutTest, WrapsAfterBlanksAndInsertsOneLineFeedPerBreak) {
    struct Case {
        const char* markup;
        float width;
        const char* processed;
        int lines;
    };
    // Width 0 sets no limit. 110 holds exactly eleven characters of 10, so a line may fill its
    // width. At 80 the blank stays on the first line; a word longer than the line is cut where the
    // line is full, and Japanese breaks without blanks.
    const Case cases[] = {
        {"hello world", 0, "hello world", 1},
        {"hello world", 110, "hello world", 1},
        {"hello world", 80, "hello \nworld", 2},
        // The line feed goes in front of the word's first character, after the tags that open it.
        {"[FF0000]hello[-] [00FF00]world[-]", 80, "[FF0000]hello[-] [00FF00]\nworld[-]", 2},
        {"abcdefghij", 40, "abcd\nefgh\nij", 3},
        {"one\ntwo", 200, "one\ntwo", 2},
        {"日本語です", 25, "日本\n語で\nす", 3},
    };
    for (const Case& c : cases) {
        TextBlock block = LayOutText(DecodeUtf8(c.markup), {c.width, 1, HorizontalAlign::Left}, Fixed);
        EXPECT_EQ(EncodeUtf8(block.processedText), c.processed) << c.markup;
        EXPECT_EQ(block.lines.size(), static_cast<std::size_t>(c.lines)) << c.markup;
    }
}

TEST(TextLayoutTest, GlyphBoxesFollowPenAndLineAndShiftAfterInsertedBreaks) {
    TextBlock block = LayOutText(U"ab cd", {30, 1, HorizontalAlign::Left}, Fixed);
    // Stops here on a mismatch, because the positions below count in this text: the inserted line
    // feed sits at 3 and moves c from 3 to 4.
    ASSERT_EQ(EncodeUtf8(block.processedText), "ab \ncd");
    const PlacedGlyph* c = block.GlyphAt(4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->codepoint, U'c');
    EXPECT_EQ(c->line, 1);
    EXPECT_EQ(c->box, (Rect{0, 20, 10, 20}));
    EXPECT_EQ(block.GlyphAt(3), nullptr); // the inserted line feed
    EXPECT_EQ(block.GlyphAt(1)->box, (Rect{10, 0, 10, 20}));
    // The blank at the end of the first line does not count: with it the line would be 30 wide.
    EXPECT_EQ(block.width, 20);
    EXPECT_EQ(block.height, 40);
}

TEST(TextLayoutTest, CentredLinesShareOneCentre) {
    TextBlock block = LayOutText(U"abcd ef", {45, 1, HorizontalAlign::Center}, Fixed);
    ASSERT_EQ(block.lines.size(), 2u);
    // Lines are centred on the widest one, 40, not on the limit of 45, which would put this glyph
    // at 2.5. The e is at 6, after the blank and the inserted line feed.
    EXPECT_EQ(block.GlyphAt(0)->box.x, 0);
    EXPECT_EQ(block.GlyphAt(6)->box.x, 10); // "ef" is 20 wide on a 40 wide block
}

// Devanagari clusters: which characters draw as one shaped unit, and how their boxes share it.
TEST(TextLayoutTest, DevanagariClustersAreShapedWholeAndShareTheirBoxes) {
    std::vector<std::u32string> measured;
    MeasureRun run = [&measured](std::u32string_view text) {
        measured.emplace_back(text);
        return 30.0f; // a conjunct narrower than its three characters one by one
    };
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<int> clusters;
    };
    // A unit's first character carries the number of characters in the unit and the others carry
    // 0; a character by itself has 1.
    const Case cases[] = {
        {"KA virama SSA is one conjunct", U"\u0915\u094D\u0937", {3, 0, 0}},
        {"a sign on its letter", U"\u0915\u0940", {2, 0}},
        {"the sign i put before its letter stands alone", U"\u093F\u0915", {1, 1}},
        {"a final virama stays on its letter", U"\u0915\u094D", {2, 0}},
        {"a virama before a blank joins nothing after it", U"\u0915\u094D \u0916", {2, 0, 1, 1}},
        {"SA virama VA sign aa, then GA", U"\u0938\u094D\u0935\u093E\u0917", {4, 0, 0, 0, 1}},
        {"Latin letters stand alone", U"ab", {1, 1}},
    };
    for (const Case& c : cases) {
        TextBlock block = LayOutText(c.text, {0, 1, HorizontalAlign::Left}, Fixed, run);
        std::vector<int> clusters;
        for (const PlacedGlyph& g : block.glyphs)
            clusters.push_back(g.cluster);
        EXPECT_EQ(clusters, c.clusters) << c.name;
        // The unit's advance, shared evenly by its characters' boxes, one after the other.
        if (c.clusters.front() > 1) {
            // Three characters share 30 as 10 each, four as 7.5. Only a unit at the start of the
            // text is checked, where the pen is still at 0.
            float share = 30.0f / static_cast<float>(c.clusters.front());
            for (int k = 0; k < c.clusters.front(); ++k)
                EXPECT_FLOAT_EQ(block.glyphs[k].box.x, share * static_cast<float>(k)) << c.name;
        }
    }
    EXPECT_EQ(measured.front(), U"\u0915\u094D\u0937");
    // Differently coloured characters are never drawn as one unit; a unit never breaks across lines.
    TextBlock coloured = LayOutText(U"\u0915[FF0000]\u0940[-]", {0, 1, HorizontalAlign::Left}, Fixed, run);
    EXPECT_EQ(coloured.glyphs.front().cluster, 1);
    // The conjunct takes 30, so with a letter of 10 before it the line passes its limit of 35. The
    // inserted line feed has no entry in glyphs, so index 1 is the conjunct's first character.
    TextBlock wrapped = LayOutText(U"\u0915\u0915\u094D\u0937", {35, 1, HorizontalAlign::Left}, Fixed, run);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(wrapped.glyphs[1].line, 1) << "the conjunct moves to the next line whole";
    EXPECT_EQ(wrapped.glyphs[1].cluster, 3);
}

struct LabelFixture : ::testing::Test {
    ObjectTree tree;
    std::shared_ptr<UiRoot> root = tree.CreateObject("ui").AddComponent<UiRoot>();
    // The lambda uses root, and members are initialised in declaration order, so tree, root and
    // label must stay in this sequence.
    std::shared_ptr<Label> label = [this] {
        auto made = root->Object()->AddChild("label").AddComponent<Label>();
        made->SetLocalRect({100, 200, 600, 400});
        made->SetFontSize(40);
        return made;
    }();
};

TEST_F(LabelFixture, LinksAreFoundUnderTheirOwnGlyphsOnly) {
    label->SetText("[url=-1][/url][url=0]Hello[/url], [url=1]world[/url]!");
    Rect hello = label->CharacterBox(22); // 'H'
    Rect world = label->CharacterBox(43); // 'w'
    // Tags of 8 + 6 + 7 characters, 5 of Hello and 6 of its closing tag put the comma at 32.
    Rect comma = label->CharacterBox(32);
    ASSERT_FALSE(hello.Empty());
    ASSERT_FALSE(world.Empty());
    ASSERT_TRUE(label->CharacterBox(5).Empty()); // inside a tag
    struct Case {
        Point at;
        std::optional<std::string> link;
    };
    // Character boxes are local to the label while LinkAt takes the coordinates its rectangle is
    // set in, hence the added 100 and 200. The empty link -1 has no glyph to hit.
    const Case cases[] = {
        {{100 + hello.Centre().x, 200 + hello.Centre().y}, "0"},
        {{100 + world.Centre().x, 200 + world.Centre().y}, "1"},
        {{100 + comma.Centre().x, 200 + comma.Centre().y}, std::nullopt},
        {{90, 210}, std::nullopt},
        {{100 + world.Centre().x, 200 + world.Bottom() + 30}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label->LinkAt(c.at), c.link) << c.at.x << "," << c.at.y;
}

TEST_F(LabelFixture, MeasuresWithTheRealFonts) {
    label->SetText("iiii");
    float narrow = label->TextBounds().width;
    label->SetText("WWWW");
    EXPECT_GT(label->TextBounds().width, narrow * 1.5f);
    label->SetFontScale(2);
    float doubled = label->TextBounds().width;
    label->SetFontScale(1);
    EXPECT_NEAR(doubled, 2 * label->TextBounds().width, 4);
    // Every script of the interface has a face with glyphs that take room.
    for (const char* text : {"مرحبا", "नमस्ते", "こんにちは", "Привет"}) {
        label->SetText(text);
        EXPECT_GT(label->TextBounds().width, 40) << text;
    }
    // A conjunct is shaped: narrower than its letters and the virama drawn one by one.
    FontLibrary& fonts = FontLibrary::Instance();
    float apart = 0;
    for (char32_t c : {U'\u0938', U'\u094D', U'\u0935'})
        apart += fonts.Measure(c, 40, FontWeight::Regular).advance;
    float shaped = fonts.MeasureRun(U"\u0938\u094D\u0935", 40, FontWeight::Regular);
    EXPECT_GT(shaped, 10);
    EXPECT_LT(shaped, apart);
    label->SetText("\u0938\u094D\u0935");
    // The label forms the unit by itself, with no measurer passed in as in the layout tests.
    EXPECT_EQ(label->Layout().glyphs.front().cluster, 3);
}

TEST_F(LabelFixture, OverflowModesSizeTheBoxOrTheText) {
    label->SetText("a long sentence that certainly needs more than one line at this width");
    label->SetOverflow(Label::Overflow::ResizeHeight);
    // Called for its effect on the label; the width of 600 stays fixed as the limit for wrapping.
    label->Layout();
    EXPECT_GT(label->Height(), 80);
    EXPECT_EQ(label->Width(), 600);
    label->SetSize(600, 50);
    label->SetOverflow(Label::Overflow::Shrink);
    // The text needs more than one line at size 40, so the font has to come down to fit a box 50
    // high.
    EXPECT_LT(label->FinalFontSize(), 40);
    EXPECT_LE(label->Layout().height, 50.5f);
}

} // namespace
} // namespace tavimo::engine::ui
