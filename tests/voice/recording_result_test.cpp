/*
 * Checks how a recognizer's token stream is laid over the words of a prompt and what is then
 * computed from it: ratings, percentages, alerts, corrections and commits. Small helpers write the
 * streams by hand: Token makes one phoneme, Stream a whole line of them, Verification wraps them
 * in a message, and Build turns message and prompt into a RecordingResult without post-processing.
 * Tests of the corrections call GetResult directly with its last argument true. The accent
 * detector and the commit target are static, so they are shared by all results and cleared after
 * each test.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "engine/resources.h"
#include "support/test_folders.h"
#include "voice/analyze_recording_result.h"
#include "voice/recording_result.h"

namespace MERAK::LQ {
namespace {

using MERAK::SRQ::VoiceRecognition::Result;

class RecordingResultTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets()); }
    // Without this a detector or target set by one test would stay in force for the tests that run
    // after it.
    void TearDown() override {
        RecordingResult::SetAccentDetector(nullptr);
        RecordingResult::SetCommitTarget(nullptr);
    }
};

// Leaving the candidates out gives no list at all, which is not the same as an empty list; the
// zero-score cases below try both.
PhonemeResult Token(std::string token, float score = 0.9f, int start = 0, int end = 0,
                    std::optional<std::vector<Candidate>> candidates = std::nullopt) {
    PhonemeResult phoneme;
    phoneme.token = std::move(token);
    phoneme.score = score;
    phoneme.time_start = start;
    phoneme.time_end = end;
    phoneme.candidates = std::move(candidates);
    return phoneme;
}

// Tokens from a line like "<s> W EH L </s>", every phoneme scored 0.9 and 100 ms long, back to back.
std::vector<PhonemeResult> Stream(const std::string& line) {
    std::vector<PhonemeResult> stream;
    std::istringstream words(line);
    std::string token;
    int at = 0;
    while (words >> token) {
        // Brackets only mark where a word begins and ends, so they get no score and take no time.
        // Tokens outside brackets do take their 100 ms, so a noise token at the front moves the
        // first word to 100.
        bool bracket = token == "<s>" || token == "</s>";
        stream.push_back(bracket ? Token(token, 0.0f) : Token(token, 0.9f, at, at + 100));
        if (!bracket) at += 100;
    }
    return stream;
}

Message Verification(std::vector<PhonemeResult> stream) {
    Result result;
    result.corvane_object = "speech_verification_results";
    result.token_correctness = std::move(stream);
    Message message;
    message.results = std::vector<Result>{result};
    return message;
}

std::shared_ptr<RecordingResult> Build(const std::string& text, std::vector<PhonemeResult> stream) {
    // The first flag would force an unrecognized result and the last one would switch on the
    // post-processing. Both are off, so tests see the tokens as the stream gives them.
    return RecordingResult::GetResult(false, Verification(std::move(stream)), text, false);
}

TEST_F(RecordingResultTest, AssignsWordGroupsToSubWordsAndSharesNoiseSlots) {
    auto rr = Build("well-known fact", Stream("N1 <s> W EH L </s> <s> N OW N </s> M1 <s> F AE K T </s> Z1 Z2"));
    EXPECT_TRUE(rr->ready);
    EXPECT_FALSE(rr->unrecognized);
    EXPECT_EQ(rr->transcript, "WELL KNOWN FACT");
    EXPECT_EQ(rr->key, (std::vector<std::string>{"WELL KNOWN", "FACT"}));
    ASSERT_EQ(rr->words.size(), 2u);
    ASSERT_EQ(rr->orderedWords.size(), 3u);
    // Three recognised words have four noise slots: one before each word and one after the last.
    // Slot 1, between WELL and KNOWN, is empty here but still exists.
    ASSERT_EQ(rr->noise.size(), 4u);
    EXPECT_EQ(rr->words[0]->subWords.size(), 2u);
    EXPECT_EQ(rr->orderedWords[1]->phonemes(), (std::vector<std::string>{"N", "OW", "N"}));
    EXPECT_EQ(rr->words[0]->GetAllPhonemes().size(), 6u);
    EXPECT_EQ(rr->orderedWords[2]->phonemes(), (std::vector<std::string>{"F", "AE", "K", "T"}));

    // Slot 0 before the first word, the final slot after the last; the same list seen from every side.
    EXPECT_EQ(rr->noise[0]->at(0).token, "N1");
    EXPECT_EQ(rr->noise[2]->at(0).token, "M1");
    EXPECT_EQ(rr->noise[3]->size(), 2u);
    // These compare pointers, not contents. A displayed word and its outer sub-word must hold the
    // very same list, so that trimming a slot shows up wherever it is reached from.
    EXPECT_EQ(rr->words[0]->noiseBefore, rr->noise[0]);
    EXPECT_EQ(rr->orderedWords[0]->noiseAfter, rr->noise[1]);
    EXPECT_EQ(rr->orderedWords[1]->noiseBefore, rr->noise[1]);
    EXPECT_EQ(rr->words[0]->noiseAfter, rr->noise[2]);
    EXPECT_EQ(rr->words[1]->noiseBefore, rr->noise[2]);
    EXPECT_EQ(rr->orderedWords[2]->noiseAfter, rr->noise[3]);
    EXPECT_EQ(rr->words[1]->noiseAfter, rr->noise[3]);
    EXPECT_EQ(rr->words[0]->startTime(), 100);  // after the 100 ms noise token
    // The first displayed word spans six phonemes of 100 ms, so it runs from 100 to 700 across
    // both of its sub-words.
    EXPECT_EQ(rr->words[0]->endTime(), 700);
}

TEST_F(RecordingResultTest, AZeroScoreFailsUnlessACandidateIsTheSameSound) {
    struct Case {
        const char* name;
        PhonemeResult phoneme;
        bool fail;
    } cases[] = {
        {"scored", Token("AH0", 0.4f), false},
        {"zero, no candidates", Token("AH0", 0.0f), true},
        {"zero, same sound other stress", Token("AH0", 0.0f, 0, 0, std::vector<Candidate>{{"AH1", 5}}), false},
        {"zero, other sounds", Token("AH0", 0.0f, 0, 0, std::vector<Candidate>{{"IY", 5}, {"EH", 3}}), true},
        {"zero, empty candidates", Token("AH0", 0.0f, 0, 0, std::vector<Candidate>{}), true},
    };
    for (const Case& c : cases) {
        // The stress digit is ignored when sounds are compared, so AH1 rescues AH0. An empty
        // candidate list offers no sound and fails like a missing one.
        auto rr = Build("a", {Token("<s>"), c.phoneme, Token("</s>")});
        ASSERT_EQ(rr->orderedWords[0]->predictedPhonemes.size(), 1u) << c.name;
        EXPECT_EQ(rr->orderedWords[0]->predictedPhonemes[0].fail, c.fail) << c.name;
    }
}

TEST_F(RecordingResultTest, TheLastVerificationStreamWinsAndWithoutOneTheResultIsUnrecognized) {
    Message message = Verification(Stream("<s> AH </s>"));
    Result later = message.results->front();
    later.token_correctness = Stream("<s> EY </s>");
    Result other;
    other.corvane_object = "stt_results";
    other.token_correctness = Stream("<s> IY </s>");
    Result withoutStream;
    withoutStream.corvane_object = "speech_verification_results";
    // The order is AH, EY, a result of another kind, and a verification result without tokens. EY
    // must win, since neither of the last two counts as a verification stream even though they
    // come later.
    message.results->insert(message.results->end(), {later, other, withoutStream});
    auto rr = RecordingResult::GetResult(message, "a");
    EXPECT_EQ(rr->orderedWords[0]->phonemes(), (std::vector<std::string>{"EY"}));

    // One message has no results at all and the other has only a result of the wrong kind; both
    // must still yield the words, the noise slots and a zero rating for each word.
    for (const Message& empty : {Message{}, Message{"", std::vector<Result>{other}}}) {
        auto none = RecordingResult::GetResult(empty, "hello there");
        EXPECT_TRUE(none->unrecognized);
        EXPECT_EQ(none->words.size(), 2u);
        EXPECT_EQ(none->noise.size(), 3u);
        EXPECT_EQ(none->WordRatings(), (std::vector<float>{0.0f, 0.0f}));
    }
}

TEST_F(RecordingResultTest, AnUnrecognizedResultKeepsItsWordsButNoTokens) {
    // The stream would fit the prompt perfectly, so it is the first flag alone that empties the
    // result. The alert lists come back empty rather than filled with false.
    auto rr = RecordingResult::GetResult(true, Verification(Stream("N <s> HH AH L OW </s>")), "hello", true);
    EXPECT_TRUE(rr->unrecognized);
    EXPECT_TRUE(rr->orderedWords[0]->predictedPhonemes.empty());
    EXPECT_TRUE(rr->noise[0]->empty());
    EXPECT_FALSE(rr->Pass());
    EXPECT_EQ(rr->Percent(), 0);
    EXPECT_EQ(rr->Correctness(), 0.0f);
    EXPECT_EQ(rr->WordRatings(0), std::vector<float>{0.0f});
    EXPECT_TRUE(rr->GetNoiseAlerts().empty());
    EXPECT_TRUE(rr->GetPauseAlerts().empty());
    EXPECT_TRUE(rr->GetBrokenWordAlerts().empty());
    EXPECT_TRUE(rr->GetSlowSpeechAlerts().empty());
    EXPECT_TRUE(rr->GetAccentAlerts().empty());
}

TEST_F(RecordingResultTest, PunctuationOnlyTokensAreWordsWithoutSubWords) {
    auto rr = Build("hi - there", Stream("<s> HH AY </s> <s> DH EH R </s>"));
    ASSERT_EQ(rr->words.size(), 3u);
    EXPECT_TRUE(rr->words[1]->subWords.empty());
    EXPECT_EQ(rr->orderedWords.size(), 2u);
    // The dash has no phonemes and therefore none that failed, which rates it 1.
    EXPECT_EQ(rr->WordRatings(), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    // Recognised word 1 is THERE, because the dash takes up a displayed position but no recognised
    // one.
    EXPECT_EQ(rr->GetFromWordIndex(1), rr->words[2]);
    EXPECT_FALSE(rr->words[1]->startTime());
}

TEST_F(RecordingResultTest, MoreWordGroupsThanThePromptHasWordsIsAProcessingFailure) {
    EXPECT_THROW(Build("one", Stream("<s> W AH N </s> <s> T UW </s>")), std::runtime_error);
    // A surplus closing bracket followed by a token is refused just like a complete extra group.
    EXPECT_THROW(Build("one", Stream("<s> W AH N </s> </s> N")), std::runtime_error);
}

// A displayed word with `failed` failing phonemes out of `count`.
std::vector<PhonemeResult> WordWithFailures(int count, int failed) {
    std::vector<PhonemeResult> stream{Token("<s>")};
    // The failures come first, scored 0 with no candidates to rescue them; the others score 0.8.
    // Each phoneme lasts 90 ms in a 100 ms step.
    for (int i = 0; i < count; ++i) stream.push_back(Token("T", i < failed ? 0.0f : 0.8f, i * 100, i * 100 + 90));
    stream.push_back(Token("</s>"));
    return stream;
}

TEST_F(RecordingResultTest, RatesWordsByTheirShareOfFailedPhonemes) {
    struct Case {
        int count, failed;
        float rating;
    } cases[] = {{4, 0, 1.0f}, {4, 1, 0.5f}, {4, 2, 0.5f}, {4, 3, 0.0f}, {0, 0, 1.0f}};
    for (const Case& c : cases) {
        auto rr = Build("tea", WordWithFailures(c.count, c.failed));
        EXPECT_EQ(rr->WordRatings(), std::vector<float>{c.rating}) << c.failed << " of " << c.count;
        EXPECT_EQ(rr->Pass(), c.rating != 0.0f);
    }
}

TEST_F(RecordingResultTest, PercentRoundsHalvesToEvenAndCorrectnessIsTheMeanScore) {
    auto sevenOfEight = Build("tea", WordWithFailures(8, 1));
    // 7 of 8 is 87.5, which goes up to the even 88, while 1 of 8 is 12.5 and goes down to the even
    // 12. Ordinary rounding would give 13 for the second.
    EXPECT_EQ(sevenOfEight->Percent(), 88);
    // Seven scores of 0.8 and one of 0 average 5.6 / 8 = 0.7.
    EXPECT_NEAR(sevenOfEight->Correctness(), 0.7f, 1e-6);
    EXPECT_EQ(Build("tea", WordWithFailures(8, 7))->Percent(), 12);
    // With no phonemes there is nothing to divide by, and both figures are 0 although the word's
    // own rating is 1.
    EXPECT_EQ(Build("tea", WordWithFailures(0, 0))->Percent(), 0);
    EXPECT_EQ(Build("tea", WordWithFailures(0, 0))->Correctness(), 0.0f);
    auto rr = Build("well-known", Stream("<s> W EH L </s> <s> N OW N </s>"));
    // Changing the mark after the result was built still changes the ratings, so they are worked
    // out on each call. One failure in the three phonemes of KNOWN gives 0.5.
    rr->orderedWords[1]->predictedPhonemes[0].fail = true;
    EXPECT_EQ(rr->WordRatings(0), (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(rr->PhonemeRatings(0)->size(), 6u);
    // Phonemes of a displayed word are numbered across its sub-words, so index 3 is the first one
    // of KNOWN.
    EXPECT_EQ(rr->Phonemes(0)->at(3), "N");
    // There is only displayed word 0, so an index past the end or below zero yields an empty
    // optional.
    EXPECT_FALSE(rr->WordRatings(1));
    EXPECT_FALSE(rr->PhonemeRatings(-1));
    EXPECT_FALSE(rr->Phonemes(1));
}

TEST_F(RecordingResultTest, AlertsForNoisePausesBrokenWordsAndSlowSpeech) {
    // Second word starts 150 ms after the first ends, with one noise token between.
    std::vector<PhonemeResult> stream{Token("<s>"), Token("S", 0.9f, 0, 100), Token("IY", 0.9f, 100, 200),
                                      Token("</s>"), Token("N1"), Token("<s>"), Token("T", 0.9f, 350, 400),
                                      Token("UW", 0.9f, 430, 1000), Token("</s>")};
    auto rr = Build("see two", stream);
    EXPECT_EQ(rr->GetNoiseAlerts(), (std::vector<bool>{false, false, false}));
    // A single noise token is not enough for a noise alert, and the 150 ms gap is then reported as
    // a pause. With the second token added below, the same slot raises the noise alert and no
    // longer the pause.
    EXPECT_EQ(rr->GetPauseAlerts(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(rr->GetBrokenWordAlerts(), (std::vector<bool>{false, true}));   // 30 ms gap inside "two"
    EXPECT_EQ(rr->GetSlowSpeechAlerts(), (std::vector<bool>{false, true}));  // a 570 ms vowel

    stream.insert(stream.begin() + 4, Token("N0"));
    auto noisy = Build("see two", stream);
    EXPECT_EQ(noisy->GetNoiseAlerts(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(noisy->GetPauseAlerts(), (std::vector<bool>{false, false, false}));

    // A failed phoneme silences the broken-word and slow-speech alerts of its word.
    stream[7].score = 0.0f;
    auto failed = Build("see two", stream);
    EXPECT_EQ(failed->GetBrokenWordAlerts(), (std::vector<bool>{false, false}));
    EXPECT_EQ(failed->GetSlowSpeechAlerts(), (std::vector<bool>{false, false}));
    // One word has no gap between words, so the list is empty instead of holding a false for each
    // slot.
    EXPECT_TRUE(Build("see", Stream("<s> S IY </s>"))->GetPauseAlerts().empty());
}

TEST_F(RecordingResultTest, FindsTheDisplayedWordOfARecognisedWord) {
    // An empty stream is enough, because the mapping from recognised to displayed words depends on
    // the prompt alone.
    auto rr = Build("well-known fact", Stream(""));
    EXPECT_EQ(rr->GetFromWordIndex(0), rr->words[0]);
    EXPECT_EQ(rr->GetFromWordIndex(1), rr->words[0]);
    EXPECT_EQ(rr->GetFromWordIndex(2), rr->words[1]);
    // An index beyond the last recognised word falls back to the last displayed word.
    EXPECT_EQ(rr->GetFromWordIndex(9), rr->words[1]);
}

TEST_F(RecordingResultTest, LeadingHFailureIsWithdrawnWhenTheNoiseBeforeOfferedAnH) {
    std::vector<Candidate> offersH{{"K", 3}, {"HH", 4}};
    auto rr = RecordingResult::GetResult(
        false, Verification({Token("N", 0.5f, 0, 50, offersH), Token("<s>"), Token("HH", 0.0f, 50, 90),
                             Token("IY", 0.0f, 90, 200), Token("</s>")}),
        "he", true);
    EXPECT_FALSE(rr->orderedWords[0]->predictedPhonemes[0].fail);
    EXPECT_EQ(rr->orderedWords[0]->predictedPhonemes[0].score, 0.0f);

    auto noH = RecordingResult::GetResult(
        false, Verification({Token("N", 0.5f, 0, 50, std::vector<Candidate>{{"K", 3}}), Token("<s>"),
                             Token("HH", 0.0f, 50, 90), Token("IY", 0.8f, 90, 200), Token("</s>")}),
        "he", true);
    EXPECT_TRUE(noH->orderedWords[0]->predictedPhonemes[0].fail);  // noise before, no h: nothing else tried
}

TEST_F(RecordingResultTest, LeadingHWithoutNoiseTakesTheNextPhonemesScoreAndAZeroLengthSpan) {
    auto rr = RecordingResult::GetResult(
        false, Verification({Token("<s>"), Token("HH", 0.0f, 40, 90), Token("IY", 0.7f, 90, 200), Token("</s>")}),
        "he", true);
    const PhonemeResult& h = rr->orderedWords[0]->predictedPhonemes[0];
    EXPECT_FALSE(h.fail);
    EXPECT_FLOAT_EQ(h.score, 0.7f);
    // The start moves up to the old end at 90, so the borrowed phoneme takes no time of its own.
    EXPECT_EQ(h.time_start, 90);
    EXPECT_EQ(h.time_end, 90);
    // Not post-processed: left as the server said.
    auto raw = Build("he", {Token("<s>"), Token("HH", 0.0f, 40, 90), Token("IY", 0.7f, 90, 200), Token("</s>")});
    EXPECT_TRUE(raw->orderedWords[0]->predictedPhonemes[0].fail);
}

TEST_F(RecordingResultTest, NoiseThatIsAStretchedEdgePhonemeIsTrimmed) {
    std::vector<Candidate> offersS{{"S", 2}}, offersIY{{"IY", 2}}, offersNothing{{"Z", 1}};
    auto rr = RecordingResult::GetResult(
        false,
        Verification({Token("A", 0.1f, 0, 10, offersNothing), Token("B", 0.1f, 10, 20, offersS),
                      Token("C", 0.1f, 20, 30, offersS), Token("<s>"), Token("S", 0.9f, 30, 90),
                      Token("IY", 0.9f, 90, 200), Token("</s>"), Token("D", 0.1f, 200, 210, offersIY),
                      Token("E", 0.1f, 210, 220), Token("F", 0.1f, 220, 230, offersIY)}),
        "see", true);
    // Trimming works outward from the word. C and then B offer the word's first sound S and go,
    // while A offers only Z and ends it. On the far side D offers the last sound IY and goes, and
    // E stops the trimming, so F stays although it offers IY too.
    ASSERT_EQ(rr->noise[0]->size(), 1u);
    EXPECT_EQ(rr->noise[0]->at(0).token, "A");
    ASSERT_EQ(rr->noise[1]->size(), 2u);  // E has no candidates and stops the trailing side
    EXPECT_EQ(rr->noise[1]->at(0).token, "E");
}

struct RecordedCommit : RecordingCommitTarget {
    void SetScore(const std::string& previousIpa, const std::string& ipa, const std::string& nextIpa,
                  bool passed) override {
        // Each call becomes one string with its neighbours and verdict, so a single comparison
        // checks the values, the count and the order of the calls.
        scores.push_back(previousIpa + "|" + ipa + "|" + nextIpa + "|" + (passed ? "pass" : "fail"));
    }
    void UpdateVoicePrint() override { ++updates; }
    void CommitAccents(const AccentResults& accents) override { committed = accents; }
    std::vector<std::string> scores;
    int updates = 0;
    AccentResults committed;
};

TEST_F(RecordingResultTest, CommitsEveryPhonemeWithItsNeighboursInTheSubWordAndTheAccentFindings) {
    // The detector answers with one list per displayed word, the first empty and the second with
    // one finding, and also marks the word itself.
    RecordingResult::SetAccentDetector([](RecordingResult& rr) {
        rr.words[1]->accents.push_back("silent_h");
        return AccentResults{{}, {{"silent_h", AccentResultType::ACCENTED, 1.0f, 2.0f}}};
    });
    auto target = std::make_shared<RecordedCommit>();
    RecordingResult::SetCommitTarget(target);
    auto rr = Build("he-is hat", {Token("<s>"), Token("HH", 0.0f), Token("IY1"), Token("</s>"), Token("<s>"),
                                  Token("IH0"), Token("Z"), Token("</s>"), Token("<s>"), Token("HH"), Token("AE1"),
                                  Token("T"), Token("</s>")});
    EXPECT_EQ(rr->GetAccentAlerts(), (std::vector<bool>{false, true}));
    rr->CommitResults();
    // Neighbours stop at the edge of a sub-word: the i of HE has nothing after it and the ɪ of IS
    // nothing before it, although both belong to "he-is". That gives 2 + 2 + 3 = 7 entries, with
    // stress digits gone from the sounds.
    EXPECT_EQ(target->scores, (std::vector<std::string>{"|h|i|fail", "h|i||pass", "|ɪ|z|pass", "ɪ|z||pass",
                                                         "|h|æ|pass", "h|æ|t|pass", "æ|t||pass"}));
    EXPECT_EQ(target->updates, 1);
    ASSERT_EQ(target->committed.size(), 2u);
    EXPECT_EQ(target->committed[1][0].id, "silent_h");
}

TEST_F(RecordingResultTest, MistakenWordsAreReReadWithTheirAlternatePronunciations) {
    // "IS" heard with a rejected AY: re-read with the lexicon's pronunciation, scored from the candidates.
    auto rr = Build("is", {Token("<s>"), Token("AY", 0.0f, 0, 50, std::vector<Candidate>{{"IH", 300}, {"AY", 1}}),
                           Token("Z", 0.6f, 50, 100, std::vector<Candidate>{{"Z", 500}}), Token("</s>")});
    AnalyzeRecordingResult::FixMistakenWords(*rr, {"IS"});
    EXPECT_EQ(rr->orderedWords[0]->phonemes(), (std::vector<std::string>{"IH", "Z"}));
    // IH was never a token of its own; its 300 is the figure listed for IH among the candidates of
    // the rejected AY.
    EXPECT_EQ(rr->orderedWords[0]->predictedPhonemes[0].score, 300.0f);
    // The re-read word must take the old one's place in both lists and keep its noise slots, or
    // the two views of the result would drift apart.
    EXPECT_EQ(rr->words[0]->subWords[0], rr->orderedWords[0]);
    EXPECT_EQ(rr->orderedWords[0]->noiseAfter, rr->noise[1]);

    // A leading HH without candidates takes the next phoneme's score.
    auto h = Build("hat", {Token("<s>"), Token("HH", 0.0f, 10, 40), Token("AE", 0.5f, 40, 90), Token("</s>")});
    AnalyzeRecordingResult::FixMistakenWords(*h, {"HAT"});
    EXPECT_EQ(h->orderedWords[0]->predictedPhonemes[0].score, 0.5f);
    // Only the score is borrowed here. The end stays at 40, and the span is not moved as it is in
    // post-processing.
    EXPECT_EQ(h->orderedWords[0]->predictedPhonemes[0].time_end, 40);
}

TEST_F(RecordingResultTest, CompareWordsIsTheSignOfTheScoreDifference) {
    RecognizedWord a, b;
    a.predictedPhonemes = {Token("A", 0.5f), Token("B", 0.5f), Token("C", 9.0f)};
    b.predictedPhonemes = {Token("A", 0.7f), Token("B", 0.2f)};
    // Position by position the differences are -0.2 and 0.3, so a leads by 0.1 even before its
    // extra third phoneme. Swapping the arguments flips the sign.
    EXPECT_EQ(AnalyzeRecordingResult::CompareWords(a, b), 1);
    EXPECT_EQ(AnalyzeRecordingResult::CompareWords(b, a), -1);
    EXPECT_EQ(AnalyzeRecordingResult::CompareWords(a, a), 0);
}

}  // namespace
}  // namespace MERAK::LQ
