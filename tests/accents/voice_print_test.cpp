/*
 * Follows the statistics of each phoneme from single attempts to the published picture data, the
 * overall rating and the saved file. Attempts go in through SetScore; the tests read them back
 * from the entries, from the global variables the screens share, or from the file after a Load.
 * Each test starts from a fresh voice print with h, θ and æ rated. Several tests write the file
 * themselves and call Load, which replaces whatever was in memory.
 */
#include "accents/voice_print.h"

#include <set>

#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/voice_print_file.h"
#include "model/globals.h"
#include "model/vars.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;

class VoicePrintTest : public AccentFixture {
protected:
    void SetUp() override {
        AccentFixture::SetUp();
        // The empty item between the commas is deliberate: the first test expects exactly three
        // covered phonemes, so it must be skipped.
        LoadRatedPhonemes("h,,θ,æ");
        VoicePrint::Load();
        VoicePrint::Init();
    }

    // Returns a copy, so later attempts do not change it. An unknown key fails the test through
    // ADD_FAILURE, because the ASSERT macros cannot be used in a function that returns a value.
    static VoicePrint::PersistedEntry Stored(const std::string& key) {
        for (const VoicePrint::Entry& entry : VoicePrint::Entries()) {
            if (entry.key == key) return *entry.persisted;
        }
        ADD_FAILURE() << "no entry " << key;
        return {};
    }
    static std::shared_ptr<VoicePrintData> Published() {
        return Globals::Instance().Get<std::shared_ptr<VoicePrintData>>(Vars::Progress::VOICE_PRINT);
    }
    // Records the passes first and then the failures, all without neighbouring phonemes.
    static void Attempts(const std::string& key, int passed, int failed) {
        for (int i = 0; i < passed; ++i)
            VoicePrint::SetScore("", key, "", true);
        for (int i = 0; i < failed; ++i)
            VoicePrint::SetScore("", key, "", false);
    }
};

TEST_F(VoicePrintTest, AFreshVoicePrintShowsTheRatedPhonemesUntried) {
    const auto entries = VoicePrint::Entries();
    ASSERT_EQ(entries.size(), PhonemeConverter::Instance().ipaPhonemes().size());
    for (const VoicePrint::Entry& entry : entries) {
        // The order is key, accuracy, attempts, coverage. An untried phoneme stores accuracy 0.5
        // with no coverage, so it carries no weight in the rating.
        EXPECT_EQ(*entry.persisted, (VoicePrint::PersistedEntry{entry.key, 0.5f, 0, 0.0f}));
        EXPECT_EQ(entry.covered, entry.key == "h" || entry.key == "θ" || entry.key == "æ") << entry.key;
    }
    auto data = Published();
    ASSERT_EQ(data->phonemes.size(), 3u);
    EXPECT_EQ(data->phonemes[0].accuracy, 0.5f);
    EXPECT_EQ(data->phonemes[0].coverage, 0.0f);
    // With no coverage at all there is nothing to average, and the rating is 0 and not the stored
    // 50 %.
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>(Vars::Progress::OVERALL_RATING), 0);
}

TEST_F(VoicePrintTest, AttemptsKeepARunningMeanAndCoverageUpToTen) {
    VoicePrint::SetScore("", "θ", "i", false);
    // The initial 0.5 is no attempt: the first failure gives 0, not 0.25.
    EXPECT_EQ(Stored("θ"), (VoicePrint::PersistedEntry{"θ", 0.0f, 1, 0.1f}));
    VoicePrint::SetScore("", "θ", "", true);
    EXPECT_EQ(Stored("θ"), (VoicePrint::PersistedEntry{"θ", 0.5f, 2, 0.2f}));
    // Makes ten attempts with one failure, so the accuracy is 9 / 10.
    Attempts("θ", 8, 0);
    EXPECT_EQ(Stored("θ").coverage, 1.0f);
    EXPECT_NEAR(Stored("θ").accuracy, 0.9f, 1e-6);
    // Coverage stays at 1 from the tenth attempt on, but the mean still counts every attempt: 9
    // passes in 20 are 0.45.
    Attempts("θ", 0, 10);
    EXPECT_EQ(Stored("θ").coverage, 1.0f);
    EXPECT_NEAR(Stored("θ").accuracy, 0.45f, 1e-6);
    VoicePrint::SetScore("", "", "", true);    // a token without IPA
    VoicePrint::SetScore("", "xx", "", false); // a symbol outside the inventory
    EXPECT_EQ(VoicePrint::Entries().size(), PhonemeConverter::Instance().ipaPhonemes().size());
}

TEST_F(VoicePrintTest, TheOverallRatingIsTheCoverageWeightedAccuracyRoundedHalfToEven) {
    // h: coverage 1, accuracy 0.8; θ: coverage 0.5, accuracy 0.2 -> (0.8 + 0.1) / 1.5 = 60 %.
    Attempts("h", 8, 2);
    Attempts("θ", 1, 4);
    // Attempts of a phoneme that is not rated change nothing.
    Attempts("s", 0, 10);
    // If s counted, with coverage 1 and accuracy 0, the result would be 0.9 / 2.5 = 36 %.
    EXPECT_EQ(VoicePrint::GetPronunciationRating(), 60);
    VoicePrint::UpdateVoicePrint();
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>(Vars::Progress::OVERALL_RATING), 60);
    auto data = Published();
    ASSERT_EQ(data->phonemes.size(), 3u);
    EXPECT_FLOAT_EQ(data->phonemes[2].coverage, 0.5f); // inventory order: æ, h, θ
    // Each shown phoneme adds its accuracy, its coverage and their product, and the sum is divided
    // by three times their number. The untried æ adds only its 0.5, so the result is 3.9 / 9,
    // about 0.43.
    EXPECT_NEAR(data->progress(), ((0.8 + 1 + 0.8) + (0.2 + 0.5 + 0.1) + 0.5) / 9, 1e-6);

    // Exactly 62.5 % rounds to 62, exactly 37.5 % to 38.
    LoadRatedPhonemes("h");
    // Both values are exact in binary, so the percentages are true ties. Rounding half up would
    // give 63 for the first. The coverage cancels out, as only one phoneme is rated.
    for (float accuracy : {0.625f, 0.375f}) {
        tavimo::test::WriteFile(VoicePrint::FileName(), VoicePrintFile::Write({{"h", accuracy, 5, 0.5f}}));
        VoicePrint::Load();
        EXPECT_EQ(VoicePrint::GetPronunciationRating(), accuracy > 0.5f ? 62 : 38);
    }
}

TEST_F(VoicePrintTest, SavedStatisticsSurviveAReloadAndForeignRecordsAreDropped) {
    Attempts("h", 3, 1);
    EXPECT_TRUE(VoicePrint::Dirty());
    VoicePrint::OnUpdate(); // the next frame saves
    EXPECT_FALSE(VoicePrint::Dirty());
    VoicePrint::Load();
    // Three passes in four attempts.
    EXPECT_EQ(Stored("h"), (VoicePrint::PersistedEntry{"h", 0.75f, 4, 0.4f}));

    // A file listing a symbol the inventory no longer has: it vanishes at the next save.
    tavimo::test::WriteFile(VoicePrint::FileName(),
                            VoicePrintFile::Write({{"ʁ", 1.0f, 12, 1.0f}, {"θ", 0.25f, 4, 0.4f}}));
    VoicePrint::Load();
    EXPECT_EQ(Stored("θ"), (VoicePrint::PersistedEntry{"θ", 0.25f, 4, 0.4f}));
    // The file has no record of h, so its four attempts from before are gone: Load resets what it
    // does not find.
    EXPECT_EQ(Stored("h").attempts, 0);
    ASSERT_TRUE(VoicePrint::Save());
    const auto saved = VoicePrintFile::Read(tavimo::test::ReadFile(VoicePrint::FileName()));
    // A save writes the whole inventory, including the phonemes that the loaded file did not list.
    EXPECT_EQ(saved.size(), PhonemeConverter::Instance().ipaPhonemes().size());
    EXPECT_EQ(saved.front(), (VoicePrint::PersistedEntry{"θ", 0.25f, 4, 0.4f})); // file order first
    for (const auto& entry : saved)
        EXPECT_NE(entry.key, "ʁ");
}

TEST_F(VoicePrintTest, ForeignOrBrokenFilesGiveFreshStatisticsAndAreKept) {
    const std::string valid = VoicePrintFile::Write({{"h", 1.0f, 3, 0.3f}});
    std::multiset<std::string> kept;
    // Two stray bytes, a file cut short by three bytes, an accuracy above 1, a negative number of
    // attempts and an empty file. The explicit length keeps the leading zero byte of the first.
    for (const std::string& bytes : {std::string("\x00\x01", 2), valid.substr(0, valid.size() - 3),
                                     VoicePrintFile::Write({{"h", 7.0f, 3, 0.3f}}),
                                     VoicePrintFile::Write({{"h", 0.5f, -5, 0.3f}}), std::string()}) {
        tavimo::test::WriteFile(VoicePrint::FileName(), bytes);
        VoicePrint::Load();
        EXPECT_EQ(Stored("h").attempts, 0);
        // The next practice saves a new file; the refused one stays as it was, beside it.
        VoicePrint::SetScore("", "h", "", true);
        ASSERT_TRUE(VoicePrint::Save());
        kept.insert(bytes);
        // The set grows by one each round, so a newly refused file must not replace one set aside
        // earlier.
        EXPECT_EQ(tavimo::test::SetAsideContents(VoicePrint::FileName()), kept);
    }
    VoicePrint::Clear();
    EXPECT_FALSE(std::filesystem::exists(VoicePrint::FileName()));
}

TEST_F(VoicePrintTest, ContentCoverageShowsEveryPhonemeOfTheLessons) {
    // h is in both lessons and ð only in the second, which the lesson sets below tell apart.
    LoadLessons("l1\tHi\nl2\tthat high\n");
    VoicePrint::GetContentCoverage();
    std::set<std::string> covered;
    for (const VoicePrint::Entry& entry : VoicePrint::Entries()) {
        if (entry.covered) covered.insert(entry.key);
        if (entry.key == "h") {
            EXPECT_EQ(entry.lessons, (std::set<std::string>{"l1", "l2"}));
        }
        if (entry.key == "ð") {
            EXPECT_EQ(entry.lessons, (std::set<std::string>{"l2"}));
        }
    }
    // θ is in neither lesson; it comes from the rated list of SetUp, so the lessons add to that
    // list and do not replace it.
    EXPECT_EQ(covered, (std::set<std::string>{"h", "aɪ", "ð", "æ", "t", "θ"}));
    EXPECT_EQ(Published()->phonemes.size(), 6u);
    EXPECT_FALSE(VoicePrint::Dirty()); // covered flags are not saved
}

} // namespace
} // namespace MERAK::LQ::test
