/*
 * Checks the lesson result views by building each one from scene JSON under a UI root, setting the
 * globals it is bound to and reading back which children, sizes or label text it shows. Globals
 * and hooks are shared by the whole process, so the fixture clears the prompt values before each
 * test, and the recording test takes its hooks out again. Time comes from a manual clock that
 * moves only when a test runs a frame. Show and hide checks follow a global change directly, while
 * the animation and the phoneme strip are read after frames have run.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/hooks.h"
#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_root.h"
#include "model/float_array.h"
#include "model/globals.h"
#include "model/tsv.h"
#include "support/test_folders.h"
#include "views/phonemes_view.h"
#include "views/recording_button.h"
#include "views/view_components.h"
#include "voice/audio_clip_container.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;
using Json = nlohmann::json;

// Small views bound to "runtime.lesson.prompt" under a root, built from scene JSON.
class ResultViewsTest : public ::testing::Test {
protected:
    // Globals outlive a test, so every prompt value and both playing flags are reset here, before
    // any view is built. Otherwise a recording or result left by one test could already show a
    // child in the next.
    void SetUp() override {
        RegisterViewComponents();
        tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
        root_ = tree_.CreateObject("ui").AddComponent<tavimo::engine::ui::UiRoot>();
        root_->SetScreenSize(1125, 2000);
        for (const char* key : {"text", "id", "results.recognizer", "results.recorded_audio",
                                "results.ratings", "results.phoneme_scores", "phonemes"}) {
            Globals::Instance().Set(std::string("runtime.lesson.prompt.") + key, Common::Model::Value());
        }
        Globals::Instance().Set("runtime.audio.playing", false);
        Globals::Instance().Set("runtime.audio.recording_playing", false);
    }

    // Builds one object with the given components and bare children that have only a name, which
    // the views refer to in their JSON. The data provider is appended last and maps "data" and
    // "results" to the prompt globals. One frame runs before the object is returned, so
    // expectations see it after its first update.
    GameObject& Build(Json components, std::vector<std::string> children = {}) {
        components.push_back(
            {{"type", "UIDataProviderParent"},
             {"map", {{"data", "runtime.lesson.prompt"}, {"results", "runtime.lesson.prompt.results"}}}});
        Json node = {{"name", "View"}, {"components", components}, {"children", Json::array()}};
        for (const std::string& child : children)
            node["children"].push_back({{"name", child}});
        GameObject& object = tavimo::engine::SceneBuilder().Build(*root_->Object(), node, "test");
        Frame();
        return object;
    }
    // The clock moves before the loop runs, so components see the new time within the same frame.
    void Frame() {
        clock_.Advance(1.0 / 60);
        loop_.RunFrame();
    }
    // Looks only at direct children and their own active flag. Names come back in child order, so
    // ElementsAre checks that exactly these children are on and no others.
    static std::vector<std::string> Shown(GameObject& view) {
        std::vector<std::string> shown;
        for (GameObject* child : view.Children()) {
            if (child->ActiveSelf()) shown.push_back(child->Name());
        }
        return shown;
    }

    // The loop holds on to the tree and the clock, so both must be declared before it: members are
    // built in this order and destroyed in reverse.
    tavimo::engine::ObjectTree tree_;
    tavimo::engine::ManualClock clock_;
    tavimo::engine::FrameLoop loop_{tree_, clock_};
    std::shared_ptr<tavimo::engine::ui::UiRoot> root_;
};

TEST_F(ResultViewsTest, FeedbackShowsPassFailOrNotRecognised) {
    GameObject& view =
        Build({{{"type", "FeebackView"}, {"pass", "Pass"}, {"fail", "Fail"}, {"unrecognized", "Unknown"}}},
              {"Pass", "Fail", "Unknown"});
    EXPECT_THAT(Shown(view), ::testing::IsEmpty());

    auto unrecognized = std::make_shared<RecordingResult>();
    unrecognized->ready = true;
    unrecognized->unrecognized = true;
    // No frame runs between the Set and the check, so the view has to react to the change itself.
    Globals::Instance().Set("runtime.lesson.prompt.results.recognizer", unrecognized);
    EXPECT_THAT(Shown(view), ::testing::ElementsAre("Unknown"));

    auto judged = std::make_shared<RecordingResult>();
    judged->ready = true;
    Globals::Instance().Set("runtime.lesson.prompt.results.recognizer", judged);
    // The expected child is taken from Pass() on the same result, so this checks that the view
    // agrees with the result, not which verdict a default result gets.
    EXPECT_THAT(Shown(view), ::testing::ElementsAre(judged->Pass() ? "Pass" : "Fail"));
}

TEST_F(ResultViewsTest, PlayAndStopFollowTheRecordingAndTheModelAudio) {
    GameObject& playback =
        Build({{{"type", "PlaybackActiveView"}, {"Play", "Play"}, {"Stop", "Stop"}}}, {"Play", "Stop"});
    EXPECT_THAT(Shown(playback), ::testing::IsEmpty());
    auto recording = std::make_shared<AudioClipContainer>();
    recording->clip = std::make_shared<tavimo::engine::audio::AudioClip>("replay", 1600, 1, 16000);
    Globals::Instance().Set("runtime.lesson.prompt.results.recorded_audio", recording);
    EXPECT_THAT(Shown(playback), ::testing::ElementsAre("Play"));
    Globals::Instance().Set("runtime.audio.recording_playing", true);
    EXPECT_THAT(Shown(playback), ::testing::ElementsAre("Stop"));

    GameObject& replay =
        Build({{{"type", "ReplayActiveView"}, {"Play", "Play"}, {"Stop", "Stop"}}}, {"Play", "Stop"});
    EXPECT_THAT(Shown(replay), ::testing::IsEmpty());
    // The first line names the columns, the second gives their types and the third is the only
    // row. The replay view shows Play once the prompt id matches that row.
    Common::Model::TSV::LoadTSV("sheet.lessons", "id\ttext\nstring\tstring\nhello_1\thello\n");
    Globals::Instance().Set("runtime.lesson.prompt.id", "hello_1");
    EXPECT_THAT(Shown(replay), ::testing::ElementsAre("Play"));
    Globals::Instance().Set("runtime.audio.playing", true);
    EXPECT_THAT(Shown(replay), ::testing::ElementsAre("Stop"));
    // The playing flag is still true here, so an id with no row hides Stop as well as Play.
    Globals::Instance().Set("runtime.lesson.prompt.id", "no_such_prompt");
    EXPECT_THAT(Shown(replay), ::testing::IsEmpty());
}

TEST_F(ResultViewsTest, HoldingTheRecordButtonRecordsUntilItIsReleasedAnywhere) {
    std::vector<std::string> steps;
    // The hooks are static while the lambdas refer to the local list, so both must be removed
    // before the test returns. The checks in between are EXPECT, which never leave early.
    Hooks::Lesson::StartRecording.Install([&] { steps.push_back("start"); });
    Hooks::Lesson::StopRecording.Install([&] { steps.push_back("stop"); });
    GameObject& view = Build(
        {{{"type", "Sprite"}, {"size", {200, 200}}}, {{"type", "Button"}}, {{"type", "RecordingButton"}}});
    root_->PointerDown({50, 50});
    Frame();
    // A second frame with the finger still down shows that holding does not start recording again.
    Frame();
    EXPECT_THAT(steps, ::testing::ElementsAre("start"));
    // The finger slides off and lifts elsewhere: the pointer going up releases the button.
    root_->PointerUp({900, 1500});
    Frame();
    EXPECT_THAT(steps, ::testing::ElementsAre("start", "stop"));
    Hooks::Lesson::StartRecording.Install(nullptr);
    Hooks::Lesson::StopRecording.Install(nullptr);
}

TEST_F(ResultViewsTest, TheRecordIndicatorPulsesBetweenItsSizeAndTwiceIt) {
    struct Case {
        int side;
        float p;
        int size;
    };
    // The sizes fit side * (1 + (1 - cos p) / 2): 100 at phase 0, 150 at a quarter turn, 200 at a
    // half turn. An odd side comes out even, so 101 gives 100.
    const Case cases[] = {{100, 0, 100},
                          {100, 3.14159265f, 200},
                          {100, 1.5707964f, 150},
                          {101, 0, 100},
                          {60, 3.14159265f, 120}};
    for (const Case& c : cases)
        EXPECT_EQ(RecordingAnimation::PulsedSide(c.side, c.p, 1.0f), c.size) << c.side << " " << c.p;
    // Speed multiplies the phase: a quarter turn at speed 2 is a half turn, hence the full 200.
    EXPECT_EQ(RecordingAnimation::PulsedSide(100, 1.5707964f, 2.0f), 200);

    GameObject& view =
        Build({{{"type", "Sprite"}, {"size", {100, 80}}}, {{"type", "RecordingAnimation"}, {"speed", 2}}});
    auto* widget = tavimo::engine::ui::WidgetOf(view);
    // Thirty frames are half a second of clock time, enough to leave the starting width. Only the
    // range is checked, since the exact width depends on the phase reached.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_GT(widget->Width(), 100);
    EXPECT_LE(widget->Width(), 200);
    // Switching the object off in mid-pulse must restore both original sides, not just the width.
    view.SetActive(false);
    EXPECT_EQ(widget->Width(), 100);
    EXPECT_EQ(widget->Height(), 80);
}

TEST_F(ResultViewsTest, ThePhonemeStripShowsTheFocusedWordInIpaColouredByScore) {
    GameObject& view = Build({{{"type", "Label"}, {"size", {1000, 200}}}, {{"type", "Phonemes"}}});
    auto strip = view.GetComponent<Phonemes>();
    Globals::Instance().Set("runtime.lesson.prompt.text", "Hello there");
    Frame();
    // Without focused phonemes: the first word's pronunciation.
    EXPECT_THAT(strip->Tokens(), ::testing::ElementsAre("HH", "AH", "L", "OW"));
    // Focused phonemes take the place of the word's pronunciation. The two scores pair with the
    // two phonemes by position.
    Globals::Instance().Set("runtime.lesson.prompt.phonemes", Common::Model::TextList{"TH", "IY1"});
    Globals::Instance().Set("runtime.lesson.prompt.results.phoneme_scores",
                            std::make_shared<Common::Model::FloatArray>(std::vector<float>{0.25f, 1.0f}));
    Frame();
    EXPECT_THAT(strip->Tokens(), ::testing::ElementsAre("TH", "IY1"));
    // A quarter of the way from red to green is 0.75, 0.25, 0: BF4000.
    EXPECT_EQ(view.GetComponent<tavimo::engine::ui::Label>()->Text(),
              "[url=-1][/url][url=0][BF4000]\\\xCE\xB8\\[-][/url][034F73] "
              "[-][url=1][00FF00]\\i\\[-][/url][034F73][-]");
}

} // namespace
} // namespace MERAK::LQ::views
