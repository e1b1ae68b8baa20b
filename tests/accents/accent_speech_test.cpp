#include <cctype>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/accent_data.h"
#include "accents/accents.h"
#include "accents/recording_hooks.h"
#include "accents/voice_print.h"
#include "engine/resources.h"
#include "model/sheet.h"
#include "model/tsv.h"
#include "server/score_calibration.h"
#include "spoken_accents.h"

namespace MERAK::LQ::test {
namespace {

using Type = AccentResultType;

// How the alternate differs from the word: the kinds of change accent detection has to hear.
enum class Change { Dropped, Added, Vowel, Consonant };

struct Pair {
    const char* word;
    const char* accent;
    Change change;
};

// Pairs that the whole pipeline tells apart, at least one of every kind of change. The leads alone do
// not hear the accented "three" and "seven": the accent frame classifier's odds do.
constexpr Pair kPairs[] = {
    {"hungry", "es_silent_h", Change::Dropped},      {"hospital", "es_silent_h", Change::Dropped},
    {"nice", "vi_dropped_final_s", Change::Dropped}, {"hotel", "es_silent_h", Change::Dropped},
    {"home", "es_silent_h", Change::Dropped},        {"book", "pt_added_final_i", Change::Added},
    {"school", "es_e_before_s", Change::Added},      {"dog", "pt_added_final_i", Change::Added},
    {"milk", "es_ship_sheep", Change::Vowel},        {"sit", "es_ship_sheep", Change::Vowel},
    {"very", "zh_v_as_w", Change::Consonant},        {"think", "it_th_as_t", Change::Consonant},
    {"work", "de_w_as_v", Change::Consonant},        {"watch", "fr_ch_as_sh", Change::Consonant},
    {"walk", "de_w_as_v", Change::Consonant},        {"bath", "it_th_as_t", Change::Consonant},
    {"mouth", "it_th_as_t", Change::Consonant},      {"three", "pt_th_as_f", Change::Consonant},
    {"busy", "es_z_as_s", Change::Consonant},        {"seven", "es_b_v", Change::Consonant},
    {"shop", "es_sh_as_ch", Change::Consonant},      {"job", "de_final_devoicing", Change::Consonant},
};

// The same said in a timbre the table and the accent frame classifier never heard (they learn from the
// voices' own timbres and the variants f1, f2 and m3): a learner's voice is rarely the one trained on.
constexpr const char* kUnheardTimbre = "en-us+f5";
constexpr Pair kTimbrePairs[] = {
    {"think", "de_th_as_s", Change::Consonant},
    {"work", "de_w_as_v", Change::Consonant},
    {"love", "ru_final_devoicing", Change::Consonant},
};

void LoadShippedSheets() {
    for (const char* sheet : {"replacements", "accents"}) {
        Common::Model::TSV::LoadTSV(
            std::string("sheet.") + sheet,
            *tavimo::engine::Resources::Instance().LoadText(std::string("Generated/") + sheet));
    }
}

// The shipped accents sheet, eSpeak NG as the learner and the local voice server as the judge. Every
// recording meets a fresh server, so no judgement depends on what a decoder heard before.
class AccentSpeechTest : public AccentFixture {
protected:
    // eSpeak NG's output depends a little on what it spoke before, so every recording of the suite is
    // made once, in one fixed order, whichever of the tests run.
    static void SetUpTestSuite() {
        tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
        LoadShippedSheets();
        Record(kPairs, {}, said_, accented_);
        tavimo::engine::SpeechOptions unheard;
        unheard.voice = kUnheardTimbre;
        Record(kTimbrePairs, unheard, timbre_said_, timbre_accented_);
    }

    // Each pair's word and its accented alternate as eSpeak NG reads them with `options`, by word.
    template <std::size_t N>
    static void Record(const Pair (&pairs)[N], const tavimo::engine::SpeechOptions& options,
                       std::map<std::string, std::vector<float>>& said,
                       std::map<std::string, std::vector<float>>& accented) {
        for (const Pair& pair : pairs) {
            said[pair.word] = SpokenAccents::SayWord(pair.word, options);
            for (const auto& entry : Common::Model::Sheet::Accents::Words(pair.accent)) {
                if (entry.size() < 2 || entry[0] != pair.word) continue;
                std::string alternate = entry[1];
                for (char& c : alternate)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                accented[pair.word] = SpokenAccents::SayPronunciation(alternate, options);
            }
        }
    }
    void SetUp() override {
        AccentFixture::SetUp();
        LoadShippedSheets();
        LoadRatedPhonemes("h,ɪ,i");
        InitCatalogue();
        VoicePrint::Load();
        VoicePrint::Init();
        InstallRecordingHooks();
    }

    static std::shared_ptr<RecordingResult> SayWithAccent(const std::string& word) {
        return SpokenAccents().Judge(word, accented_.at(word));
    }
    static Type Outcome(const RecordingResult& result, const std::string& accent) {
        for (const auto& word : result.accents) {
            for (const AccentResult& r : word) {
                if (r.id == accent) return r.resultType;
            }
        }
        return Type::NONE;
    }

    // Inconclusive is fine for the word said right; only a false accent is a fault.
    static void ExpectToldApart(const Pair& pair, const std::vector<float>& said,
                                const std::vector<float>& accented) {
        auto correct = SpokenAccents().Judge(pair.word, said);
        EXPECT_NE(Outcome(*correct, pair.accent), Type::ACCENTED) << pair.word;
        EXPECT_TRUE(correct->words[0]->accents.empty()) << pair.word;
        auto heard = SpokenAccents().Judge(pair.word, accented);
        EXPECT_EQ(Outcome(*heard, pair.accent), Type::ACCENTED) << pair.word;
        EXPECT_FALSE(heard->words[0]->accents.empty()) << pair.word;
    }

    static inline std::map<std::string, std::vector<float>> said_;
    static inline std::map<std::string, std::vector<float>> accented_;
    static inline std::map<std::string, std::vector<float>> timbre_said_;
    static inline std::map<std::string, std::vector<float>> timbre_accented_;
};

TEST_F(AccentSpeechTest, SynthesisedWordsAreToldFromTheirAccentedAlternates) {
    for (const Pair& pair : kPairs)
        ExpectToldApart(pair, said_.at(pair.word), accented_.at(pair.word));
}

TEST_F(AccentSpeechTest, WordsSaidInATimbreNeverTrainedOnAreToldFromTheirAccentedAlternates) {
    for (const Pair& pair : kTimbrePairs)
        ExpectToldApart(pair, timbre_said_.at(pair.word), timbre_accented_.at(pair.word));
}

// A calibration gives each phone its score while the candidates, which the accent rule reads, stay what
// the settings hear: one that believes every sound was said passes the h of "home" read without it, which
// the settings alone fail, the word rates as said, and the dropped h is still heard.
TEST_F(AccentSpeechTest, ACalibrationRatesPhonesWithoutChangingWhatTheAccentRuleHears) {
    tavimo::server::ScoringSettings believing;
    believing.calibration = std::make_shared<tavimo::server::ScoreCalibration>(
        tavimo::server::ScoreCalibration::Parse("pass_at 0.5\nbias 50\n"));
    auto h_of = [](const RecordingResult& result) {
        for (const PhonemeResult& phoneme : result.words.at(0)->GetAllPhonemes()) {
            if (phoneme.token == "HH") return phoneme;
        }
        ADD_FAILURE() << "no h in the result";
        return PhonemeResult{};
    };
    const auto plain = SayWithAccent("home");
    const auto rated = SpokenAccents(believing).Judge("home", accented_.at("home"));
    EXPECT_TRUE(h_of(*plain).fail);
    EXPECT_FALSE(h_of(*rated).fail);
    EXPECT_EQ(rated->WordRatings().at(0), 1.0f);
    auto heard = [](const PhonemeResult& phoneme) {
        std::vector<std::pair<std::string, int>> out;
        for (const Candidate& candidate : phoneme.candidates.value_or(std::vector<Candidate>{}))
            out.emplace_back(candidate.token, candidate.score);
        return out;
    };
    EXPECT_EQ(heard(h_of(*rated)), heard(h_of(*plain)));
    EXPECT_EQ(Outcome(*plain, "es_silent_h"), Type::ACCENTED);
    EXPECT_EQ(Outcome(*rated, "es_silent_h"), Type::ACCENTED);
}

// A calibration that fails every sound and takes the phones it fails out of the candidates, except
// those an accented variant may drop, leaves a droppable sound where the settings hear it: "home" read
// without its h and "nice" without its final s are still heard so, and read in full are not.
TEST_F(AccentSpeechTest, WithholdingAllButDroppableSoundsLeavesDroppedSoundsAsTheSettingsHearThem) {
    tavimo::server::ScoringSettings doubting;
    doubting.calibration = std::make_shared<tavimo::server::ScoreCalibration>(
        tavimo::server::ScoreCalibration::Parse("pass_at 0.5\nwithhold 2\nbias -50\n"));
    for (const auto& [word, accent] : {std::pair{"home", "es_silent_h"}, {"nice", "vi_dropped_final_s"}}) {
        const auto dropped = SpokenAccents(doubting).Judge(word, accented_.at(word));
        const auto said = SpokenAccents(doubting).Judge(word, said_.at(word));
        EXPECT_EQ(Outcome(*dropped, accent), Type::ACCENTED) << word;
        EXPECT_NE(Outcome(*said, accent), Type::ACCENTED) << word;
    }
}

// A calibration that fails every sound and takes the phones it fails out of the candidates only in words
// without accented variants leaves every word of the accent catalogue as the shipped judgement hears it:
// each pair's readings keep their candidates and their outcome, whichever kind of change.
TEST_F(AccentSpeechTest, WithholdingOutsideAccentWordsLeavesTheirCandidatesAsShipped) {
    tavimo::server::ScoringSettings doubting;
    doubting.calibration = std::make_shared<tavimo::server::ScoreCalibration>(
        tavimo::server::ScoreCalibration::Parse("pass_at 0.5\nwithhold 3\nbias -50\n"));
    auto candidates_of = [](const RecordingResult& result) {
        std::vector<std::vector<std::pair<std::string, int>>> out;
        for (const PhonemeResult& phoneme : result.words.at(0)->GetAllPhonemes()) {
            auto& heard = out.emplace_back();
            for (const Candidate& candidate : phoneme.candidates.value_or(std::vector<Candidate>{}))
                heard.emplace_back(candidate.token, candidate.score);
        }
        return out;
    };
    for (const Pair& pair : kPairs) {
        for (const auto* readings : {&said_, &accented_}) {
            const auto shipped = SpokenAccents().Judge(pair.word, readings->at(pair.word));
            const auto doubted = SpokenAccents(doubting).Judge(pair.word, readings->at(pair.word));
            EXPECT_EQ(candidates_of(*doubted), candidates_of(*shipped)) << pair.word;
            EXPECT_EQ(Outcome(*doubted, pair.accent), Outcome(*shipped, pair.accent)) << pair.word;
        }
    }
}

TEST_F(AccentSpeechTest, TenAccentedRecordingsTriggerTheAccent) {
    const char* words[] = {"hungry", "hospital"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(AccentData::GetTriggered("es_silent_h")) << i;
        auto result = SayWithAccent(words[i % 2]);
        ASSERT_EQ(Outcome(*result, "es_silent_h"), Type::ACCENTED) << words[i % 2];
        result->CommitResults();
    }
    EXPECT_TRUE(AccentData::GetTriggered("es_silent_h"));
    EXPECT_EQ(AccentData::GetCoverage("es_silent_h"), 10);
    EXPECT_NE(Accents::GetTriggered(), "");
    // The same commits reached the voice print.
    std::int32_t attempts = 0;
    for (const VoicePrint::Entry& entry : VoicePrint::Entries())
        attempts += entry.persisted->attempts;
    EXPECT_GT(attempts, 30);
    EXPECT_TRUE(VoicePrint::Dirty());
}

} // namespace
} // namespace MERAK::LQ::test
