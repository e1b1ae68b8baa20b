// The guided tour of the statistics screen, on the shipped scenes, as the learner's commands drive it:
// it starts at the first opening, scrolls the page to each stop and ends for good when it is done or
// the screen is closed.
#include <stdexcept>
#include <string>

#include "engine/game_object.h"
#include "engine/object_tree.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/transform_x.h"
#include "engine/ui/ui_root.h"
#include "lesson_fixture.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "shells/shell.h"
#include "views/app_screens.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Vars;
using tavimo::engine::GameObject;
using tavimo::engine::ui::ScrollView;

// The stops of the shipped statistics page, in layout units from its top.
constexpr float kVoicePrint = 340;
constexpr float kTips = 830;

class StatsTourTest : public LessonFixture {
protected:
    void SetUp() override {
        LessonFixture::SetUp();
        root_ = &MERAK::LQ::views::BuildAppScreens(tavimo::engine::ObjectTree::Instance(), 720, 1280);
        Tick(0.02);
    }

    void Run(const std::string& line) {
        Common::Shells::Shell::RunInNewShell(line);
        Tick(0.02);
    }
    // Moves the clock on in frames of 50 ms.
    void Wait(double seconds) {
        for (double waited = 0; waited < seconds - 1e-9; waited += 0.05)
            Tick(0.05);
    }
    GameObject& Find(const std::string& path) {
        GameObject* screens = tavimo::engine::TransformX::FindChildRecursively(*root_->Object(), "Screen");
        GameObject* found = screens == nullptr ? nullptr : screens->FindChild(path);
        if (found == nullptr) throw std::runtime_error("no " + path);
        return *found;
    }
    float Offset() { return Find("STATS/Page").GetComponent<ScrollView>()->Offset(); }
    static std::string Stop() { return Get<std::string>(Vars::Tutorial::STATS_STATE); }
    // The tour's card now on screen, or "" when none is.
    std::string CardShown() {
        for (const char* card : {"PROGRESS", "VOICE_PRINT", "TIPS"})
            if (Find(std::string("STATS/Tour/") + card).ActiveInHierarchy()) return card;
        return "";
    }
    static bool Ended() {
        return Get<bool>(std::string(Common::Model::TutorialPersisted::SHOWN_STATS_TUTORIAL));
    }

    tavimo::engine::ui::UiRoot* root_ = nullptr;
};

TEST_F(StatsTourTest, TheFirstOpeningScrollsFromStopToStopAsTheLearnerConfirmsEach) {
    Run("open_stats");
    EXPECT_EQ(Stop(), "PROGRESS");
    EXPECT_EQ(CardShown(), "PROGRESS");
    EXPECT_EQ(Offset(), 0);

    Run("seen_stats_progress");
    EXPECT_EQ(Stop(), "TWEEN_TO_VOICE_PRINT");
    EXPECT_EQ(CardShown(), "");
    // Two of the way per second, in a straight line: 0.44 of the way after the command's frame
    // and 0.2 seconds more.
    Wait(0.2);
    EXPECT_NEAR(Offset(), kVoicePrint * 0.44f, 0.5);
    EXPECT_EQ(Stop(), "TWEEN_TO_VOICE_PRINT");
    Wait(0.3);
    EXPECT_EQ(Offset(), kVoicePrint);
    EXPECT_EQ(Stop(), "VOICE_PRINT");
    EXPECT_EQ(CardShown(), "VOICE_PRINT");

    Run("seen_stats_voice_print");
    EXPECT_EQ(Stop(), "TWEEN_TO_TIPS");
    Wait(0.2);
    EXPECT_NEAR(Offset(), kVoicePrint + (kTips - kVoicePrint) * 0.44f, 0.5);
    Wait(0.3);
    EXPECT_EQ(Offset(), kTips);
    EXPECT_EQ(Stop(), "TIPS");
    EXPECT_EQ(CardShown(), "TIPS");
    EXPECT_FALSE(Ended());

    Run("seen_stats_tips");
    EXPECT_EQ(Stop(), "NONE");
    EXPECT_EQ(CardShown(), "");
    EXPECT_TRUE(Ended());

    // Done once, never again.
    Run("close_stats");
    Run("open_stats");
    EXPECT_EQ(Stop(), "NONE");
    EXPECT_EQ(CardShown(), "");
}

TEST_F(StatsTourTest, ClosingTheScreenMidwayEndsTheTourForGood) {
    Run("open_stats");
    Run("seen_stats_progress");
    Wait(0.1);
    const float left = Offset();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, kVoicePrint);

    Run("close_stats");
    EXPECT_EQ(Stop(), "NONE");
    EXPECT_TRUE(Ended());
    // The page opened again stays where it was left instead of finishing the scroll, and no stop
    // follows.
    Run("open_stats");
    Wait(1);
    EXPECT_EQ(Stop(), "NONE");
    EXPECT_EQ(CardShown(), "");
    EXPECT_EQ(Offset(), left);
}

} // namespace
} // namespace MERAK::LQ::test
