/*
 * Builds small scenes from JSON texts and checks that view components turn changes of shared
 * variables into visible state: text, active objects, films, sizes and rotation. A test first sets
 * variables or writes template and film files, then builds the scene, and after that changes a
 * variable or moves the clock and reads the components. Many checks follow directly on a Set call,
 * so those views must react inside it; fades, films and timers need frames. Globals are shared by
 * the whole process, while the tree, clock and asset folder belong to one test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "accents/voice_print_data.h"
#include "accents/voice_print_ring.h"
#include "app/events.h"
#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/clock.h"
#include "engine/film/film.h"
#include "engine/film/film_player.h"
#include "engine/frame_loop.h"
#include "engine/log.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/animation.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/markup.h"
#include "engine/ui/sprite.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_root.h"
#include "engine/utf8.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "support/test_films.h"
#include "support/test_folders.h"
#include "views/command_views.h"
#include "views/state_view.h"
#include "views/ui_data_provider.h"
#include "views/util.h"
#include "views/view_components.h"
#include "views/voice_print_view.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;
using tavimo::engine::ui::Label;

// A scene built into a root of 1125 x 2000 layout units, run by a frame loop on a clock the test
// moves.
struct ViewsFixture : ::testing::Test {
    // View components are registered before a test calls Build, because the scenes name them by
    // type. The resource root points at this test's own empty folder, so a film or template exists
    // only if the test writes it.
    ViewsFixture() {
        RegisterViewComponents();
        tavimo::engine::Resources::Instance().SetRoot(assets.path());
        std::filesystem::create_directories(assets / "scenes");
        root = tree.CreateObject("ui").AddComponent<tavimo::engine::ui::UiRoot>();
        root->SetScreenSize(1125, 2000);
    }
    // Runs three frames of 1/60 s before returning, so 0.05 s have already passed for films and
    // timers when the test goes on. Malformed JSON makes the parse throw, which fails the test.
    GameObject& Build(const std::string& json) {
        GameObject& built =
            tavimo::engine::SceneBuilder().Build(*root->Object(), nlohmann::json::parse(json), "test");
        Frames(3);
        return built;
    }
    // With the default step, Frames(60) is one second; a test of timers passes its own step
    // instead.
    void Frames(int count, double seconds = 1.0 / 60) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(seconds);
            loop.RunFrame();
        }
    }
    // The path must name a child that carries a Label, as both lookups are dereferenced unchecked.
    static std::string Text(GameObject& object, const std::string& path) {
        return object.FindChild(path)->GetComponent<Label>()->Text();
    }
    // Declared first and so destroyed last: the folder is still there while the tree and its
    // components are torn down.
    tavimo::test::TempFolder assets;
    tavimo::engine::ObjectTree tree;
    tavimo::engine::ManualClock clock;
    tavimo::engine::FrameLoop loop{tree, clock};
    std::shared_ptr<tavimo::engine::ui::UiRoot> root;
};

TEST_F(ViewsFixture, AParentPathMovesItsViewsListenersToTheNewRow) {
    auto& g = Globals::Instance();
    g.Set("sheet.lessons.a.data.text", "first lesson");
    GameObject& card =
        Build(R"({"name": "Card", "components": [{"type": "UIDataProviderParent", "path": "sheet.lessons.a"}],
        "children": [{"name": "Text", "components": [{"type": "Label"}, {"type": "StringView", "variable": "this.data.text"}]}]})");
    EXPECT_EQ(Text(card, "Text"), "first lesson");
    Common::Views::Util::SetDataProviderParent(card, "sheet.lessons.b");
    // The path is empty when the card moves to it and is filled afterwards, so the new text can
    // reach the label only through a listener on the new row.
    g.Set("sheet.lessons.b.data.text", "second lesson");
    EXPECT_EQ(Text(card, "Text"), "second lesson");
    // A listener left behind on the old row would react to this write.
    g.Set("sheet.lessons.a.data.text", "changed after the move");
    EXPECT_EQ(Text(card, "Text"), "second lesson");
}

TEST_F(ViewsFixture, ACompositeMapReadsTwoRoots) {
    auto& g = Globals::Instance();
    g.Set("runtime.lesson.prompt.text", "hello there");
    g.Set("runtime.lesson.prompt.results.score", "87");
    // The map gives each name after "this." a root of its own: this.data.text reads
    // runtime.lesson.prompt.text, and this.results.score reads
    // runtime.lesson.prompt.results.score.
    GameObject& card = Build(R"({"name": "Card", "components": [{"type": "UIDataProviderParent",
          "map": {"data": "runtime.lesson.prompt", "results": "runtime.lesson.prompt.results"}}],
        "children": [
          {"name": "Text", "components": [{"type": "Label"}, {"type": "StringView", "variable": "this.data.text"}]},
          {"name": "Score", "components": [{"type": "Label"}, {"type": "StringView", "variable": "this.results.score"}]}]})");
    EXPECT_EQ(Text(card, "Text"), "hello there");
    EXPECT_EQ(Text(card, "Score"), "87");
}

TEST_F(ViewsFixture, KeysMapByPathAndByFirstMatchingName) {
    struct Case {
        const char* key;
        const char* byPath;
        const char* byMap;
    };
    // A single path replaces the word "this" and keeps the rest, even for a bare "this.". A map
    // replaces "this" together with the name behind it, and that name must match in full: "datum"
    // is not "data", so the key comes back as it was. Keys without "this." pass through both
    // unchanged.
    const Case cases[] = {
        {"this.data.text", "root.data.text", "lesson.text"},
        {"this.results.ratings", "root.results.ratings", "scores.ratings"},
        {"this.datum", "root.datum", "this.datum"},
        {"runtime.screen", "runtime.screen", "runtime.screen"},
        {"this.", "root.", "this."},
    };
    Common::Views::UIDataProvider byPath("root");
    // "data" is listed twice; the first entry wins, so "never" must not turn up in a result.
    Common::Views::UICompositeDataProvider byMap(
        {{"data", "lesson"}, {"results", "scores"}, {"data", "never"}});
    for (const Case& c : cases) {
        EXPECT_EQ(byPath.Key(c.key), c.byPath) << c.key;
        EXPECT_EQ(byMap.Key(c.key), c.byMap) << c.key;
    }
    // An empty path leaves the key alone instead of producing one that starts with a dot.
    EXPECT_EQ(Common::Views::UIDataProvider("").Key("this.data.text"), "this.data.text");
}

TEST_F(ViewsFixture, StateViewShowsTheMatchingChildAfterItsOutClip) {
    // Set before the scene is built, so the view has to pick its first child from the value
    // already there and not wait for a change.
    Globals::Instance().Set("test.screen", "INTRO");
    GameObject& screens =
        Build(R"({"name": "Screens", "components": [{"type": "StateView", "variable": "test.screen"}],
        "children": [
          {"name": "INTRO", "components": [{"type": "Widget"}, {"type": "Animation", "clips": {"out": {"length": 0.5, "alphaTo": 0}}}]},
          {"name": "ADAPTIVE", "components": [{"type": "Widget"}]},
          {"name": "default", "components": [{"type": "Widget"}]}]})");
    GameObject* intro = screens.FindChild("INTRO");
    GameObject* adaptive = screens.FindChild("ADAPTIVE");
    GameObject* fallback = screens.FindChild("default");
    EXPECT_TRUE(intro->ActiveSelf());
    EXPECT_FALSE(adaptive->ActiveSelf());
    Globals::Instance().Set("test.screen", "adaptive"); // letter case does not matter
    EXPECT_TRUE(adaptive->ActiveSelf());
    EXPECT_TRUE(intro->ActiveSelf()) << "kept while its out clip plays";
    // 40 frames are about 0.67 s, past the 0.5 s of the out clip; only then is INTRO switched off.
    Frames(40);
    EXPECT_FALSE(intro->ActiveSelf());
    // No child has this name, so the one called default is shown. ADAPTIVE has no Animation and is
    // therefore hidden at once, without any frame.
    Globals::Instance().Set("test.screen", "NOWHERE");
    EXPECT_TRUE(fallback->ActiveSelf());
    EXPECT_FALSE(adaptive->ActiveSelf());
}

TEST_F(ViewsFixture, VisibleViewFollowsItsBoolInverseOrNot) {
    Globals::Instance().Set("test.flag", false);
    GameObject& panel = Build(R"({"name": "Panel", "children": [
          {"name": "Shown", "components": [{"type": "VisibleView", "variable": "test.flag"}]},
          {"name": "Hidden", "components": [{"type": "VisibleView", "variable": "test.flag", "inverse": true}]}]})");
    EXPECT_FALSE(panel.FindChild("Shown")->ActiveSelf());
    EXPECT_TRUE(panel.FindChild("Hidden")->ActiveSelf());
    // The child Shown is inactive at this moment and still has to hear the change, so its listener
    // must stay registered while its object is off.
    Globals::Instance().Set("test.flag", true);
    EXPECT_TRUE(panel.FindChild("Shown")->ActiveSelf());
    EXPECT_FALSE(panel.FindChild("Hidden")->ActiveSelf());
}

TEST_F(ViewsFixture, TypingUpdatesTheTargetAndTheResetEventEmptiesTheField) {
    // The submit button is given as a path relative to the field: "../Go" goes up to Form and down
    // to its sibling.
    GameObject& form = Build(R"({"name": "Form", "children": [
          {"name": "Field", "components": [{"type": "Label"}, {"type": "InputField"},
            {"type": "InputView", "target": "runtime.custom.raw_input", "SubmitButton": "../Go"}]},
          {"name": "Go", "components": [{"type": "Widget"}, {"type": "Button"},
            {"type": "CommandView", "command": "no_such_command_for_this_test"}]}]})");
    auto field = form.FindChild("Field")->GetComponent<tavimo::engine::ui::InputField>();
    field->Type("ship");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.custom.raw_input"), "ship");
    // Type adds to what is already there, so the value becomes "ship [u]", eight characters.
    field->Type(" [u]");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.custom.raw_input"), "ship [u]");
    // Decoding first makes size() count characters and not bytes. The label holds one character
    // more than the eight typed. Were [u] read as markup, Strip would take its three characters
    // away and the count would fall short.
    EXPECT_EQ(tavimo::engine::ui::Markup::Strip(tavimo::engine::DecodeUtf8(Text(form, "Field"))).size(), 9u)
        << "typed brackets show as typed";
    // The event is sent under the same key as the field's target variable. The field is empty
    // straight after it, while the variable is checked one frame later.
    Common::Model::Dispatcher::Instance().Dispatch("runtime.custom.raw_input",
                                                   static_cast<std::int32_t>(Events::Input::RESET));
    EXPECT_EQ(field->Value(), "");
    Frames(1);
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.custom.raw_input"), "");
    Common::Model::Dispatcher::Instance().Dispatch("runtime.custom.raw_input",
                                                   static_cast<std::int32_t>(Events::Input::SELECT));
    EXPECT_TRUE(field->Focused());
}

TEST_F(ViewsFixture, AVoicePrintDotSwellsAndSettlesWhenItsAccuracyChanges) {
    auto first = std::make_shared<VoicePrintData>();
    // Coverage comes first and accuracy second: 20 phonemes with no coverage and an accuracy of
    // 0.5.
    first->phonemes.assign(20, {0.0f, 0.5f});
    Globals::Instance().Set("runtime.progress.voice_print",
                            std::static_pointer_cast<Common::Model::Object>(first));
    // The view makes its dots from this template, found by the name "dot" under scenes, so the
    // file must be there before the ring is built.
    tavimo::test::WriteFile(assets / "scenes/dot.json",
                            R"({"name": "Dot", "components": [{"type": "Sprite", "shape": "Disc"}]})");
    GameObject& ring = Build(R"({"name": "Ring", "components": [{"type": "Widget", "size": [700, 700]},
        {"type": "VoicePrintView", "dotTemplate": "dot"}]})");
    auto view = ring.GetComponent<VoicePrintView>();
    std::size_t n = view->prints().size();
    ASSERT_EQ(n, 20u) << "one dot per phoneme of the voice print";
    // The circles account for every dot: 1 + 3 + 6 + 10 = 20. The first circle is a single dot,
    // which is why the first print sits at the centre of the 700 x 700 widget.
    EXPECT_THAT(view->circles(), ::testing::ElementsAre(1, 3, 6, 10));
    auto centre = view->prints().front()->GetComponent<tavimo::engine::ui::Sprite>()->LocalRect().Centre();
    EXPECT_EQ(centre, (tavimo::engine::ui::Point{350, 350}));
    EXPECT_EQ(view->prints().front()->GetComponent<tavimo::engine::ui::Sprite>()->Width(),
              static_cast<float>(view->DotSize(0)))
        << "no coverage: 40 % of the element size";
    // Stores a new snapshot instead of changing the one already published, so the view has an old
    // and a new state to compare. The count must be at least 1, because the first phoneme is
    // written to.
    auto publish = [](std::size_t count, float firstAccuracy) {
        auto snapshot = std::make_shared<VoicePrintData>();
        snapshot->phonemes.assign(count, {0.2f, 0.5f});
        snapshot->phonemes[0].accuracy = firstAccuracy;
        Globals::Instance().Set("runtime.progress.voice_print",
                                std::static_pointer_cast<Common::Model::Object>(snapshot));
    };
    auto dot = view->prints().front()->GetComponent<tavimo::engine::ui::Sprite>();
    // The accuracy stays at 0.5 and the coverage rises from 0 to 0.2, which brings the dot to its
    // new resting size and colour before the swell is measured.
    publish(n, 0.5f);
    Frames(60);
    EXPECT_EQ(dot->Width(), static_cast<float>(view->DotSize(0.2f)));
    Common::Model::Colour expected = VoicePrintRing::DotColour(0.5f, 0.2f);
    EXPECT_EQ(dot->GetColor(), (tavimo::engine::ui::Color{expected.r, expected.g, expected.b, expected.a}));
    // Now the accuracy alone changes, from 0.5 to 0.6, so the dot must end at the size it had.
    publish(n, 0.6f);
    float widest = 0;
    // The width is sampled after every frame because the peak lies inside the animation; after the
    // full second the dot is back at rest.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        widest = std::max(widest, dot->Width());
    }
    // The swell reaches up to three times the coverage term half-way through the animation.
    EXPECT_GT(widest, static_cast<float>(view->DotSize(0.5f)));
    // Three times the coverage of 0.2 is 0.6, which gives the upper limit. The lower limit of 0.5
    // leaves room for a peak that falls between two frames.
    EXPECT_LE(widest, static_cast<float>(view->DotSize(0.6f)));
    EXPECT_EQ(dot->Width(), static_cast<float>(view->DotSize(0.2f)));
    // An update is dropped once its animation is over; one that stayed would keep the list from
    // emptying.
    EXPECT_TRUE(view->phonemeUpdates().empty());
}

TEST_F(ViewsFixture, TheLanguageMenuHasOneButtonPerLanguageColumn) {
    auto& g = Globals::Instance();
    // The id column holds the row's own key and not a caption, so three columns give two buttons.
    // English comes before Arabic, the order in which they were set here.
    g.Set("sheet.strings.i_speak.id", "i_speak");
    g.Set("sheet.strings.i_speak.en", "I speak English");
    g.Set("sheet.strings.i_speak.ar", "arabic caption");
    // The command and the variable are empty in the template; the view fills them in for each
    // language it makes a button for.
    tavimo::test::WriteFile(assets / "scenes/language.json", R"({"name": "Language", "components": [
        {"type": "Widget", "size": [900, 150]}, {"type": "Button"}, {"type": "CommandView", "command": ""}],
      "children": [{"name": "Text", "components": [{"type": "Label"}, {"type": "StringView", "variable": ""}]}]})");
    // Rows are placed by cellHeight and not by the template's own height of 150, so the second
    // button starts at 200.
    GameObject& menu = Build(R"({"name": "Menu", "components": [{"type": "Widget", "size": [900, 0]},
        {"type": "LanguagesView", "buttonTemplate": "language", "cellHeight": 200}]})");
    std::vector<std::string> shown;
    for (GameObject* button : menu.Children()) {
        shown.push_back(
            Text(*button, "Text") + " | " + button->GetComponent<Common::Views::CommandView>()->command +
            " | " + std::to_string(static_cast<int>(tavimo::engine::ui::WidgetOf(*button)->LocalRect().y)));
    }
    EXPECT_THAT(shown, ::testing::ElementsAre("I speak English | select_language en | 0",
                                              "arabic caption | select_language ar | 200"));
}

// The two textures of a film background, and what each plays.
struct FilmBackgroundFixture : ViewsFixture {
    // The films are written before the build, which already opens one. Each has two frames of 10
    // hundredths of a second, so a loop lasts 0.2 s. The clip for airport has no file on purpose.
    // Both variables are set here because Globals may still hold values from an earlier test.
    FilmBackgroundFixture() {
        tavimo::test::WriteFile(assets / "LiveBackgrounds/red.gif",
                                tavimo::test::SolidColourFilm({{255, 0, 0}, {128, 0, 0}}, 10));
        tavimo::test::WriteFile(assets / "LiveBackgrounds/blue.gif",
                                tavimo::test::SolidColourFilm({{0, 0, 255}, {0, 0, 128}}, 10));
        Globals::Instance().Set("persist.settings.disable_live_backgrounds", false);
        Globals::Instance().Set("runtime.background", std::string("nothing of that name"));
        background = &Build(R"({"name": "Background", "components": [{"type": "Widget"},
            {"type": "LiveBackgrounds", "front": "Front", "back": "Back", "crossfade": 0.5,
             "clips": [["house", "LiveBackgrounds/red"], ["gas", "LiveBackgrounds/blue"],
                       ["airport", "LiveBackgrounds/missing"]]}],
          "children": [{"name": "Back", "components": [{"type": "Texture"}]},
                       {"name": "Front", "components": [{"type": "Texture"}]}]})");
    }
    std::shared_ptr<tavimo::engine::ui::Texture> At(const std::string& name) {
        return background->FindChild(name)->GetComponent<tavimo::engine::ui::Texture>();
    }
    // Names the film that is loaded, whether or not it is running; no player, or a player without
    // a film, gives an empty text.
    std::string Playing(const std::string& name) {
        auto player = At(name)->Player();
        return player && player->Current() ? player->Current()->Name() : "";
    }
    GameObject* background = nullptr;
};

TEST_F(FilmBackgroundFixture, TheFirstClipShowsAtOnceAndANewOneFadesInOverTheOld) {
    EXPECT_EQ(Playing("Front"), "LiveBackgrounds/red") << "no clip of that name: the first";
    EXPECT_FLOAT_EQ(At("Front")->Alpha(), 1);
    EXPECT_TRUE(At("Front")->Player()->IsPlaying());
    EXPECT_TRUE(At("Front")->Player()->Looping());
    EXPECT_EQ(Playing("Back"), "");
    std::size_t frame = At("Front")->Player()->FrameIndex();
    // Six frames are 0.1 s, the length of one film frame, so the index must have moved on.
    Frames(6);
    EXPECT_NE(At("Front")->Player()->FrameIndex(), frame) << "the film moves with the clock";

    // The new clip takes the front texture and the old one moves to the back, within the Set call
    // itself.
    Globals::Instance().Set("runtime.background", std::string("gas"));
    EXPECT_EQ(Playing("Front"), "LiveBackgrounds/blue");
    EXPECT_EQ(Playing("Back"), "LiveBackgrounds/red");
    EXPECT_TRUE(At("Back")->Player()->IsPlaying()) << "the old clip plays on while the new one fades in";
    // A quarter of a second is half of the 0.5 s crossfade, hence an alpha of about 0.5. The next
    // 16 frames make 31 in all, or 0.52 s, just past its end.
    Frames(15);
    EXPECT_NEAR(At("Front")->Alpha(), 0.5f, 0.05f);
    Frames(16);
    EXPECT_FLOAT_EQ(At("Front")->Alpha(), 1);
    EXPECT_EQ(Playing("Back"), "") << "once covered, the old clip is let go";

    Globals::Instance().Set("runtime.background", std::string("airport"));
    EXPECT_EQ(Playing("Front"), "LiveBackgrounds/blue") << "a missing film leaves the background as it was";

    // With the object off there is nothing on screen to fade from, so the new clip must stand at
    // full alpha as soon as it is shown again.
    background->SetActive(false);
    Globals::Instance().Set("runtime.background", std::string("house"));
    background->SetActive(true);
    EXPECT_EQ(Playing("Front"), "LiveBackgrounds/red");
    EXPECT_FLOAT_EQ(At("Front")->Alpha(), 1) << "a change while hidden shows at once";
}

TEST_F(FilmBackgroundFixture, TheSettingHoldsBothPlayersAndLetsThemGoOn) {
    // Starts a crossfade and lets no frame pass, so both textures still have a player when the
    // setting is switched; after the fade the back one would have let its film go.
    Globals::Instance().Set("runtime.background", std::string("gas"));
    Globals::Instance().Set("persist.settings.disable_live_backgrounds", true);
    for (const char* texture : {"Front", "Back"})
        EXPECT_FALSE(At(texture)->Player()->IsPlaying()) << texture;
    std::size_t frame = At("Front")->Player()->FrameIndex();
    Frames(12);
    EXPECT_EQ(At("Front")->Player()->FrameIndex(), frame);
    // The clip may change while films are held: the new one is opened but waits on frame 0 until
    // the setting is cleared.
    Globals::Instance().Set("runtime.background", std::string("house"));
    EXPECT_FALSE(At("Front")->Player()->IsPlaying());
    EXPECT_EQ(At("Front")->Player()->FrameIndex(), 0u) << "a clip opened while held shows its first frame";
    Globals::Instance().Set("persist.settings.disable_live_backgrounds", false);
    EXPECT_TRUE(At("Front")->Player()->IsPlaying());
}

TEST_F(ViewsFixture, BackgroundSwitchersStepThroughTheirNamesInTurn) {
    auto& g = Globals::Instance();
    const std::vector<std::string> live = {"vegas", "house",     "airport", "cloth",
                                           "gas",   "govOffice", "hotel",   "vegas2"};
    const std::vector<std::string> still = {"default", "vegas",     "house", "airport", "cloth",
                                            "gas",     "govOffice", "hotel", "vegas2"};
    // The hold times lie just under 1 s and 0.5 s, so that rounding in the summed frame times
    // cannot push a step past the 60 frames of a round. In that second the live name moves once
    // and the still name twice.
    Build(R"({"name": "Switchers", "components": [{"type": "LiveBackgroundsSwitching", "holdTime": 0.99},
        {"type": "StillBackgroundsSwitching", "holdTime": 0.49}]})");
    // A name that is not in the list gives the list's size, which the two assertions below turn
    // into a failure.
    auto position = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    // The starting names are read and not assumed; the expected ones are counted on from there.
    auto liveAt = position(live, g.Get<std::string>("runtime.background"));
    auto stillAt = position(still, g.Get<std::string>("runtime.still_background"));
    ASSERT_LT(std::size_t(liveAt), live.size());
    ASSERT_LT(std::size_t(stillAt), still.size());
    // Nine rounds take the eight live names past their end and the nine still names round twice,
    // so both wrap.
    for (int step = 1; step <= 9; ++step) {
        Frames(60);
        EXPECT_EQ(g.Get<std::string>("runtime.background"), live[(liveAt + step) % live.size()]) << step;
        EXPECT_EQ(g.Get<std::string>("runtime.still_background"), still[(stillAt + 2 * step) % still.size()])
            << step;
    }
}

TEST_F(ViewsFixture, ABackgroundCoversItsBoundsInItsOwnShape) {
    GameObject& panel = Build(R"({"name": "Panel", "components": [{"type": "Widget", "size": [1000, 500]}],
        "children": [{"name": "Picture", "components": [{"type": "Texture"}, {"type": "FitBackgroundToPanel"}]}]})");
    auto texture = panel.FindChild("Picture")->GetComponent<tavimo::engine::ui::Texture>();
    auto player = std::make_shared<tavimo::engine::film::FilmPlayer>();
    // The film is 9 x 16 pixels, so its shape is the 9:16 that the fitted sizes below are worked
    // out from.
    tavimo::test::WriteFile(assets / "tall.gif", tavimo::test::SolidColourFilm({{1, 2, 3}}, 10, 9, 16));
    player->Open(tavimo::engine::film::Film::Load("tall"));
    texture->SetPlayer(player);
    struct Case {
        float width, height; // of the bounds
        float fittedWidth, fittedHeight;
    };
    // The deciding side gets 8 units more and the other follows from 9:16: 1000 becomes 1008 and
    // 1008 * 16 / 9 = 1792; for 300 x 1000 the height becomes 1008 and 1008 * 9 / 16 = 567. Bounds
    // of exactly 9:16 go by the height: 2008 * 9 / 16 = 1129.5, rounded to 1130.
    const Case cases[] = {
        {1000, 500, 1008, 1792}, // wider than 9:16: the width with its margin decides
        {300, 1000, 567, 1008},  // narrower: the height does
        {1125, 2000, 1130, 2008},
    };
    for (const Case& c : cases) {
        panel.GetComponent<tavimo::engine::ui::Widget>()->SetSize(c.width, c.height);
        Frames(1);
        EXPECT_EQ(texture->LocalRect().width, c.fittedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(texture->LocalRect().height, c.fittedHeight) << c.width << " x " << c.height;
    }
}

// The intro's film page: a film texture, the still shown without a film, and the skip button.
struct IntroMovieFixture : ViewsFixture {
    // Names a film for two languages but writes no file; a test adds those it wants. The language
    // starts as es, so that a missing Spanish film leads to the English row.
    IntroMovieFixture() {
        auto& g = Globals::Instance();
        g.Set("sheet.dialects.en.intro_video", std::string("intro_en"));
        g.Set("sheet.dialects.es.intro_video", std::string("intro_es"));
        g.Set("persist.settings.language", std::string("es"));
        // Keeps just the lines that begin with "IntroMovie:"; rfind with position 0 is a test for
        // the prefix.
        logHandle = tavimo::engine::AddLogReceiver([this](tavimo::engine::LogType, const std::string& line) {
            if (line.rfind("IntroMovie:", 0) == 0) log.push_back(line);
        });
    }
    // The receiver captures this fixture and is registered outside it, so it must go before the
    // log vector and the tree are destroyed.
    ~IntroMovieFixture() override { tavimo::engine::RemoveLogReceiver(logHandle); }
    // Kept out of the constructor because the page picks its film while it is built, so a test
    // must write the files first. The click counter is added after the build's three frames; the
    // shortest film used here lasts 0.3 s and cannot have ended by then.
    void BuildPage() {
        page = &Build(R"({"name": "Movie", "components": [{"type": "Widget"},
            {"type": "IntroMovie", "film": "Film", "still": "Still", "skipButton": "Skip"}],
          "children": [{"name": "Film", "components": [{"type": "Texture"}]},
                       {"name": "Still", "components": [{"type": "Widget"}]},
                       {"name": "Skip", "components": [{"type": "Widget"}, {"type": "Button"}]}]})");
        page->FindChild("Skip")->GetComponent<tavimo::engine::ui::Button>()->OnClick().Add(
            [this] { ++skips; });
    }
    std::string Film() {
        auto player = page->FindChild("Film")->GetComponent<tavimo::engine::ui::Texture>()->Player();
        return player && player->Current() ? player->Current()->Name() : "";
    }
    bool Shown(const std::string& name) { return page->FindChild(name)->ActiveSelf(); }
    GameObject* page = nullptr;
    int skips = 0;
    int logHandle = 0;
    std::vector<std::string> log;
};

TEST_F(IntroMovieFixture, WithoutAnyFilmTheStillShowsAndTheLogSaysSoOnce) {
    BuildPage();
    EXPECT_FALSE(Shown("Film"));
    EXPECT_TRUE(Shown("Still"));
    // The change of language makes the page look again and find nothing again, yet the log must
    // still hold a single line.
    Globals::Instance().Set("persist.settings.language", std::string("en"));
    Frames(120);
    EXPECT_EQ(skips, 0) << "nothing ends, so nothing moves the intro on";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::HasSubstr("the still image and the intro text show instead"));
}

TEST_F(IntroMovieFixture, AFilmPlaysToItsEndAndThenClicksTheSkipButtonOnce) {
    tavimo::test::WriteFile(assets / "IntroVideos/intro_en.gif",
                            tavimo::test::SolidColourFilm({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 10));
    BuildPage();
    EXPECT_EQ(Film(), "IntroVideos/intro_en") << "no film for es: the en row's";
    EXPECT_TRUE(Shown("Film"));
    EXPECT_FALSE(Shown("Still"));
    EXPECT_EQ(skips, 0);
    // Three frames of 0.1 s make a film of 0.3 s, over within this half second. The second that
    // follows shows that the click is not repeated.
    Frames(30);
    EXPECT_EQ(skips, 1);
    Frames(60);
    EXPECT_EQ(skips, 1);

    tavimo::test::WriteFile(assets / "IntroVideos/intro_es.gif",
                            tavimo::test::SolidColourFilm({{4, 4, 4}, {5, 5, 5}}, 50));
    // There is no row for fr, so the choice falls on the en film again, which is already loaded.
    Globals::Instance().Set("persist.settings.language", std::string("fr"));
    EXPECT_EQ(Film(), "IntroVideos/intro_en") << "the same film stays loaded";
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    EXPECT_EQ(Film(), "IntroVideos/intro_es");
    // Two frames of 0.5 s make one second: after 30 frames the film is still running, after 40
    // more, at about 1.17 s, it has ended.
    Frames(30);
    EXPECT_EQ(skips, 1);
    Frames(40);
    EXPECT_EQ(skips, 2);

    // The film had ended, so switching the page off and on must rewind it: no click within the
    // first half second, then a third one.
    page->SetActive(false);
    page->SetActive(true);
    Frames(30);
    EXPECT_EQ(skips, 2) << "shown again, the film starts from its beginning";
    Frames(40);
    EXPECT_EQ(skips, 3);
    // Falling back from a missing film to the en row is not logged; a line appears when no film is
    // found at all.
    EXPECT_TRUE(log.empty());
}

// The screens' own arrangement of a root, a column and a watcher of the window's shape.
TEST_F(ViewsFixture, AnyWindowShowsThePhoneShapedScreensWhole) {
    Build(R"({"name": "Screens", "components": [{"type": "Widget"},
        {"type": "Anchor", "left": [0, 0], "right": [1, 0], "top": [0, 0], "bottom": [1, 0]},
        {"type": "OrientationResetUI", "portraitWidth": 1125, "landscapeHeight": 2000}],
      "children": [
        {"name": "Column", "components": [{"type": "Panel"}, {"type": "OrientationPanelSwitch", "MaxLandscapeAspect": 0.5625}]},
        {"name": "Watcher", "components": [{"type": "CameraOrientationSource"}]}]})");
    using tavimo::engine::ui::Rect;
    struct Case {
        int width, height;
        float rootWidth, rootHeight;
        Rect column;
    };
    const float wide = 1280 * 2000 / 720.0f;
    // Two limits shape the column. A window wider than 9:16 keeps a height of 2000 and centres
    // 1125 units: at 900 x 1000 the root is 1800 wide and (1800 - 1125) / 2 = 337.5. A taller one
    // keeps the width of 1125 and lets the column grow to 1:2: at 600 x 1400 the root is 2625
    // high, the column 2250, and (2625 - 2250) / 2 = 187.5.
    const Case cases[] = {
        {720, 1280, 1125, 2000, {0, 0, 1125, 2000}},                 // the phone it is made for
        {1280, 720, wide, 2000, {(wide - 1125) / 2, 0, 1125, 2000}}, // a wide desktop window
        {900, 1000, 1800, 2000, {337.5f, 0, 1125, 2000}},            // portrait, but squat
        {600, 1400, 1125, 2625, {0, 187.5f, 1125, 2250}},            // taller than 1:2
        {1080, 1920, 1125, 2000, {0, 0, 1125, 2000}},                // back to a phone
    };
    auto* column = tavimo::engine::ui::WidgetOf(*tree.Find("Column"));
    for (const Case& c : cases) {
        // One scene goes through all the sizes without being rebuilt, so a size must not leave
        // traces in the next.
        root->SetScreenSize(c.width, c.height);
        Frames(2);
        EXPECT_NEAR(root->Width(), c.rootWidth, 0.05) << c.width << "x" << c.height;
        EXPECT_NEAR(root->Height(), c.rootHeight, 0.05) << c.width << "x" << c.height;
        Rect box = column->WorldRect();
        EXPECT_NEAR(box.x, c.column.x, 0.05) << c.width << "x" << c.height;
        EXPECT_NEAR(box.y, c.column.y, 0.05) << c.width << "x" << c.height;
        EXPECT_NEAR(box.width, c.column.width, 0.05) << c.width << "x" << c.height;
        EXPECT_NEAR(box.height, c.column.height, 0.05) << c.width << "x" << c.height;
    }
}

TEST_F(ViewsFixture, AWidgetTakesTheAnchorsOfTheWindowsOrientation) {
    // An anchor is a share of the parent plus an offset. On the root of 1125 x 2000, portrait
    // gives left 100, right 1125 - 100 = 1025, top 50 and bottom 250, a box of 925 x 200.
    // Landscape gives left 562.5, right 1125, top 1000 - 100 = 900 and bottom 1100.
    GameObject& badge = Build(R"({"name": "Badge", "components": [{"type": "Sprite", "rect": [1, 2, 3, 4]},
        {"type": "OrientationWidgetSwitch",
         "portrait": {"left": [0, 100], "right": [1, -100], "top": [0, 50], "bottom": [0, 250]},
         "landscape": {"left": [0.5, 0], "right": [1, 0], "top": [0.5, -100], "bottom": [0.5, 100]}}]})");
    auto& g = Globals::Instance();
    auto* widget = tavimo::engine::ui::WidgetOf(badge);
    using tavimo::engine::ui::Rect;
    // Only the variable changes, not the window, so both sets of anchors are measured against the
    // same root.
    g.Set("runtime.system.orientation", 1);
    EXPECT_EQ(widget->LocalRect(), (Rect{100, 50, 925, 200}));
    g.Set("runtime.system.orientation", 3);
    EXPECT_EQ(widget->LocalRect(), (Rect{562.5f, 900, 562.5f, 200}));
    // An orientation without anchors of its own leaves the box as the last one made it, here
    // landscape.
    g.Set("runtime.system.orientation", 2); // upside down: neither set
    EXPECT_EQ(widget->LocalRect(), (Rect{562.5f, 900, 562.5f, 200}));
    g.Set("runtime.system.orientation", 1);
    EXPECT_EQ(widget->LocalRect(), (Rect{100, 50, 925, 200}));
}

TEST_F(ViewsFixture, ABusyIndicatorStepsWhileShownAndNeverCatchesUp) {
    GameObject& spinner = Build(R"({"name": "Spinner", "components": [{"type": "Sprite", "size": [100, 100]},
        {"type": "UIRotateSetDegrees", "rotateDegStep": [0, 0, -30], "rotSpeed": 0.1}]})");
    auto* widget = tavimo::engine::ui::WidgetOf(spinner);
    // Building ran less than one step's time.
    Frames(1, 0.1);
    // The step is written as -30 and Rotation() reads 30, so the sign is turned round between the
    // two.
    EXPECT_FLOAT_EQ(widget->Rotation(), 30); // clockwise on screen
    // Time beyond a step is not carried over: the build's 0.05 s plus 0.1 s left 0.05 s, and with
    // these 0.06 s a carried rest would already have caused a step.
    Frames(1, 0.06);
    EXPECT_FLOAT_EQ(widget->Rotation(), 30);
    // Now 0.12 s have passed since the last step, which is enough for one.
    Frames(1, 0.06);
    EXPECT_FLOAT_EQ(widget->Rotation(), 60);
    Frames(1, 1.0); // a long frame: one step, not ten
    EXPECT_FLOAT_EQ(widget->Rotation(), 90);
    // Nine more steps of 30 on top of 90 make 360, which is given as 0.
    Frames(9, 0.1);
    EXPECT_FLOAT_EQ(widget->Rotation(), 0); // twelve steps make a turn
    // Half a second while hidden must not turn the ring.
    spinner.SetActive(false);
    Frames(5, 0.1);
    EXPECT_FLOAT_EQ(widget->Rotation(), 0);
}

} // namespace
} // namespace MERAK::LQ::views
