/*
 * Feeds literal strings to the server's input readers: ParseApiRequest for JSON bodies,
 * CookieValue for a cookie header and AppendPcm for raw audio bytes. Good input is checked by the
 * value read, bad input by an empty result or false.
 */
#include "server/api_request.h"

#include <gtest/gtest.h>

namespace tavimo::server {
namespace {

TEST(ApiRequestTest, ReadsTheTwoRequestsAndRefusesTheRest) {
    std::string error;
    // Keys match in any case, and only the first transcript is kept.
    auto create = ParseApiRequest(
        R"({"TYPE":"create-recognizer","recognizer-type":"constrained","Transcripts":["HELLO THERE","X"]})",
        error);
    ASSERT_TRUE(create) << error;
    EXPECT_EQ(create->type, ApiRequest::Type::CreateRecognizer);
    EXPECT_EQ(create->transcript, "HELLO THERE");
    auto bare = ParseApiRequest(R"({"type":"create-recognizer"})", error);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->transcript, "");
    auto remove = ParseApiRequest(R"({"type":"delete-recognizer","recognizer-id":"abc"})", error);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->recognizer_id, "abc");
    const std::string refused[] = {
        "",
        "{",
        "[]",
        R"({"type":1})",
        R"({"type":"launch"})",
        R"({"type":"delete-recognizer"})",
        R"({"type":"create-recognizer","transcripts":"HELLO"})",
        R"({"type":"create-recognizer","transcripts":[7]})",
        R"({"type":"create-recognizer","transcripts":[")" + std::string(kMaxTranscriptBytes + 1, 'A') +
            "\"]}",
        std::string(100, '[') + std::string(100, ']'),
    };
    for (const std::string& body : refused) {
        // Cleared so that the message of the body before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(ParseApiRequest(body, error)) << body.substr(0, 60);
        EXPECT_FALSE(error.empty()) << body.substr(0, 60);
    }
}

TEST(ApiRequestTest, ReadsCookiesAndSamples) {
    EXPECT_EQ(CookieValue("a=1; tavimo_session=s3cret; b=2", "tavimo_session"), "s3cret");
    EXPECT_EQ(CookieValue("tavimo_session=x", "tavimo_session"), "x");
    // The name must match whole, not as the tail of a longer one.
    EXPECT_EQ(CookieValue("xtavimo_session=x; other", "tavimo_session"), "");
    EXPECT_EQ(CookieValue("", "tavimo_session"), "");
    std::vector<std::int16_t> samples;
    // The length is given because the bytes hold zeros. Samples are little-endian: 00 80 is
    // 0x8000, or -32768.
    EXPECT_TRUE(AppendPcm(std::string("\x01\x00\xff\xff\x00\x80", 6), samples));
    EXPECT_EQ(samples, (std::vector<std::int16_t>{1, -1, -32768}));
    // Three bytes are one and a half samples: refused, with the earlier samples left as they were.
    EXPECT_FALSE(AppendPcm("abc", samples));
    EXPECT_EQ(samples.size(), 3u);
}

} // namespace
} // namespace tavimo::server
