/*
 * Runs the accent commands as typed shell lines and checks their effect on the accent statistics,
 * the dialect switches and the log. The commands are registered once for the suite. Each test gets
 * a sheet with a single accent and a log receiver that gathers lines into log_, where reports and
 * errors are looked up.
 */
#include "accents/commands/accent_commands.h"

#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/accent_data.h"
#include "accents/dialects.h"
#include "accents/voice_print.h"
#include "engine/log.h"
#include "model/globals.h"
#include "shells/shell.h"

namespace MERAK::LQ::test {
namespace {

using Common::Shells::CommandEntry;
using Common::Shells::Shell;

class AccentCommandsTest : public AccentFixture {
protected:
    static void SetUpTestSuite() {
        Shell::RegisterAll({CommandEntry::Of<Commands::GiveAccent>("give_accent"),
                            CommandEntry::Of<Commands::RemoveAccent>("remove_accent"),
                            CommandEntry::Of<Commands::ShowDialect>("show_dialect"),
                            CommandEntry::Of<Commands::GetCoverage>("get_coverage")});
    }
    void SetUp() override {
        AccentFixture::SetUp();
        LoadAccents("q_h\t0.4\t0.9\thouse|house_no_h\tqa_es\tH\n");
        InitCatalogue();
        receiver_ = tavimo::engine::AddLogReceiver(
            [this](tavimo::engine::LogType, const std::string& line) { log_ += line + "\n"; });
    }
    void TearDown() override {
        // The receiver's lambda captures this, so it has to be removed before the test object is
        // destroyed.
        tavimo::engine::RemoveLogReceiver(receiver_);
        AccentFixture::TearDown();
    }

    int receiver_ = 0;
    std::string log_;
};

TEST_F(AccentCommandsTest, GiveAndRemoveAccentDriveTheTrigger) {
    Shell::RunInNewShell("give_accent q_h");
    EXPECT_TRUE(AccentData::GetTriggered("q_h"));
    EXPECT_EQ(AccentData::GetCoverage("q_h"), 10);
    Shell::RunInNewShell("remove_accent q_h");
    EXPECT_FALSE(AccentData::GetTriggered("q_h"));
    // Removing the accent clears the trigger but leaves the coverage of 10 that giving it had set.
    EXPECT_EQ(AccentData::GetCoverage("q_h"), 10);

    Shell::RunInNewShell("give_accent no_such_accent");
    EXPECT_NE(log_.find("give_accent: there is no accent no_such_accent"), std::string::npos) << log_;
    // An unknown id is reported in the log and must not create a record as a side effect.
    EXPECT_FALSE(AccentData::Exists("no_such_accent"));
}

TEST_F(AccentCommandsTest, ShowDialectNeedsBothArguments) {
    Shell::RunInNewShell("show_dialect qa_es true");
    EXPECT_TRUE(Dialects::GetActive("qa_es"));
    Shell::RunInNewShell("show_dialect qa_es");
    // The command does not run without its second argument, so the switch keeps the value from the
    // complete command before it.
    EXPECT_TRUE(Dialects::GetActive("qa_es"));
    EXPECT_NE(log_.find("SHELL ARGPARSE ERROR: running command: show_dialect"), std::string::npos) << log_;
    Shell::RunInNewShell("show_dialect qa_es false");
    EXPECT_FALSE(Dialects::GetActive("qa_es"));
}

TEST_F(AccentCommandsTest, GetCoverageLogsThePhonemesOfTheLessons) {
    // The only lesson text is "Hi", whose pronunciation gives the two phonemes h and aɪ expected
    // in the log.
    LoadLessons("c1\tHi\n");
    VoicePrint::Load();
    Shell::RunInNewShell("get_coverage");
    EXPECT_NE(log_.find("phonemes:\nh,aɪ"), std::string::npos) << log_;
}

} // namespace
} // namespace MERAK::LQ::test
