/*
 * Feeds wire text to a request reader and checks the state it ends in: Complete, with a request to
 * take, or Failed, with a status and a message. Feed returns how many bytes it used, so the caller
 * can keep what lies past the end of one request and feed it again after Take, which makes the
 * reader ready for the next one.
 */
#include "server/http_request_reader.h"

#include <gtest/gtest.h>

namespace tavimo::server {
namespace {

// Limits low enough for short literals to cross them: a length of 17, five headers or a
// 300-character value is too much.
HttpLimits Small() {
    HttpLimits limits;
    limits.max_header_bytes = 256;
    limits.max_headers = 4;
    limits.max_body_bytes = 16;
    return limits;
}

TEST(HttpRequestReaderTest, ReadsARequestInPiecesAndStopsAtItsEnd) {
    HttpRequestReader reader(Small());
    const std::string wire = "POST /recognize?x=1 HTTP/1.1\r\nHost: a\r\nevent-type:  streaming-audio \r\n"
                             "Content-Length: 4\r\n\r\nabcdGET /health HTTP/1.1\r\n\r\n";
    std::size_t at = 0;
    // One byte at a time: the blank line that ends the head may straddle reads.
    while (reader.Current() == HttpRequestReader::State::Reading && at < wire.size())
        at += reader.Feed(std::string_view(wire).substr(at, 1));
    // The loop stopped as soon as the state left Reading, so `at` now stands on the G of the
    // second request.
    ASSERT_EQ(reader.Current(), HttpRequestReader::State::Complete);
    const HttpRequest first = reader.Take();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, "/recognize");
    EXPECT_EQ(first.Header("EVENT-TYPE"), "streaming-audio");
    EXPECT_EQ(first.body, "abcd");
    EXPECT_TRUE(first.KeepAlive());
    // The whole second request goes in with one call, which must use it to the last byte.
    at += reader.Feed(std::string_view(wire).substr(at));
    EXPECT_EQ(at, wire.size());
    ASSERT_EQ(reader.Current(), HttpRequestReader::State::Complete);
    EXPECT_EQ(reader.Take().path, "/health");
}

TEST(HttpRequestReaderTest, RefusesWhatItCannotReadSafely) {
    struct Case {
        const char* what;
        std::string wire;
        int status;
    };
    // Some cases are refused before the request is whole. The length of 17 is one over the cap and
    // fails with no body byte sent; the 300-character header fails although no blank line ever
    // ends the head. The huge length does not fit in 64 bits, so it counts as malformed (400) and
    // not as too large (413).
    const Case cases[] = {
        {"no version", "GET /\r\n\r\n", 400},
        {"absolute target", "GET http://a/ HTTP/1.1\r\n\r\n", 400},
        {"space in target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505},
        {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
        {"space before colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
        {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400},
        {"control character in a value", std::string("GET / HTTP/1.1\r\nA: b\x01\r\n\r\n"), 400},
        {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"body over the cap", "POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", 413},
        {"too many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n", 431},
        {"head over the cap", "GET / HTTP/1.1\r\nA: " + std::string(300, 'x'), 431},
    };
    for (const Case& c : cases) {
        HttpRequestReader reader(Small());
        reader.Feed(c.wire);
        ASSERT_EQ(reader.Current(), HttpRequestReader::State::Failed) << c.what;
        EXPECT_EQ(reader.FailureStatus(), c.status) << c.what;
        EXPECT_FALSE(reader.FailureMessage().empty()) << c.what;
    }
}

TEST(HttpRequestReaderTest, KnowsWhenTheClientKeepsTheConnection) {
    struct Case {
        std::string wire;
        bool keep;
    };
    // HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 closes unless told to keep it;
    // the cases take both defaults and both overrides.
    const Case cases[] = {{"GET / HTTP/1.1\r\n\r\n", true},
                          {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
                          {"GET / HTTP/1.0\r\n\r\n", false},
                          {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true}};
    for (const Case& c : cases) {
        HttpRequestReader reader;
        reader.Feed(c.wire);
        ASSERT_EQ(reader.Current(), HttpRequestReader::State::Complete) << c.wire;
        EXPECT_EQ(reader.Take().KeepAlive(), c.keep) << c.wire;
    }
}

} // namespace
} // namespace tavimo::server
