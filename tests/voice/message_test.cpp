/*
 * Pins down how the recognition server's JSON replies become typed messages. Member names match in
 * whatever case they arrive, unknown members are ignored, and absent or null ones leave the
 * defaults. A member of the wrong type refuses the whole message and fills in the error text.
 * Numbers too large for an int are clamped to its limits.
 */
#include <gtest/gtest.h>

#include "voice/message.h"

namespace MERAK::SRQ::VoiceRecognition {
namespace {

TEST(Message, ReadsMembersRegardlessOfCaseAndKeepsDefaultsForTheAbsent) {
    std::string error;
    auto message = ParseMessage(R"({"RESULTS": [{"Corvane_Object": "speech_verification_results",
        "Token_Correctness": [{"TOKEN": "HH", "score": 0.93, "time_START": 120, "time_end": 190.7,
                               "Candidates": [{"token": "HH", "Score": 930}]},
                              {"token": "<s>"}],
        "stt_results": {"transcript": "HELLO", "unknown": [1, 2]}, "extra": true}]})",
                                &error);
    ASSERT_TRUE(message) << error;
    ASSERT_TRUE(message->results);
    ASSERT_EQ(message->results->size(), 1u);
    const Result& result = message->results->front();
    EXPECT_EQ(result.corvane_object, "speech_verification_results");
    ASSERT_TRUE(result.token_correctness);
    const PhonemeResult& hh = (*result.token_correctness)[0];
    EXPECT_EQ(hh.token, "HH");
    EXPECT_FLOAT_EQ(hh.score, 0.93f);
    EXPECT_EQ(hh.time_start, 120);
    // A fractional time is cut, not rounded: 190.7 becomes 190.
    EXPECT_EQ(hh.time_end, 190);
    ASSERT_TRUE(hh.candidates);
    EXPECT_EQ((*hh.candidates)[0].score, 930);
    // The "<s>" entry carries just a token, so its score stays at 0 and its candidates stay unset,
    // which is distinct from an empty list.
    const PhonemeResult& start = (*result.token_correctness)[1];
    EXPECT_EQ(start.score, 0.0f);
    EXPECT_FALSE(start.candidates);
    EXPECT_FALSE(result.nbest);
    ASSERT_TRUE(result.stt_results);
    EXPECT_EQ(result.stt_results->transcript, "HELLO");
}

TEST(Message, AbsentResultsAndNullMembersAreDefaults) {
    auto message = ParseMessage(R"({"message": null, "results": null})");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->results);
    EXPECT_TRUE(message->message.empty());
}

TEST(Message, RefusesWhatIsNotAResult) {
    // Besides broken JSON, the list covers a wrong type at each depth: the root, results, an
    // element of results, a token's score and stt_results.
    for (const char* text : {"", "not json", "[1, 2]", R"({"results": 5})", R"({"results": [7]})",
                             R"({"results": [{"token_correctness": [{"score": "high"}]}]})",
                             R"({"results": [{"stt_results": []}]})"}) {
        std::string error;
        EXPECT_FALSE(ParseMessage(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A hundred unclosed brackets must end in a refusal, not in runaway recursion. The call also
    // leaves out the error pointer, which is optional.
    std::string deep(100, '[');
    EXPECT_FALSE(ParseMessage(R"({"results": )" + deep));
}

TEST(Message, HugeNumbersSaturateInsteadOfOverflowing) {
    auto message = ParseMessage(R"({"results": [{"score": 1e300, "version": -1e300, "silence_score": 18446744073709551615}]})");
    ASSERT_TRUE(message);
    const Result& result = message->results->front();
    // 18446744073709551615 is the largest unsigned 64-bit value, and a plain cast would typically
    // turn it into -1. Saturation has to cover that integer case as well as the floating-point
    // 1e300.
    EXPECT_EQ(result.score, std::numeric_limits<int>::max());
    EXPECT_EQ(result.version, std::numeric_limits<int>::min());
    EXPECT_EQ(result.silence_score, std::numeric_limits<int>::max());
}

TEST(RecognizerID, ReadsTheIdRegardlessOfCase) {
    auto id = ParseRecognizerID(R"({"recognizerid": "abc-123"})");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->recognizerID, "abc-123");
    // A numeric id is refused, not converted to the string "5".
    EXPECT_FALSE(ParseRecognizerID(R"({"recognizerID": 5})"));
}

}  // namespace
}  // namespace MERAK::SRQ::VoiceRecognition
