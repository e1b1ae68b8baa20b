/*
 * Feeds command lines to the shell as if typed and checks what the controller leaves behind: the
 * screen, overlay and flags held in Globals, the hooks it calls, and the log. Most tests run a
 * line and then read the result straight back, so a command's effects must be in place when Run
 * returns. Globals, the hooks and the command registry are shared by the whole process, so values
 * carry over from one test to the next. Tests that install a hook therefore put nullptr back at
 * the end, and later tests count on finding it empty.
 */
#include "app/controller.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/command_list.h"
#include "app/events.h"
#include "app/hooks.h"
#include "engine/log.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/simple_data_provider.h"
#include "model/vars.h"
#include "shells/shell.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using Common::Shells::Shell;
using Screens = States::Screens;
using Overlay = States::Overlay;
using ::testing::HasSubstr;

// Runs command lines through the registered catalogue and records what they log.
class ControllerTest : public ::testing::Test {
protected:
    // The static flag registers the catalogue once per process, because the registry outlives the
    // fixture while SetUp runs again for each test. The Exception threshold keeps ordinary lines
    // off stderr; the receiver still gets them, which the tests that read Log() depend on.
    void SetUp() override {
        static bool registered = false;
        if (!registered) Shell::RegisterAll(Commands::CommandList());
        registered = true;
        tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Exception);
        // The lambda captures this, so the handle is kept to unregister it before the fixture is
        // destroyed.
        receiver_ = tavimo::engine::AddLogReceiver(
            [this](tavimo::engine::LogType, const std::string& line) { log_.push_back(line); });
    }
    // Without this, a line logged after the test would be pushed into the log_ of a fixture that
    // no longer exists.
    void TearDown() override { tavimo::engine::RemoveLogReceiver(receiver_); }

    // Starts a new shell for each line, so whatever passes from one command to the next goes
    // through shared state such as Globals.
    void Run(const std::string& line) { Shell::RunInNewShell(line); }
    // The screen is set as an enum member but read here as text: after Set(Vars::SCREEN,
    // Screens::STATS) this returns "STATS".
    static std::string Screen() { return Globals::Instance().Get<std::string>(Vars::SCREEN); }
    static std::string OverlayShown() { return Globals::Instance().Get<std::string>(Vars::OVERLAY); }
    // Ends each line with a newline, so a search for a one-line message cannot match text pieced
    // together from two neighbouring log lines.
    std::string Log() const {
        std::string all;
        for (const std::string& line : log_)
            all += line + "\n";
        return all;
    }

    // Starts empty in each test, because GoogleTest builds a new fixture object for every TEST_F.
    std::vector<std::string> log_;
    int receiver_ = 0;
};

// The rows run in order with no reset between them, so each starts on the screen the row before
// left. That gives the ADAPTIVE rows their meaning: close_stats has to leave STATS, and hide_tip
// has to leave TEACH. show_tip appears twice so that both ways out of teaching, exit_teach and
// hide_tip, start from there. When adding a row that expects ADAPTIVE, put it after one that ends
// elsewhere.
TEST_F(ControllerTest, CommandsMoveBetweenScreens) {
    struct Case {
        const char* line;
        Screens screen;
    };
    const Case cases[] = {
        {"open_stats", Screens::STATS},
        {"close_stats", Screens::ADAPTIVE},
        {"open_industry", Screens::CATEGORIES},
        {"close_industry", Screens::ADAPTIVE},
        {"go_to_account_page", Screens::ACCOUNT},
        {"close_account_page", Screens::ADAPTIVE},
        {"custom_input", Screens::CUSTOM_ENTRY},
        {"assessment", Screens::ELICITED_IMITATION},
        {"show_tip th_for_t", Screens::TEACH},
        {"exit_teach", Screens::ADAPTIVE},
        {"show_tip th_for_t", Screens::TEACH},
        {"hide_tip", Screens::ADAPTIVE},
        {"open_language_menu", Screens::LANGUAGE_SELECT},
        {"welcome_accept", Screens::ADAPTIVE},
        {"open_stats extra words are ignored", Screens::STATS},
        {"adaptive", Screens::ADAPTIVE},
    };
    for (const Case& c : cases) {
        Run(c.line);
        // Turns the expected member into its text, since Screen() returns text; the command line
        // is appended so a failure names its row.
        EXPECT_EQ(Screen(), DescribeEnum(c.screen).TextOf(static_cast<int>(c.screen))) << c.line;
    }
}

// Checks overlays first, then the flags that commands write. close_level_up is run while the
// translation overlay is up and must still end at NONE, so it clears the overlay whichever one is
// showing.
TEST_F(ControllerTest, OverlaysAndPanelFlags) {
    Run("open_translation");
    EXPECT_EQ(OverlayShown(), "TRANSLATION");
    Run("close_translation");
    EXPECT_EQ(OverlayShown(), "NONE");
    Run("open_translation");
    Run("close_level_up");
    EXPECT_EQ(OverlayShown(), "NONE");

    struct Case {
        const char* line;
        const char* key;
        // The flag's value once the command has run; the loop plants the opposite beforehand.
        bool value;
    };
    // The spellings true, True and TRUE are mixed on purpose: boolean arguments have to accept all
    // three. Rows without an argument, such as disable_qa, write a fixed value.
    const Case cases[] = {
        {"show_settings true", "runtime.show_settings", true},
        {"go_to_account_page", "runtime.show_settings", false},
        {"show_tasks True", "runtime.show_tasks", true},
        {"show_qa true", "runtime.show_qa", true},
        {"enable_markers true", "persist.settings.markers", true},
        {"disable_autoplay true", "persist.settings.disable_autoplay", true},
        {"disable_live_backgrounds TRUE", "persist.settings.disable_live_backgrounds", true},
        {"show_accented_prompt true", "persist.settings.qa.show_accented_prompt", true},
        {"disable_qa", "env.qa", false},
        {"hide_sign_in", "runtime.sign_in", false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value means a row cannot pass on something left over. For
        // go_to_account_page, show_settings is first set to true, and only the command can bring
        // it to the expected false.
        Globals::Instance().Set(c.key, !c.value);
        Run(c.line);
        EXPECT_EQ(Globals::Instance().Get<bool>(c.key), c.value) << c.line;
    }
    // The abort is called directly rather than through a command. The flag is raised first so that
    // the false below can only come from the call.
    Globals::Instance().Set(Vars::SHOW_TASKS, true);
    Controller::OnLessonAbort();
    EXPECT_FALSE(Globals::Instance().Get<bool>(Vars::SHOW_TASKS));
    EXPECT_EQ(Screen(), "ADAPTIVE");
}

// Start reads the completion flag each time it is called, so calling it twice in one process
// covers both branches: false leads to INTRO, true to WELCOME.
TEST_F(ControllerTest, StartShowsTheIntroUntilItWasCompleted) {
    Globals::Instance().Set("persist.intro.complete", false);
    Controller::Start();
    EXPECT_EQ(Screen(), "INTRO");
    Globals::Instance().Set("persist.intro.complete", true);
    Controller::Start();
    EXPECT_EQ(Screen(), "WELCOME");
}

// The order is proved by having the hook note which screen is showing when it is called. The first
// run notes LANGUAGE_SELECT, so the language is set before the screen moves to INTRO. The second
// run notes INTRO, which is where the first one ended, and only then moves to ACCOUNT.
TEST_F(ControllerTest, SelectLanguageSetsTheLanguageFirstThenReturnsToIntroOrAccount) {
    std::vector<std::string> steps;
    // The lambda refers to the local steps, so the hook has to be emptied before this test
    // returns.
    Hooks::Localization::SetLanguage.Install(
        [&](const std::string& code) { steps.push_back("language " + code + " on " + Screen()); });
    Globals::Instance().Set(Vars::SCREEN, Screens::LANGUAGE_SELECT);
    Globals::Instance().Set("persist.intro.complete", false);
    Run("select_language es");
    EXPECT_EQ(Screen(), "INTRO");

    Globals::Instance().Set("persist.intro.complete", true);
    // Opened beforehand so that the check below shows select_language closing the settings on its
    // way to the account page.
    Globals::Instance().Set(Vars::SHOW_SETTINGS, true);
    Run("select_language ar");
    EXPECT_EQ(Screen(), "ACCOUNT");
    EXPECT_FALSE(Globals::Instance().Get<bool>(Vars::SHOW_SETTINGS));
    EXPECT_THAT(steps, ::testing::ElementsAre("language es on LANGUAGE_SELECT", "language ar on INTRO"));
    Hooks::Localization::SetLanguage.Install(nullptr);
}

// With no word, show_tip falls back to the value in Vars::Adaptive::TIP, here h_dropping; a given
// word wins over it, so the second run teaches r_rolling although the variable is unchanged. Both
// entries end in "on TEACH", which shows that the screen changes before the teaching hook is
// called.
TEST_F(ControllerTest, ShowTipWithoutAWordTeachesTheAdaptiveTip) {
    std::vector<std::string> taught;
    Hooks::TeachLesson::Teach.Install(
        [&](const std::string& id) { taught.push_back(id + " on " + Screen()); });
    Globals::Instance().Set(Vars::Adaptive::TIP, "h_dropping");
    Run("show_tip");
    Run("show_tip r_rolling");
    EXPECT_THAT(taught, ::testing::ElementsAre("h_dropping on TEACH", "r_rolling on TEACH"));
    Hooks::TeachLesson::Teach.Install(nullptr);
}

// The Resume hook notes the screen at the moment it is called, so the test covers both how often
// practice resumes and whether the adaptive screen is already up by then.
TEST_F(ControllerTest, WaysBackResumeAdaptivePracticeAfterTheScreenChanges) {
    std::vector<std::string> resumed;
    Hooks::Adaptive::Resume.Install([&] { resumed.push_back(Screen()); });
    for (const char* line : {"close_industry", "close_account_page", "exit_teach", "hide_tip"}) {
        // Moves away from ADAPTIVE before each command. If a command resumed practice before
        // changing the screen, STATS would be noted and the last loop would fail.
        Globals::Instance().Set(Vars::SCREEN, Screens::STATS);
        Run(line);
    }
    // Neither closing the statistics nor the continue event resumes it.
    Run("close_stats");
    Common::Model::Dispatcher::Instance().Dispatch(Events::CONTINUE_PROMPT);
    EXPECT_EQ(Screen(), "ADAPTIVE");
    // One entry for each of the four commands in the loop; a resume from close_stats or from the
    // event would make it five.
    EXPECT_EQ(resumed.size(), 4u);
    for (const std::string& screen : resumed)
        EXPECT_EQ(screen, "ADAPTIVE");
    Hooks::Adaptive::Resume.Install(nullptr);
}

// Runs with the hooks empty. A command that needs one has to log the missing step by name and
// carry on: close_account_page still reaches ADAPTIVE although Resume cannot run. This depends on
// the other tests having put nullptr back into the hooks they installed.
TEST_F(ControllerTest, StepsNotBuiltYetAreLoggedNeverSkippedSilently) {
    Run("close_account_page");
    EXPECT_EQ(Screen(), "ADAPTIVE");
    EXPECT_THAT(Log(), HasSubstr("Controller: AdaptiveController.Resume is not available yet"));

    struct Case {
        const char* line;
        const char* message;
    };
    // The messages begin with the command's own name, whereas the Resume message above begins with
    // "Controller", because several commands share that step.
    const Case cases[] = {
        {"adaptive_complete", "adaptive_complete: AdaptiveController.PromptComplete is not available yet"},
        {"prompt_abort", "prompt_abort: LessonState.PromptAbort is not available yet"},
        {"intro_start_recording", "intro_start_recording: IntroState.StartRecording is not available yet"},
        {"replay_teach", "replay_teach: TeachController.CurrentProvider is not available yet"},
    };
    for (const Case& c : cases) {
        // Emptied for each row so that a command is judged only on what it logged itself.
        log_.clear();
        Run(c.line);
        EXPECT_THAT(Log(), HasSubstr(c.message)) << c.line;
    }
}

// Follows the prompt's id through two hooks: CurrentProvider returns a provider rooted at
// runtime.teach.prompt, the command reads data.id below that root, and Play receives airport_0001.
TEST_F(ControllerTest, ReplayPlaysTheCurrentPromptsAudio) {
    std::vector<std::string> played;
    Globals::Instance().Set("runtime.teach.prompt.data.id", "airport_0001");
    Hooks::TeachLesson::CurrentProvider.Install(
        [] { return std::make_shared<Common::Model::SimpleDataProvider>("runtime.teach.prompt"); });
    Hooks::Lesson::Play.Install([&](const std::string& id) { played.push_back(id); });
    Run("replay_teach");
    EXPECT_THAT(played, ::testing::ElementsAre("airport_0001"));

    Hooks::TeachLesson::CurrentProvider.Install(nullptr);
    Hooks::Lesson::Play.Install(nullptr);
}

// One command has five effects here: the demo phrase is copied from the sheet settings into the
// custom prompt, the lesson is set to that prompt's key, the screen changes, the current provider
// becomes the previous one, and the typing field is told to clear by a RESET value on RAW_INPUT.
TEST_F(ControllerTest, CustomPracticeShowsTheDemoPhraseAndClearsTheTypingField) {
    Globals::Instance().Set("sheet.configs.custom_input_demo", "I would like a cup of coffee, please.");
    auto current = std::make_shared<Common::Model::SimpleDataProvider>("runtime.lesson.prompt");
    // Placed in CURRENT so the test can check that this same provider turns up in PREV.
    Globals::Instance().Set(Vars::Pronunciation::CURRENT, current);
    std::vector<std::string> lessons;
    Hooks::Lesson::SetLesson.Install([&](const std::string& key) { lessons.push_back(key); });
    int resets = 0;
    Common::Model::Dispatcher::Instance().AddListener(
        Vars::Custom::RAW_INPUT,
        Globals::OnChange(Common::Model::ListenerOwner::Plain(&resets), Common::Model::ListenerKey(&resets),
                          [&](const Common::Model::Value& v) {
                              if (Common::Model::Convert<Events::Input>(v) == Events::Input::RESET) ++resets;
                          }));
    Run("show_custom_demo_phrase");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.custom.prompt.text"),
              "I would like a cup of coffee, please.");
    EXPECT_THAT(lessons, ::testing::ElementsAre("runtime.custom.prompt"));
    EXPECT_EQ(Screen(), "CUSTOM_PRACTICE");
    EXPECT_EQ(Globals::Instance().Get(Vars::Pronunciation::PREV), Common::Model::Value(current));
    EXPECT_EQ(resets, 1);
    Hooks::Lesson::SetLesson.Install(nullptr);
}

// The sort order can be given by member name or by number. The page is free text and is stored
// just as typed.
TEST_F(ControllerTest, QACommandsSetTheirPagesAndOrders) {
    Run("sort_Accents PROGRESS");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.qa.accents.sort_order"), "PROGRESS");
    // The number selects a member and the stored value reads back as its name, so 2 gives NEXT.
    Run("sort_Accents 2");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.qa.accents.sort_order"), "NEXT");
    // The order is still NEXT from the line before. Had lower case matched a member, it would now
    // read PROGRESS.
    Run("sort_Accents progress"); // member names keep their letter case
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.qa.accents.sort_order"), "NEXT");
    Run("change_qa_page dialects");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.qa.page"), "dialects");
}

// Covers a missing argument and one that cannot be read as a boolean. Either is logged together
// with the command's name, and the command body does not run.
TEST_F(ControllerTest, ArgumentErrorsChangeNothing) {
    // A screen that select_language does not lead to, since it ends on INTRO or ACCOUNT; staying
    // on STATS shows that it did nothing.
    Globals::Instance().Set(Vars::SCREEN, Screens::STATS);
    Run("select_language");
    Run("show_settings maybe");
    EXPECT_EQ(Screen(), "STATS");
    EXPECT_THAT(Log(), HasSubstr("SHELL ARGPARSE ERROR: running command: select_language"));
    EXPECT_THAT(Log(), HasSubstr("SHELL ARGPARSE ERROR: running command: show_settings"));
}

// Guards the names that callers type: dropping or renaming a command in the catalogue fails here.
// Extra commands pass, so a new one is covered only once its name is added to the list.
TEST_F(ControllerTest, EveryCommandOfTheScreensIsRegistered) {
    const std::vector<std::string> registered = Shell::GetCommands();
    for (const char* name : {"adaptive",
                             "adaptive_complete",
                             "adaptive_accept_teach",
                             "teach_complete",
                             "exit_teach",
                             "hide_tip",
                             "show_tip",
                             "replay_teach",
                             "replay_prompt",
                             "prompt_complete",
                             "prompt_abort",
                             "word_complete",
                             "word_abort",
                             "stop_prompt",
                             "stop_playback",
                             "playback_recording",
                             "demo_custom_input",
                             "show_custom_demo_phrase",
                             "custom_input",
                             "custom_prompt",
                             "custom_input_abort",
                             "assessment",
                             "ei_start_recording",
                             "ei_stop_recording",
                             "ei_accept",
                             "ei_quit",
                             "intro_accept",
                             "intro_start_recording",
                             "intro_stop_recording",
                             "skip_intro",
                             "welcome_accept",
                             "open_stats",
                             "close_stats",
                             "seen_stats_progress",
                             "seen_stats_tips",
                             "seen_stats_voice_print",
                             "open_translation",
                             "close_translation",
                             "close_level_up",
                             "select_language",
                             "open_language_menu",
                             "open_industry",
                             "close_industry",
                             "show_tasks",
                             "show_reset_confirm",
                             "show_settings",
                             "enable_markers",
                             "disable_autoplay",
                             "disable_live_backgrounds",
                             "go_to_account_page",
                             "close_account_page",
                             "show_sign_in",
                             "hide_sign_in",
                             "sign_in",
                             "sign_out",
                             "create_account",
                             "manage_account",
                             "forgot_password",
                             "show_privacy_policy",
                             "show_tos",
                             "reset",
                             "report_content",
                             "show_qa",
                             "disable_qa",
                             "try_qa_unlock",
                             "hide_qa_unlock",
                             "sort_Accents",
                             "change_qa_page",
                             "show_accented_prompt",
                             "find_accent_stats",
                             "abort_accent_stats",
                             "refind_accent_stats",
                             "test_accent_algorithm",
                             "rate_first_phonemes",
                             "rate_word_positions",
                             "export_word_list",
                             "verify_accents",
                             "find_lessons",
                             "verify_recordings",
                             "verify_lessons",
                             "start_translation_capture",
                             "stop_translation_capture"}) {
        // An EXPECT rather than an ASSERT, so one run reports every missing name.
        EXPECT_THAT(registered, ::testing::Contains(std::string(name)));
    }
}

} // namespace
} // namespace MERAK::LQ
