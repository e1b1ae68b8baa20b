/*
 * Builds a prompt around a real label in a headless scene, writes the lesson's values to Globals,
 * and reads back markup, word boxes, markers and pixels. Text, ratings and recognizer results go
 * in under runtime.lesson.prompt, and the tests run a frame after setting them; the audio time is
 * checked without one. Expected positions are asked of UILabelX with the indices from the prompt's
 * own markup, so no glyph sizes are written down here. Judged() stands in for the recognizer.
 */
#include "views/prompt_view.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/hooks.h"
#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_root.h"
#include "model/float_array.h"
#include "model/globals.h"
#include "support/test_folders.h"
#include "views/ui_label_x.h"
#include "views/view_components.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;
using tavimo::engine::ui::Color;
using tavimo::engine::ui::Label;
using tavimo::engine::ui::Rect;
using tavimo::engine::ui::Widget;

enum class Said { Right, Partly, Wrong };

// A judged recording of `said.size()` words: each word two phonemes, none, one or both failed;
// noise (two tokens) before the words in `noisyGaps` (index = word count: after the last); accents
// found in the words in `accented`.
std::shared_ptr<RecordingResult> Judged(const std::vector<Said>& said,
                                        const std::vector<std::size_t>& noisyGaps,
                                        const std::vector<std::size_t>& accented) {
    auto result = std::make_shared<RecordingResult>();
    result->ready = true;
    // One list per gap, which is one more than there are words. They are made first because each
    // word needs the gap on both sides, and neighbours share a list: the noise after word 0 is the
    // same object as the noise before word 1.
    std::vector<NoiseList> gaps;
    for (std::size_t i = 0; i <= said.size(); ++i) {
        auto noise = std::make_shared<std::vector<PhonemeResult>>();
        if (std::find(noisyGaps.begin(), noisyGaps.end(), i) != noisyGaps.end()) noise->resize(2);
        gaps.push_back(noise);
    }
    // The clock runs on across words, each phoneme taking 90 of its 100 units, so word 1 starts at
    // 200 and the pauses are all 10 long.
    int time = 0;
    for (std::size_t i = 0; i < said.size(); ++i) {
        auto sub = std::make_shared<RecognizedWord>();
        for (int k = 0; k < 2; ++k) {
            PhonemeResult phoneme{"AH0", 0.9f, time, time + 90, std::nullopt, false};
            // A wrong word fails both phonemes and a partly right one only its first, so one of
            // two is good. The tests expect these as red and yellow, and a word with no failure as
            // green.
            phoneme.fail = said[i] == Said::Wrong || (said[i] == Said::Partly && k == 0);
            sub->predictedPhonemes.push_back(phoneme);
            time += 100;
        }
        auto word = std::make_shared<DisplayedWord>();
        word->subWords.push_back(sub);
        word->noiseBefore = gaps[i];
        word->noiseAfter = gaps[i + 1];
        if (std::find(accented.begin(), accented.end(), i) != accented.end())
            word->accents.push_back("h_dropping");
        result->words.push_back(word);
    }
    return result;
}

// The ADAPTIVE prompt's label on a 1125-unit-wide root, bound to "runtime.lesson.prompt", with
// word boxes and markers from small template scenes.
class PromptViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterViewComponents();
        // The scenes and the timings come from a temporary folder, and all of them are written
        // here, before Build() refers to them by name.
        tavimo::engine::Resources::Instance().SetRoot(assets_.path());
        std::filesystem::create_directories(assets_ / "scenes");
        std::filesystem::create_directories(assets_ / "Generated");
        Scene("word_box", R"({"name": "WordBox", "components": [{"type": "Sprite"},
            {"type": "LabelBackground", "lowlight": "#FFFFFF00", "hightlight": "#FFD54F"}]})");
        // The four marker scenes differ only in their name; each is a sprite of 20 by 20.
        for (const char* marker : {"noise", "broken", "slow", "accent"}) {
            Scene(marker, std::string(R"({"name": ")") + marker +
                              R"(", "components": [{"type": "Sprite", "size": [20, 20]}]})");
        }
        // The prompt id p1 gets one timing per word of a two-word text, with a pause from 0.4 to
        // 0.5 between them.
        tavimo::test::WriteFile(assets_ / "Generated/audio_timings.json",
                                R"({"p1": [{"start": 0.1, "end": 0.4}, {"start": 0.5, "end": 0.9}]})");
        root_ = tree_.CreateObject("ui").AddComponent<tavimo::engine::ui::UiRoot>();
        root_->SetScreenSize(1125, 2000);
        // The store outlives each test: a result or ratings left by the test before would colour
        // this test's prompt.
        for (const std::string& key : Globals::Instance().List()) {
            if (key.starts_with("runtime.lesson.prompt."))
                Globals::Instance().Set(key, Common::Model::Value());
        }
    }

    void Scene(const std::string& name, const std::string& json) {
        tavimo::test::WriteFile(assets_ / ("scenes/" + name + ".json"), json);
    }

    // Only the label's width varies, and it decides whether the text wraps. The Prompt component
    // refers to the marker scenes by file name and to its two transparent helper sprites, Bounds
    // and End, by child name. One frame runs before the component is returned; the reference is
    // good for as long as the object stays in tree_.
    Prompt& Build(float width) {
        const nlohmann::json node = {
            {"name", "Prompt"},
            {"children",
             {{{"name", "Bounds"}, {"components", {{{"type", "Sprite"}, {"color", "#FFFFFF00"}}}}},
              {{"name", "End"}, {"components", {{{"type", "Sprite"}, {"color", "#FFFFFF00"}}}}}}},
            {"components",
             {{{"type", "Label"}, {"size", {width, 400}}, {"fontSize", 60}},
              {{"type", "Button"}},
              {{"type", "UIDataProviderParent"},
               {"map", {{"data", "runtime.lesson.prompt"}, {"results", "runtime.lesson.prompt.results"}}}},
              {{"type", "Prompt"},
               {"wordBox", "word_box"},
               {"noiseMarker", "noise"},
               {"brokenMarker", "broken"},
               {"slowMarker", "slow"},
               {"accentMarker", "accent"},
               {"textBounds", "Bounds"},
               {"endMarker", "End"}}}}};
        GameObject& object = tavimo::engine::SceneBuilder().Build(*root_->Object(), node, "test");
        Frame();
        return *object.GetComponent<Prompt>();
    }

    void Frame() { loop_.RunFrame(); }

    static Label& LabelOf(Prompt& prompt) { return *prompt.Object()->GetComponent<Label>(); }

    // The centre of a marker's widget.
    static LabelUtils::Point CentreOf(GameObject* marker) {
        const Rect box = tavimo::engine::ui::WidgetOf(*marker)->LocalRect();
        return {box.x + box.width / 2, box.y + box.height / 2};
    }

    tavimo::test::TempFolder assets_;
    tavimo::engine::ObjectTree tree_;
    tavimo::engine::ManualClock clock_;
    tavimo::engine::FrameLoop loop_{tree_, clock_};
    std::shared_ptr<tavimo::engine::ui::UiRoot> root_;
};

TEST_F(PromptViewTest, ARecordingResultColoursEachWordAndPlacesItsMarkers) {
    Prompt& prompt = Build(1000);
    Globals::Instance().Set("runtime.lesson.prompt.text", "Hello, good world!");
    // Noise is asked for in gap 2, which lies before the third word, and an accent on word 0.
    Globals::Instance().Set("runtime.lesson.prompt.results.recognizer",
                            Judged({Said::Right, Said::Partly, Said::Wrong}, {2}, {0}));
    Frame();

    EXPECT_EQ(LabelOf(prompt).Text(),
              "[url=-1][/url][url=0][00FF00]Hello[-][/url][034F73], [-]"
              "[url=1][FFEB04]good[-][/url][034F73] [-][url=2][FF0000]world[-][/url][034F73]![-]");
    ASSERT_EQ(prompt.WordBoxes().size(), 3u);

    // The noise before "world" sits between "good" and "world"; the accent on "Hello".
    const LabelUtils::Markup& markup = prompt.Markup();
    Label& label = LabelOf(prompt);
    // The range runs from the d of "good" to the w of "world", so its centre is the middle of the
    // gap.
    const Rect gap =
        UILabelX::GetCharacterBoundsBetweenIndices(label, markup.indices[1].last, markup.indices[2].first);
    const std::vector<GameObject*> noise = prompt.ShownMarkers("noise");
    ASSERT_EQ(noise.size(), 1u);
    EXPECT_EQ(CentreOf(noise[0]), (LabelUtils::Point{gap.Centre().x, gap.Centre().y}));
    const Rect hello =
        UILabelX::GetCharacterBoundsBetweenIndices(label, markup.indices[0].first, markup.indices[0].last);
    const std::vector<GameObject*> accent = prompt.ShownMarkers("accent");
    ASSERT_EQ(accent.size(), 1u);
    EXPECT_EQ(CentreOf(accent[0]), (LabelUtils::Point{hello.Centre().x, hello.Centre().y}));
    EXPECT_TRUE(prompt.ShownMarkers("broken").empty());

    // Each word box covers its word.
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect word = UILabelX::GetCharacterBoundsBetweenIndices(label, markup.indices[i].first,
                                                                     markup.indices[i].last);
        EXPECT_EQ(tavimo::engine::ui::WidgetOf(*prompt.WordBoxes()[i])->LocalRect(), word) << i;
    }

    // A new result reuses the pooled markers and hides what it does not need.
    Globals::Instance().Set("runtime.lesson.prompt.results.recognizer",
                            Judged({Said::Right, Said::Right, Said::Right}, {}, {}));
    Frame();
    EXPECT_TRUE(prompt.ShownMarkers("noise").empty());
    // The pointer from the first result is still used here: the marker is switched off and kept
    // for later, not destroyed.
    EXPECT_FALSE(noise[0]->ActiveSelf());
    EXPECT_THAT(LabelOf(prompt).Text(), ::testing::HasSubstr("[url=2][00FF00]world"));
}

// What a screenshot shows: each word's pixels in its rating's colour, where UILabelX says the word is.
TEST_F(PromptViewTest, TheDrawnPromptShowsEachRatingsColourAtItsWord) {
    Prompt& prompt = Build(1000);
    Globals::Instance().Set("runtime.lesson.prompt.text", "Right partly wrong");
    Globals::Instance().Set("runtime.lesson.prompt.results.recognizer",
                            Judged({Said::Right, Said::Partly, Said::Wrong}, {}, {}));
    Frame();
    tavimo::engine::OffscreenCanvas canvas(1125, 2000);
    canvas.Render(*root_);

    struct Rgb {
        int r, g, b;
    };
    // These are the tags 00FF00, FFEB04 and FF0000 as numbers, in the order of the words, so
    // colour c belongs to word c.
    const Rgb colours[] = {{0, 255, 0}, {255, 235, 4}, {255, 0, 0}};
    // A pixel holds red in its top byte, then green, then blue. Any two of the three colours
    // differ by at least 235 in some channel, so with a tolerance of 40 no pixel can match two of
    // them.
    auto near = [](std::uint32_t pixel, const Rgb& c) {
        const int r = pixel >> 24, g = (pixel >> 16) & 0xFF, b = (pixel >> 8) & 0xFF;
        return std::abs(r - c.r) < 40 && std::abs(g - c.g) < 40 && std::abs(b - c.b) < 40;
    };
    Label& label = LabelOf(prompt);
    for (std::size_t word = 0; word < 3; ++word) {
        const LabelUtils::Indices& at = prompt.Markup().indices[word];
        // World bounds are needed here because the canvas draws the whole root, at the same 1125
        // by 2000 as its screen size.
        const Rect box = UILabelX::GetCharacterWorldBoundsBetweenIndices(label, at.first, at.last);
        ASSERT_FALSE(box.Empty());
        int counts[3] = {0, 0, 0};
        for (int y = static_cast<int>(box.y); y < static_cast<int>(box.Bottom()); ++y) {
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.Right()); ++x) {
                for (int c = 0; c < 3; ++c)
                    counts[c] += near(canvas.Pixel(x, y), colours[c]);
            }
        }
        // Blended edge pixels may match no colour, so the word's own colour needs only more than
        // 50 pixels. The other two must not appear at all, which would catch a box lying over the
        // wrong word.
        for (int c = 0; c < 3; ++c) {
            if (static_cast<std::size_t>(c) == word) {
                EXPECT_GT(counts[c], 50) << "word " << word;
            } else {
                EXPECT_EQ(counts[c], 0) << "word " << word << " colour " << c;
            }
        }
    }
}

TEST_F(PromptViewTest, TappingAWordFocusesItAndTheTextIsBoundedAndEnded) {
    std::vector<int> focused;
    // The callback writes to the local vector, so it is taken out again below before the vector
    // goes away.
    Hooks::Lesson::FocusWord.Install([&](int word) { focused.push_back(word); });
    Prompt& prompt = Build(1000);
    Globals::Instance().Set("runtime.lesson.prompt.text", "Hello, good world!");
    Frame();
    Label& label = LabelOf(prompt);
    const LabelUtils::Markup& markup = prompt.Markup();
    // The words are tapped out of reading order, so the expected 2, 0 shows that the index comes
    // from the word and not from a count of taps.
    for (int word : {2, 0}) {
        const Rect box = UILabelX::GetCharacterWorldBoundsBetweenIndices(label, markup.indices[word].first,
                                                                         markup.indices[word].last);
        root_->Tap({box.Centre().x, box.Centre().y});
    }
    // The comma after "Hello" (past "[-][/url][034F73]") is no word.
    const Rect comma = UILabelX::GetCharacterWorldPositionAtIndex(label, markup.indices[0].last + 18);
    ASSERT_FALSE(comma.Empty());
    root_->Tap({comma.Centre().x, comma.Centre().y});
    // Three taps were made but only two are expected, so the one on the comma must call nothing.
    EXPECT_THAT(focused, ::testing::ElementsAre(2, 0));
    Hooks::Lesson::FocusWord.Install(nullptr);

    const Rect text = UILabelX::GetTextBounds(label);
    const Rect bounds = tavimo::engine::ui::WidgetOf(*prompt.Object()->FindChild("Bounds"))->LocalRect();
    // The bounds sprite takes whole units, so the measured text size is rounded before comparing.
    EXPECT_EQ(bounds.width, std::round(text.width));
    EXPECT_EQ(bounds.height, std::round(text.height));
    // The end marker: a square as high as the "!", half a height right of it.
    const Rect last = UILabelX::GetCharacterBoundsAtIndex(label, markup.lastCharIndex);
    const Rect end = tavimo::engine::ui::WidgetOf(*prompt.Object()->FindChild("End"))->LocalRect();
    EXPECT_EQ(end.height, last.height);
    EXPECT_EQ(end.width, last.height);
    // The square starts at the character's right edge, and with a side of last.height its centre
    // is half of that further on. The label is wide enough that the marker is not moved under the
    // text.
    EXPECT_FLOAT_EQ(end.Centre().x, last.Right() + last.height / 2);
    EXPECT_FLOAT_EQ(end.Centre().y, last.Centre().y);
}

TEST_F(PromptViewTest, RatingsWithoutAResultColourTheWordsToo) {
    Prompt& prompt = Build(1000);
    // Ratings are given in word order, and no recognizer result is set: 0.5 turns "Hot" yellow and
    // 1 turns "tea" green. They are stored before the text, and both are in place when the frame
    // runs.
    Globals::Instance().Set("runtime.lesson.prompt.results.ratings",
                            std::make_shared<Common::Model::FloatArray>(std::vector<float>{0.5f, 1.0f}));
    Globals::Instance().Set("runtime.lesson.prompt.text", "Hot tea");
    Frame();
    EXPECT_EQ(LabelOf(prompt).Text(),
              "[url=-1][/url][url=0][FFEB04]Hot[-][/url][034F73] [-][url=1][00FF00]tea[-][/url][034F73][-]");
    EXPECT_TRUE(prompt.ShownMarkers("noise").empty());
}

TEST_F(PromptViewTest, ALongPromptWrapsAndItsMarkersFollowTheWrappedWords) {
    // Half the width used elsewhere forces this text onto several lines.
    Prompt& prompt = Build(500);
    const std::string text = "Could you tell me where the nearest station is please";
    const std::size_t words = 10;
    // Ten words have eleven gaps, so the list runs from 0 to words inclusive and puts noise in
    // each of them.
    std::vector<std::size_t> every;
    for (std::size_t i = 0; i <= words; ++i)
        every.push_back(i);
    Globals::Instance().Set("runtime.lesson.prompt.text", text);
    // Accents are asked for on words 3 and 8, counted from 0, which are "me" and "is".
    Globals::Instance().Set("runtime.lesson.prompt.results.recognizer",
                            Judged(std::vector<Said>(words, Said::Right), every, {3, 8}));
    Frame();

    Label& label = LabelOf(prompt);
    const std::u32string& laidOut = label.Layout().processedText;
    // Two line feeds mean at least three lines. Without them the branch for a break below would
    // never be tried.
    ASSERT_GE(std::count(laidOut.begin(), laidOut.end(), U'\n'), 2);
    const LabelUtils::Markup& markup = prompt.Markup();
    ASSERT_EQ(markup.indices.size(), words);
    // The fixed indices point at the words' letters in the laid-out text.
    for (std::size_t i = 0; i < words; ++i) {
        // A bracket or a line feed draws nothing and would have an empty box, so a box at both
        // ends shows that the indices moved along with the breaks.
        EXPECT_FALSE(UILabelX::GetCharacterBoundsAtIndex(label, markup.indices[i].first).Empty()) << i;
        EXPECT_FALSE(UILabelX::GetCharacterBoundsAtIndex(label, markup.indices[i].last).Empty()) << i;
    }
    const std::vector<GameObject*> noise = prompt.ShownMarkers("noise");
    // The markers come in gap order, so noise[i] is the one before word i. The loop leaves out the
    // first and the last, which have a word on one side only.
    ASSERT_EQ(noise.size(), words + 1);
    int breaks = 0;
    for (std::size_t i = 1; i < words; ++i) {
        const Rect before = UILabelX::GetCharacterBoundsAtIndex(label, markup.indices[i - 1].last);
        const Rect after = UILabelX::GetCharacterBoundsAtIndex(label, markup.indices[i].first);
        const LabelUtils::Point at = CentreOf(noise[i]);
        if (UILabelX::GetNewLineBetweenIndicies(label, markup.indices[i - 1].last, markup.indices[i].first)) {
            // Across a break: at the right edge of the first line's last word.
            ++breaks;
            EXPECT_LT(before.y, after.y);
            EXPECT_EQ(at, (LabelUtils::Point{before.Right(), before.Centre().y})) << i;
        } else {
            // On one line the height must match exactly, while sideways the marker need only lie
            // between the left edge of one letter and the right edge of the other.
            EXPECT_EQ(at.y, before.Centre().y) << i;
            EXPECT_GT(at.x, before.x) << i;
            EXPECT_LT(at.x, after.Right()) << i;
        }
    }
    // Confirms that the stricter check for a break really ran, and at least twice.
    EXPECT_GE(breaks, 2);
    // The accent markers sit on "me" and "station", wherever their lines went.
    const std::vector<GameObject*> accent = prompt.ShownMarkers("accent");
    ASSERT_EQ(accent.size(), 2u);
    // accent[1] is the second accented word, so it is compared with the range of word 8.
    const Rect station =
        UILabelX::GetCharacterBoundsBetweenIndices(label, markup.indices[8].first, markup.indices[8].last);
    EXPECT_EQ(CentreOf(accent[1]), (LabelUtils::Point{station.Centre().x, station.Centre().y}));
}

TEST_F(PromptViewTest, WordBoxesLightWhileTheModelAudioSpeaksTheirWord) {
    Prompt& prompt = Build(1000);
    // The id selects the entry p1 in the timings file, whose two timings go with the two words of
    // the text in order.
    Globals::Instance().Set("runtime.lesson.prompt.id", "p1");
    Globals::Instance().Set("runtime.lesson.prompt.text", "Good morning");
    Frame();
    ASSERT_EQ(prompt.WordBoxes().size(), 2u);
    auto colourOf = [&](std::size_t box) {
        return tavimo::engine::ui::WidgetOf(*prompt.WordBoxes()[box])->GetColor();
    };
    // These are the two colours given to LabelBackground in the word_box scene, the unlit one
    // being fully transparent.
    const Color lit = *Color::FromHex("FFD54F");
    const Color unlit = *Color::FromHex("FFFFFF00");
    struct Case {
        float t;
        Color first, second;
    };
    // The first word is spoken from 0.1 to 0.4 and the second from 0.5 to 0.9. Each time is at
    // least 0.25 away from a word expected to be dark, so a short fade around the timing does not
    // disturb the check: 0.25 itself is that far from 0.5.
    const Case cases[] = {{-1, unlit, unlit},
                          {0.2f, lit, unlit},
                          {0.25f, lit, unlit},
                          {0.7f, unlit, lit},
                          {1.2f, unlit, unlit}};
    // The colours may be the result of blending, so the channels are compared with a small
    // tolerance instead of exactly.
    auto near = [](const Color& a, const Color& b) {
        return std::abs(a.r - b.r) < 1e-5 && std::abs(a.g - b.g) < 1e-5 && std::abs(a.b - b.b) < 1e-5 &&
               std::abs(a.a - b.a) < 1e-5;
    };
    for (const Case& c : cases) {
        // No frame follows, so the boxes must take their colour as soon as the time is set. The
        // times run on over the same prompt, which also checks that a lit box goes dark again.
        Globals::Instance().Set("runtime.audio.time", c.t);
        EXPECT_TRUE(near(colourOf(0), c.first)) << c.t;
        EXPECT_TRUE(near(colourOf(1), c.second)) << c.t;
    }
}

} // namespace
} // namespace MERAK::LQ::views
