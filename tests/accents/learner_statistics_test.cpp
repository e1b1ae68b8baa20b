/*
 * Scores are put in through the static functions of VoicePrint and Accents and read back in two
 * ways: as a collected report, in JSON and in text, and from the files after a reload. Both tests
 * share the process-wide state that the fixture sets up before each one, with two accents and only
 * h and v rated. The second test drives that state through a frame loop to show when each kind of
 * statistics reaches the disk.
 */
#include "accents/learner_statistics.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/accent_data.h"
#include "accents/accents.h"
#include "accents/voice_print.h"
#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/object_tree.h"

namespace MERAK::LQ::test {
namespace {

class LearnerStatisticsTest : public AccentFixture {
protected:
    void SetUp() override {
        AccentFixture::SetUp();
        // The first test finds accents by position, so st_h has to stay the first row.
        LoadAccents(
            "st_h\t0.4\t0.9\thouse|house_no_h\tes\tSay the H\nst_v\t0.4\t0.9\tvery|very_v_b\tes\tTell V\n");
        LoadRatedPhonemes("h,v");
        InitCatalogue();
        VoicePrint::Load();
        VoicePrint::Init();
    }
};

// Returns a pointer into the array passed in, so that array must outlive the result; null means
// that no phoneme has this symbol.
const nlohmann::ordered_json* FindPhoneme(const nlohmann::ordered_json& phonemes, const std::string& ipa) {
    for (const nlohmann::ordered_json& phoneme : phonemes) {
        if (phoneme["ipa"] == ipa) return &phoneme;
    }
    return nullptr;
}

TEST_F(LearnerStatisticsTest, ReportsEveryPhonemeAndEveryAccent) {
    Accents::ForceAccent("st_h");
    // The rating of 50 comes from h and v alone: each has coverage 0.1, so (0.1 * 1 + 0.1 * 0) /
    // 0.2 = 50 %. If the unrated m counted as well, it would be 67.
    VoicePrint::SetScore("", "h", "", true);
    VoicePrint::SetScore("", "v", "", false);
    VoicePrint::SetScore("", "m", "", true); // practised, though the voice print does not show it
    const LearnerStatistics statistics = LearnerStatistics::Collect();
    const nlohmann::ordered_json json = statistics.ToJson();
    EXPECT_EQ(json["voice_print"]["overall_rating"], 50);
    const nlohmann::ordered_json& phonemes = json["voice_print"]["phonemes"];
    EXPECT_EQ(phonemes.size(), VoicePrint::Entries().size());
    EXPECT_EQ(phonemes.size(), 39u);
    struct Case {
        const char* ipa;
        nlohmann::ordered_json expected;
    };
    // An untried phoneme reports its accuracy as null, which keeps it apart from one that was
    // tried and always failed (0.0).
    const Case cases[] = {
        {"h", {{"ipa", "h"}, {"attempts", 1}, {"accuracy", 1.0}, {"coverage", 0.1}, {"shown", true}}},
        {"m", {{"ipa", "m"}, {"attempts", 1}, {"accuracy", 1.0}, {"coverage", 0.1}, {"shown", false}}},
        {"k", {{"ipa", "k"}, {"attempts", 0}, {"accuracy", nullptr}, {"coverage", 0.0}, {"shown", false}}},
    };
    for (const Case& c : cases) {
        const nlohmann::ordered_json* phoneme = FindPhoneme(phonemes, c.ipa);
        ASSERT_NE(phoneme, nullptr) << c.ipa;
        EXPECT_EQ(*phoneme, c.expected) << c.ipa;
    }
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
    // One line per phoneme; the untried read as such, never as the stored 50%.
    const std::size_t table = text.find("phoneme");
    // The cut stops before the newline that precedes "Accents", so the 40 newlines counted below
    // are those ending the header and the 39 rows.
    const std::string voicePrintTable = text.substr(table, text.find("\nAccents") - table);
    EXPECT_EQ(std::count(voicePrintTable.begin(), voicePrintTable.end(), '\n'), 1 + 39);
    // The tried phonemes stand at 100 % or 0 % here, so a 50% could only come from the default of
    // an untried one.
    EXPECT_EQ(voicePrintTable.find("50%"), std::string::npos) << voicePrintTable;
    EXPECT_NE(voicePrintTable.find("\n  k        0         not practised yet"), std::string::npos)
        << voicePrintTable;
}

TEST_F(LearnerStatisticsTest, PendingChangesAreSavedWhenTheAppQuits) {
    // The test never advances this clock, so no interval can run out between the two frames.
    tavimo::engine::ManualClock clock;
    tavimo::engine::FrameLoop loop(tavimo::engine::ObjectTree::Instance(), clock);
    Accents::ForceAccent("st_v");
    VoicePrint::SetScore("", "v", "", true);
    VoicePrint::Save(); // the voice print alone: the accent statistics wait for their interval
    loop.RunFrame();
    EXPECT_FALSE(std::filesystem::exists(AccentData::FileName()));
    // Makes the voice print dirty again after its save, so that the quitting frame has both kinds
    // of statistics to write.
    VoicePrint::SetScore("", "v", "", true);
    loop.RequestQuit();
    loop.RunFrame();
    EXPECT_FALSE(AccentData::Dirty());
    EXPECT_FALSE(VoicePrint::Dirty());
    // Reads the state back from the files, so the checks below see what was saved and not what was
    // still in memory. The 2 attempts are one from the explicit save and one that only the quit
    // wrote.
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
