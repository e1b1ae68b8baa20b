/*
 * Checks how accents are judged from the phoneme scores in a server reply. Helpers assemble a
 * reply from groups of heard tokens, Build turns it into a RecordingResult, and
 * GetAccentsFromResults weighs the correct pronunciation of each word against the accented one.
 * Other tests call the comparison, alignment and selection steps directly with chosen scores, so
 * that a wrong finding can be traced to one step.
 */
#include "accents/accent_processing.h"

#include <gtest/gtest.h>

#include "accent_fixture.h"

namespace MERAK::LQ::test {
namespace {

using SRQ::VoiceRecognition::Result;
using Type = AccentResultType;

// A phoneme token with its own score and candidates.
PhonemeResult Heard(const std::string& token, float score, std::vector<Candidate> candidates) {
    PhonemeResult p;
    p.token = token;
    p.score = score;
    p.candidates = std::move(candidates);
    return p;
}

// The reply for a prompt whose words were heard as the given groups of tokens.
Message Reply(const std::vector<std::vector<PhonemeResult>>& words) {
    Result result;
    result.corvane_object = "speech_verification_results";
    // The field is optional and has to be given an empty list before tokens can be added to it.
    result.token_correctness.emplace();
    for (const auto& word : words) {
        // The stream is flat, so the <s> and </s> tokens around each group are the only trace of
        // where a word starts and ends.
        result.token_correctness->push_back(Heard("<s>", 0, {}));
        result.token_correctness->insert(result.token_correctness->end(), word.begin(), word.end());
        result.token_correctness->push_back(Heard("</s>", 0, {}));
    }
    Message message;
    message.results = std::vector<Result>{result};
    return message;
}

// VERY heard with a B: the server prefers B and finds V far less likely.
std::vector<PhonemeResult> VeryWithB() {
    // V scores 100 and B 500, the same pair as the last case of the comparison test below, which
    // counts as accented.
    return {Heard("V", 40, {{"B", 500}, {"V", 100}}), Heard("EH", 80, {{"EH", 600}}),
            Heard("R", 80, {{"R", 600}}), Heard("IY", 80, {{"IY", 600}})};
}

// HOUSE heard without its H: no H among the first token's candidates.
std::vector<PhonemeResult> HouseWithoutH(float firstScore = 10) {
    // The parameter is the token's own score and leaves the candidates alone. Passing 0 makes the
    // phoneme a rejected one, which affects the words beside it.
    return {Heard("HH", firstScore, {{"AW", 300}}), Heard("AW", 80, {{"AW", 600}}),
            Heard("S", 80, {{"S", 600}})};
}

std::vector<PhonemeResult> TheWord() {
    // THE is in no row of the accents sheet, so this group serves as a word without possible
    // accents.
    return {Heard("DH", 80, {{"DH", 600}}), Heard("AH", 80, {{"AH", 600}})};
}

class AccentProcessingTest : public AccentFixture {
protected:
    void SetUp() override {
        AccentFixture::SetUp();
        // The detector is static and applies to every result built. One left installed could fill
        // the words' accent lists before the test calls the analysis.
        RecordingResult::SetAccentDetector(nullptr); // results are examined by the test itself
        // Each word has exactly one possible accent, so a judged word has a list with one finding.
        LoadAccents("v_b\t0.4\t0.9\tvery|very_v_b\tes\tV\nh_drop\t0.4\t0.9\thouse|house_no_h\tes\tH\n");
        InitCatalogue();
    }

    static std::shared_ptr<RecordingResult> Build(const std::string& text,
                                                  const std::vector<std::vector<PhonemeResult>>& words) {
        // This overload gives a recognized result without post-processing, so the tokens reach the
        // analysis as the test wrote them.
        return RecordingResult::GetResult(Reply(words), text);
    }
};

TEST_F(AccentProcessingTest, EqualLengthPronunciationsAreDecidedAtTheLastDifference) {
    struct Case {
        int correct;
        int accented;
        Type expected;
    };
    // The cases lie on both sides of two limits. A correct score of 401 with an accented score of
    // 1 is correct, and 400 with 2 is accented. Mixed pairs such as 401 with 2, or 400 with 0,
    // decide nothing.
    const Case cases[] = {
        {400, 2, Type::ACCENTED},   {401, 1, Type::CORRECT},     {400, 0, Type::INCONLUSIVE},
        {500, 1, Type::CORRECT},    {399, 0, Type::INCONLUSIVE}, {401, 2, Type::INCONLUSIVE},
        {100, 500, Type::ACCENTED},
    };
    // The digits in EH1 and IY0 mark stress. Heard tokens come without them and still have to
    // match.
    const AccentProcessing::Pronunciation correct{"V", "EH1", "R", "IY0"};
    const AccentProcessing::Pronunciation accented{"B", "EH1", "R", "IY0"};
    for (const Case& c : cases) {
        // The pronunciations differ in the first phoneme only, so the scores of V and B decide. R
        // and IY have no candidates at all, which does not block a decision as a candidate with
        // score zero does.
        std::vector<PhonemeResult> correctResults{Heard("V", 1, {{"V", c.correct}}),
                                                  Heard("EH", 1, {{"EH", 9}}), Heard("R", 1, {}),
                                                  Heard("IY", 1, {})};
        std::vector<PhonemeResult> accentedResults{Heard("B", 1, {{"B", c.accented}}),
                                                   Heard("EH", 1, {{"EH", 9}}), Heard("R", 1, {}),
                                                   Heard("IY", 1, {})};
        float cScore = -1, aScore = -1;
        EXPECT_EQ(AccentProcessing::CompareBestOptionsSameLength(correct, accented, correctResults,
                                                                 accentedResults, cScore, aScore),
                  c.expected)
            << c.correct << " vs " << c.accented;
        EXPECT_EQ(cScore, static_cast<float>(c.correct));
        EXPECT_EQ(aScore, static_cast<float>(c.accented));

        // A shared phoneme with a zero candidate score makes any comparison inconclusive.
        correctResults[1] = Heard("EH", 1, {{"EH", 0}});
        EXPECT_EQ(AccentProcessing::CompareBestOptionsSameLength(correct, accented, correctResults,
                                                                 accentedResults, cScore, aScore),
                  Type::INCONLUSIVE);
    }
    // A pronunciation compared with itself has no difference to decide at, so even a V score of
    // 600 gives no finding, and both outputs go from -1 to 0.
    std::vector<PhonemeResult> same{Heard("V", 1, {{"V", 600}}), Heard("EH", 1, {}), Heard("R", 1, {}),
                                    Heard("IY", 1, {})};
    float cScore = -1, aScore = -1;
    EXPECT_EQ(AccentProcessing::CompareBestOptionsSameLength(correct, correct, same, same, cScore, aScore),
              Type::INCONLUSIVE);
    EXPECT_EQ(cScore, 0.0f);
    EXPECT_EQ(aScore, 0.0f);
}

TEST_F(AccentProcessingTest, AlignmentPrefersTheShareOfExpectedPhonemesOverTheirScores) {
    const std::vector<PhonemeResult> heard{Heard("X", 1, {{"AW", 999}}), Heard("AW", 1, {{"AW", 5}}),
                                           Heard("S", 1, {{"S", 5}})};
    const AccentProcessing::Pronunciation aws{"AW1", "S"};
    // The share of expected phonemes found is worth up to 1000000, and their candidate scores are
    // added. From index 1 both AW and S are found: 1000000 + 5 + 5. From index 0 AW is found as a
    // candidate of X, but S is not a candidate of the next token: 500000 + 999. A single high
    // score therefore cannot beat a fuller match.
    EXPECT_FLOAT_EQ(AccentProcessing::ScorePart(heard, aws, 1), 1000010.0f);
    EXPECT_FLOAT_EQ(AccentProcessing::ScorePart(heard, aws, 0), 500999.0f);
    EXPECT_FLOAT_EQ(AccentProcessing::ScorePart(heard, aws, 2), 0.0f); // S where AW belongs, then the end

    RecognizedWord word;
    word.predictedPhonemes = heard;
    std::vector<PhonemeResult> aligned;
    // Score settles on the best start, index 1, and hands back the tokens from there, so X is left
    // out.
    EXPECT_FLOAT_EQ(AccentProcessing::Score(word, aws, aligned), 1000010.0f);
    ASSERT_EQ(aligned.size(), 2u);
    EXPECT_EQ(aligned[0].token, "AW");
    EXPECT_EQ(aligned[1].token, "S");
}

TEST_F(AccentProcessingTest, RecordingMarksEachWordWithItsAccentedFinding) {
    auto rr = Build("Very house", {VeryWithB(), HouseWithoutH()});
    const AccentResults results = AccentProcessing::GetAccentsFromResults(*rr);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[0][0].id, "v_b");
    EXPECT_EQ(results[0][0].resultType, Type::ACCENTED); // equal lengths, decided at V/B
    ASSERT_EQ(results[1].size(), 1u);
    EXPECT_EQ(results[1][0].id, "h_drop");
    EXPECT_EQ(results[1][0].resultType, Type::ACCENTED); // AW S fits wholly, HH AW S only two thirds
    // By the measure of the alignment test, AW S from index 1 gets 1000000 + 600 + 600, while HH
    // AW S from index 0 gets about 666667 + 1200.
    EXPECT_GT(results[1][0].accentedScore, results[1][0].correctScore);
    EXPECT_EQ(rr->words[0]->accents, std::vector<std::string>{"v_b"});
    EXPECT_EQ(rr->words[1]->accents, std::vector<std::string>{"h_drop"});
}

TEST_F(AccentProcessingTest, CorrectSpeechIsCorrectAndMarksNothing) {
    // V at 700 is above 400 and B at 0 is below 2, which meets both conditions for a correct
    // finding.
    std::vector<PhonemeResult> very{Heard("V", 80, {{"V", 700}, {"B", 0}}), Heard("EH", 80, {{"EH", 600}}),
                                    Heard("R", 80, {{"R", 600}}), Heard("IY", 80, {{"IY", 600}})};
    std::vector<PhonemeResult> house{Heard("HH", 80, {{"HH", 600}}), Heard("AW", 80, {{"AW", 600}}),
                                     Heard("S", 80, {{"S", 600}})};
    auto rr = Build("very house", {very, house});
    const AccentResults results = AccentProcessing::GetAccentsFromResults(*rr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0][0].resultType, Type::CORRECT);
    EXPECT_EQ(results[1][0].resultType, Type::CORRECT);
    // Correct findings stay in the results but are not added to the displayed words.
    EXPECT_TRUE(rr->words[0]->accents.empty());
    EXPECT_TRUE(rr->words[1]->accents.empty());
}

TEST_F(AccentProcessingTest, WordsNextToARejectedPhonemeAreSkippedAndOthersStillListed) {
    // HOUSE starts with a rejected phoneme: VERY before it is not judged.
    auto rr = Build("very house", {VeryWithB(), HouseWithoutH(0)});
    AccentResults results = AccentProcessing::GetAccentsFromResults(*rr);
    // A skipped word has no list at all, so index 0 now belongs to HOUSE. HOUSE itself is still
    // judged, because the rejected phoneme that matters is one in a neighbouring word.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0][0].id, "h_drop");
    EXPECT_TRUE(rr->words[0]->accents.empty());

    // A word without possible accents still has its (empty) list.
    rr = Build("the house", {TheWord(), HouseWithoutH()});
    results = AccentProcessing::GetAccentsFromResults(*rr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].empty());
    EXPECT_EQ(results[1].size(), 1u);

    // A one-word prompt has no neighbours to test.
    rr = Build("house", {HouseWithoutH(0)});
    EXPECT_EQ(AccentProcessing::GetAccentsFromResults(*rr).size(), 1u);
}

TEST_F(AccentProcessingTest, PunctuationTokensDoNotShiftTheWordsOutOfLine) {
    auto rr = Build("very - house", {VeryWithB(), HouseWithoutH()});
    const AccentResults results = AccentProcessing::GetAccentsFromResults(*rr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0][0].id, "v_b");
    EXPECT_EQ(results[1][0].id, "h_drop");
    // The dash is a displayed word without sub-words. It takes index 1 in words but has no list in
    // the results, so HOUSE is results[1] and words[2].
    EXPECT_EQ(rr->words[2]->accents, std::vector<std::string>{"h_drop"});
}

TEST_F(AccentProcessingTest, AnUnrecognizedRecordingHasNoFindings) {
    // The same tokens give an accented finding in a recognized result, so the flag alone accounts
    // for the empty outcome here.
    auto rr = RecordingResult::GetResult(true, Reply({VeryWithB()}), "very", false);
    EXPECT_TRUE(AccentProcessing::GetAccentsFromResults(*rr).empty());
    EXPECT_TRUE(rr->words[0]->accents.empty());
}

TEST_F(AccentProcessingTest, TheStrongestAccentedEvidenceWinsAndTheEarliestAmongEquals) {
    // b beats a with 9 against 5. c also has 9, but it is a correct finding and comes later in the
    // list.
    std::vector<AccentResult> results{
        {"a", Type::ACCENTED, 0, 5}, {"b", Type::ACCENTED, 0, 9}, {"c", Type::CORRECT, 0, 9}};
    EXPECT_EQ(AccentProcessing::GetBestAccentResult(results)->id, "b");
    EXPECT_FALSE(AccentProcessing::GetBestAccentResult({}).has_value());
}

TEST_F(AccentProcessingTest, AWordWithoutPronunciationIsInconclusive) {
    RecognizedWord word;
    word.predictedPhonemes = VeryWithB();
    float c = -1, a = -1;
    // Here the accented side has no pronunciation. The outputs are still written, going from -1 to
    // 0, so a caller does not read stale scores.
    EXPECT_EQ(AccentProcessing::ComparePhonemesToWords(word, "VERY", "NO_SUCH_KEY_ANYWHERE", c, a),
              Type::INCONLUSIVE);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(a, 0.0f);
}

} // namespace
} // namespace MERAK::LQ::test
