#include "accents/learner_statistics.h"

#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/accent_data.h"
#include "accents/accents.h"
#include "accents/voice_print.h"
#include "accents/voice_print_picture.h"
#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/object_tree.h"

namespace MERAK::LQ::test {
namespace {

class LearnerStatisticsTest : public AccentFixture {
protected:
    void SetUp() override {
        AccentFixture::SetUp();
        LoadAccents(
            "st_h\t0.4\t0.9\thouse|house_no_h\tes\tSay the H\nst_v\t0.4\t0.9\tvery|very_v_b\tes\tTell V\n");
        LoadRatedPhonemes("h,v");
        InitCatalogue();
        VoicePrint::Load();
        VoicePrint::Init();
    }
};

TEST_F(LearnerStatisticsTest, ReportsTheShownPhonemesAndEveryAccent) {
    Accents::ForceAccent("st_h");
    VoicePrint::SetScore("", "h", "", true);
    VoicePrint::SetScore("", "v", "", false);
    const LearnerStatistics statistics = LearnerStatistics::Collect();
    const nlohmann::ordered_json json = statistics.ToJson();
    EXPECT_EQ(json["voice_print"]["overall_rating"], 50);
    ASSERT_EQ(json["voice_print"]["phonemes"].size(), 2u);
    EXPECT_EQ(json["voice_print"]["phonemes"][0],
              nlohmann::ordered_json({{"ipa", "h"}, {"attempts", 1}, {"accuracy", 1.0}, {"coverage", 0.1}}));
    ASSERT_EQ(json["accents"].size(), 2u);
    EXPECT_EQ(json["accents"][0]["id"], "st_h");
    EXPECT_EQ(json["accents"][0]["title"], "Say the H");
    EXPECT_EQ(json["accents"][0]["triggered"], true);
    EXPECT_EQ(json["accents"][0]["first_triggered"]["time"], Common::Model::DateTimeToText(Now()));
    EXPECT_TRUE(json["accents"][0]["last_taught"].is_null());
    EXPECT_TRUE(json["accents"][1]["first_triggered"].is_null());

    const std::string text = statistics.ToText();
    EXPECT_NE(text.find("overall rating 50 of 100"), std::string::npos) << text;
    EXPECT_NE(text.find("st_h"), std::string::npos);
    EXPECT_NE(text.find("10/10"), std::string::npos);

    const std::string png = DrawVoicePrintPng(*VoicePrint::GetVoicePrint(), 64);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(LearnerStatisticsTest, PendingChangesAreSavedWhenTheAppQuits) {
    tavimo::engine::ManualClock clock;
    tavimo::engine::FrameLoop loop(tavimo::engine::ObjectTree::Instance(), clock);
    Accents::ForceAccent("st_v");
    VoicePrint::SetScore("", "v", "", true);
    VoicePrint::Save(); // the voice print alone: the accent statistics wait for their interval
    loop.RunFrame();
    EXPECT_FALSE(std::filesystem::exists(AccentData::FileName()));
    VoicePrint::SetScore("", "v", "", true);
    loop.RequestQuit();
    loop.RunFrame();
    EXPECT_FALSE(AccentData::Dirty());
    EXPECT_FALSE(VoicePrint::Dirty());
    InitCatalogue();
    VoicePrint::Load();
    EXPECT_TRUE(AccentData::GetTriggered("st_v"));
    for (const VoicePrint::Entry& entry : VoicePrint::Entries()) {
        if (entry.key == "v") {
            EXPECT_EQ(entry.persisted->attempts, 2);
        }
    }
}

} // namespace
} // namespace MERAK::LQ::test
