/*
 * Drives a running VoiceServer over loopback HTTP the way a client does. A POST to /api creates a
 * recognizer and returns its id and a cookie; events to /recognize carry both and bring audio, end
 * the session and fetch the result; another /api request deletes it. Most tests share one server
 * and one lexicon, so sessions and counters outlive the test that made them, and tests must
 * compare metrics before and after. Speech comes from the synthesizer, and results are judged by
 * the share of phones that score above 0.
 */
#include "server/voice_server.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/speech_synthesizer.h"
#include "raw_connection.h"
#include "support/test_folders.h"
#include "voice/corvane_request.h"
#include "voice/lexicon.h"

namespace tavimo::server {
namespace {

// Audio goes to the server exactly as the app's client encodes it.
using MERAK::SRQ::VoiceRecognition::CorvaneRequest;

// One server with the real model for the whole program: loading it once keeps the tests quick.
class VoiceServerTest : public ::testing::Test {
protected:
    // The server is given a reference to the lexicon, so the lexicon is created first and
    // TearDownTestSuite deletes it last. Start() must come before the tests ask for Port().
    static void SetUpTestSuite() {
        lexicon_ = new MERAK::LQ::Lexicon(test::ReadFile(test::BuiltAssets() / "lexicon"));
        VoiceServerOptions options;
        options.workers = 2;
        // The tests never delete six of the sessions they create on this server. A new test should
        // delete its own, as Recognize does, to leave room under this bound.
        options.max_recognizers = 8;
        options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
        server_ = new VoiceServer(options, *lexicon_);
        server_->Start();
    }
    static void TearDownTestSuite() {
        delete server_;
        delete lexicon_;
    }

    struct Session {
        std::string id;
        std::string cookie; // "name=value" as the client sends it back
    };

    // Decoding in a sanitizer build on a busy machine can outlast the client's 5 s default.
    static httplib::Client Client() {
        // Each call builds a new client and so a new connection. A session is therefore held
        // together by its id and cookie alone, not by the connection its requests arrive on.
        httplib::Client client("127.0.0.1", server_->Port());
        client.set_read_timeout(std::chrono::seconds(120));
        return client;
    }

    static httplib::Result Api(const nlohmann::json& body, const std::string& cookie = "") {
        httplib::Headers headers = {{"Accept", "text/plain"}};
        // An absent cookie is left out altogether instead of being sent empty, as in the first
        // request of a session.
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        return Client().Post("/api", headers, body.dump(), "application/json");
    }

    static Session Create(const std::string& transcript) {
        // The inner braces around the transcript make a JSON array of one element, since the
        // request takes a list of transcripts.
        auto reply = Api({{"type", "create-recognizer"},
                          {"recognizer-type", "speech-verification"},
                          {"model-id", "speech-verification"},
                          {"synchronous", false},
                          {"transcripts", {transcript}}});
        EXPECT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        const std::string set_cookie = reply->get_header_value("Set-Cookie");
        // Keeps what stands before the first ';': "tavimo_session=abc; Path=/" becomes
        // "tavimo_session=abc". Attributes are for the client to obey and are not sent back. With
        // no ';', find gives npos and the whole value is kept.
        return {nlohmann::json::parse(reply->body).at("recognizerID"),
                set_cookie.substr(0, set_cookie.find(';'))};
    }

    static httplib::Result Event(const Session& session, const std::string& event, const std::string& body) {
        httplib::Headers headers = {{"event-type", event}, {"recognizer-id", session.id}};
        // An empty cookie sends no Cookie header, which is how a test plays a client that has
        // none.
        if (!session.cookie.empty()) headers.emplace("Cookie", session.cookie);
        return Client().Post("/recognize", headers, body, "application/octet-stream");
    }

    // A whole session as the app runs it: 5000-sample chunks, then the four closing requests.
    static nlohmann::json Recognize(const std::string& transcript, const std::vector<float>& samples) {
        const Session session = Create(transcript);
        // 12000 samples go out as 5000, 5000 and 2000; std::min keeps the last chunk inside the
        // vector. At 16 kHz a full chunk is 312.5 ms of sound, or 10000 bytes.
        for (std::size_t at = 0; at < samples.size(); at += 5000) {
            const std::vector<float> chunk(
                samples.begin() + static_cast<std::ptrdiff_t>(at),
                samples.begin() + static_cast<std::ptrdiff_t>(std::min(samples.size(), at + 5000)));
            EXPECT_EQ(Event(session, "streaming-audio", CorvaneRequest::ToPcm16(chunk))->status, 200);
        }
        // The order matters: audio must all be sent before end-session, and the result must be
        // fetched before the recognizer is deleted.
        EXPECT_EQ(Event(session, "clear-audio-queue", std::string(1, '\0'))->status, 200);
        EXPECT_EQ(Event(session, "end-session", std::string(1, '\0'))->status, 200);
        auto result = Event(session, "get-result", std::string(1, '\0'));
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(Api({{"type", "delete-recognizer"}, {"recognizer-id", session.id}}, session.cookie)->status,
                  200);
        // The reply is held here on the client, so it can still be parsed after the recognizer is
        // gone.
        return nlohmann::json::parse(result->body);
    }

    // Share of the transcript's phones with a score above 0.
    static double PassingShare(const nlohmann::json& message) {
        int phones = 0;
        int passing = 0;
        bool inside = false;
        for (const auto& token : message["results"].back()["token_correctness"]) {
            const std::string name = token["token"];
            if (name == "<s>" || name == "</s>") {
                inside = name == "<s>";
            } else if (inside) {
                ++phones;
                if (token["score"].get<double>() > 0) ++passing;
            }
        }
        // Without a single phone the share is 0, which avoids dividing by zero and fails the
        // callers that ask for a minimum.
        return phones == 0 ? 0.0 : static_cast<double>(passing) / phones;
    }

    static inline MERAK::LQ::Lexicon* lexicon_ = nullptr;
    static inline VoiceServer* server_ = nullptr;
};

TEST_F(VoiceServerTest, ScoresSynthesisedSpeechWordByWord) {
    // The same synthesised audio serves as input and as the measure for the times below, which
    // must not run past its end.
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("Hello, how are you today?");
    const nlohmann::json message = Recognize("HELLO HOW ARE YOU TODAY", speech.samples);
    const auto& result = message["results"].back();
    EXPECT_EQ(result["corvane_object"], "speech_verification_results");
    const auto& stream = result["token_correctness"];
    const std::vector<std::string> keys = {"HELLO", "HOW", "ARE", "YOU", "TODAY"};
    std::size_t word = 0;
    bool inside = false;
    std::vector<std::string> phones;
    // Starts must rise strictly; -1 lets the first token begin at 0 ms.
    int previous_start = -1;
    for (const auto& token : stream) {
        const std::string name = token["token"];
        // Word marks end their turn with continue, so the time and candidate checks further down
        // see only phones and the tokens between words.
        if (name == "<s>") {
            ASSERT_FALSE(inside);
            inside = true;
            phones.clear();
            continue;
        }
        if (name == "</s>") {
            ASSERT_TRUE(inside);
            // Must hold before keys[word] is read: a stream with a sixth word would index past the
            // five keys.
            ASSERT_LT(word, keys.size());
            const auto pronunciations = lexicon_->SearchForPhonemes(keys[word]);
            ASSERT_TRUE(pronunciations.has_value());
            // A word may have several pronunciations, and the phones gathered since "<s>" must
            // equal one of them in full, in order.
            EXPECT_NE(std::find(pronunciations->begin(), pronunciations->end(), phones),
                      pronunciations->end())
                << keys[word];
            inside = false;
            ++word;
            continue;
        }
        // Tokens outside a word are not gathered, but their times are still checked below.
        if (inside) phones.push_back(name);
        const int start = token["time_start"];
        EXPECT_GT(start, previous_start) << name;
        EXPECT_GT(token["time_end"].get<int>(), start) << name;
        // Times are in milliseconds: 16 samples at 16 kHz last one, so 32000 samples allow an end
        // of at most 2000.
        EXPECT_LE(token["time_end"].get<int>(), static_cast<int>(speech.samples.size() / 16));
        previous_start = start;
        for (const auto& candidate : token["candidates"]) {
            EXPECT_GE(candidate["score"].get<int>(), 1);
            EXPECT_LE(candidate["score"].get<int>(), 1000);
        }
    }
    // Without this, a stream that stopped after two good words would pass.
    EXPECT_EQ(word, keys.size());
    // Synthesised speech starts on the first sample and pauses in digital silence: the opening
    // "Hello" must still be heard, not taken for silence.
    int hello_phones = 0;
    for (const auto& token : stream) {
        const std::string name = token["token"];
        // Looks only at the first word. A token standing before the first "<s>" would be counted
        // too, so the total of 4 also shows that no silence was placed ahead of "Hello".
        if (name == "</s>") break;
        if (name == "<s>") continue;
        ++hello_phones;
        EXPECT_GT(token["score"].get<double>(), 0.0) << name;
        EXPECT_LT(token["time_start"].get<int>(), 300) << name;
    }
    EXPECT_EQ(hello_phones, 4);
    EXPECT_GE(PassingShare(message), 0.9);
}

TEST_F(VoiceServerTest, AnotherTranscriptScoresClearlyLower) {
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("The weather is lovely this morning");
    // The same audio is scored against both transcripts, so only the text can explain the gap.
    const double own = PassingShare(Recognize("THE WEATHER IS LOVELY THIS MORNING", speech.samples));
    const double other = PassingShare(Recognize("MY BROTHER PLAYS GUITAR EVERY NIGHT", speech.samples));
    EXPECT_GE(own, 0.6);
    // The limit moves with the real score: if the true transcript reaches 0.8, the other may reach
    // 0.5 at most.
    EXPECT_LE(other, own - 0.3);
}

TEST_F(VoiceServerTest, AReplacedWordFailsWhereTheSpokenOnePasses) {
    // Each stand-in has as many phonemes as the word it replaces.
    struct Case {
        const char* transcript;
        // Counted from 0, so 2 is SLEEP or DRIVE and 5 is TABLE or WINDOW.
        std::size_t word;
    };
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("Five cats sleep under the table");
    const Case cases[] = {{"FIVE CATS SLEEP UNDER THE TABLE", 2},
                          {"FIVE CATS DRIVE UNDER THE TABLE", 2},
                          {"FIVE CATS SLEEP UNDER THE WINDOW", 5}};
    auto word_share = [&](const Case& c) {
        const nlohmann::json message = Recognize(c.transcript, speech.samples);
        std::size_t word = 0;
        int phones = 0;
        int passing = 0;
        for (const auto& token : message["results"].back()["token_correctness"]) {
            const std::string name = token["token"];
            // The index rises at each "</s>", before the filter below looks at it. For word 2,
            // counting begins after the second "</s>" and stops at the third.
            if (name == "</s>") ++word;
            if (name == "<s>" || name == "</s>" || word != c.word) continue;
            ++phones;
            if (token["score"].get<double>() > 0) ++passing;
        }
        return phones == 0 ? -1.0 : static_cast<double>(passing) / phones;
    };
    // Equality is exact here, because a number divided by itself is 1.0: each phone of the spoken
    // word has to pass.
    EXPECT_EQ(word_share(cases[0]), 1.0);
    for (const Case& replaced : {cases[1], cases[2]})
        EXPECT_LE(word_share(replaced), 0.4) << replaced.transcript;
}

TEST_F(VoiceServerTest, RefusesBadRequestsWithoutDisturbingOthers) {
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("good morning");
    // This session gets its audio before the bad requests and is asked for its result after them,
    // which shows whether any of them disturbed it.
    const Session good = Create("GOOD MORNING");
    // Clients label raw bodies as form data; a whole chunk must still get through.
    auto chunk = Client().Post(
        "/recognize",
        {{"event-type", "streaming-audio"}, {"recognizer-id", good.id}, {"Cookie", good.cookie}},
        CorvaneRequest::ToPcm16(speech.samples), "application/x-www-form-urlencoded");
    ASSERT_TRUE(chunk);
    ASSERT_EQ(chunk->status, 200);
    // Supplies a valid cookie that belongs to someone else, and takes the oversized audio so that
    // the good session's sound stays as it was.
    const Session other = Create("HELLO");
    struct Case {
        const char* what;
        std::function<httplib::Result()> request;
        int status;
    };
    const Case cases[] = {
        {"another session's cookie",
         [&] {
             return Event({good.id, other.cookie}, "get-result", "x");
         },
         403},
        {"no cookie",
         [&] {
             return Event({good.id, ""}, "get-result", "x");
         },
         403},
        {"unknown id",
         [&] {
             return Event({"00000000000000000000000000000000", good.cookie}, "get-result", "x");
         },
         404},
        {"odd-length audio", [&] { return Event(good, "streaming-audio", "abc"); }, 400},
        {"unknown event", [&] { return Event(good, "rewind", "x"); }, 400},
        {"audio beyond the bound",
         [&] { return Event(other, "streaming-audio", std::string(2 * kMaxRecognizerSamples + 2, '\0')); },
         413},
        {"malformed JSON", [&] { return Client().Post("/api", "{\"type\": ", "application/json"); }, 400},
        {"deeply nested JSON",
         [&] {
             return Client().Post("/api", std::string(1000, '[') + std::string(1000, ']'),
                                  "application/json");
         },
         400},
        {"JSON body too large",
         [&] { return Client().Post("/api", std::string(kMaxJsonBytes + 1, ' '), "application/json"); }, 413},
        {"unknown request type",
         [&] {
             return Api({{"type", "reboot"}});
         },
         400},
        {"delete with another cookie",
         [&] {
             return Api({{"type", "delete-recognizer"}, {"recognizer-id", good.id}}, other.cookie);
         },
         403},
    };
    for (const Case& c : cases) {
        auto reply = c.request();
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what;
        // With exceptions off, a body that is not JSON parses to a discarded value, which is no
        // object. The check then fails with the body in its message instead of the test ending on
        // a throw.
        const auto body = nlohmann::json::parse(reply->body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body.contains("error")) << c.what << ": " << reply->body;
    }
    // There was no end-session before this. get-result on its own must still give the result, and
    // it ends the session, so the audio sent next gets 409.
    auto result = Event(good, "get-result", "x");
    ASSERT_EQ(result->status, 200);
    EXPECT_GE(PassingShare(nlohmann::json::parse(result->body)), 0.5);
    EXPECT_EQ(Event(good, "streaming-audio", "ab")->status, 409); // the session has ended
}

// The reply to each chunk is on its way at once, whole: a reply written in pieces waits for the
// client's delayed acknowledgement of the first (about 40 ms a request).
TEST_F(VoiceServerTest, EachReplyArrivesWhole) {
    const Session session = Create("HELLO");
    test::RawConnection raw(server_->Port());
    const std::string chunk(10000, '\0');
    // Written by hand so that one connection carries several requests. Content-Length must match
    // the chunk exactly, or the server would take the start of the next request for audio, or wait
    // for more.
    const std::string request = "POST /recognize HTTP/1.1\r\nHost: x\r\nevent-type: streaming-audio\r\n"
                                "recognizer-id: " +
                                session.id + "\r\nCookie: " + session.cookie +
                                "\r\nContent-Length: " + std::to_string(chunk.size()) + "\r\n\r\n" + chunk;
    // A fresh connection acknowledges at once; the delay shows on the requests that follow.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(raw.Send(request));
        const std::string first = raw.ReadOnce(std::chrono::seconds(5));
        EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
        // The headers and the whole body must both be in the first read; a reply split in two
        // would show only its start here.
        EXPECT_NE(first.find("\r\n\r\n{\"status\":\"ok\"}"), std::string::npos)
            << "request " << i << ": " << first;
        // After a split reply the rest is read off now, so that it is not taken for the start of
        // the next one.
        if (first.find("{\"status\":\"ok\"}") == std::string::npos) raw.ReadOnce(std::chrono::seconds(5));
    }
}

// Clients that hold connections open without finishing a request (a header line now and then), or
// keep them alive and idle, outnumber every thread the server has; a session must still go through.
TEST_F(VoiceServerTest, ASessionCompletesWhileSlowAndIdleClientsHoldConnections) {
    // The vectors own the connections and keep them open until the test ends, through the whole
    // session below.
    std::vector<std::unique_ptr<test::RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<test::RawConnection>(server_->Port()));
        // No empty line follows, so the header section stays unfinished and the server cannot
        // answer yet.
        ASSERT_TRUE(slow.back()->Send("POST /api HTTP/1.1\r\nHost: x\r\nX-Slow: 1\r\n"));
    }
    std::vector<std::unique_ptr<test::RawConnection>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<test::RawConnection>(server_->Port()));
        ASSERT_TRUE(idle.back()->Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
        // Waiting for the reply proves that the server took the connection up; from here on it is
        // kept alive with nothing to do.
        ASSERT_NE(idle.back()->ReadReply(std::chrono::seconds(5)), "");
    }
    // One more header line, still without the empty one, makes these clients slow instead of
    // silent. With the idle ones they hold 16 connections while the server has 2 workers.
    for (auto& connection : slow)
        ASSERT_TRUE(connection->Send("X-Slower: 2\r\n"));
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("good morning");
    EXPECT_GE(PassingShare(Recognize("GOOD MORNING", speech.samples)), 0.5);
}

// One streaming-audio body may carry all the audio a recognizer takes; beyond that it is refused
// with 413 (never taken as success with the audio dropped) and the session goes on.
TEST_F(VoiceServerTest, AudioBodiesBeyondTheCapAreRefusedAndTheSessionGoesOn) {
    struct Case {
        const char* what;
        std::size_t bytes;
        int status;
    };
    // One byte over may also be an odd length, for which a small body gets 400. Expecting 413
    // means the size is judged first.
    const Case cases[] = {{"one byte over", kMaxBodyBytes + 1, 413},
                          {"one sample over", kMaxBodyBytes + 2, 413},
                          {"far over", 100u * 1024u * 1024u, 413}};
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("good morning");
    const Session session = Create("GOOD MORNING");
    // All the refusals hit one session. The speech sent after them must still be accepted and
    // recognised, so no part of a refused body may count towards the audio the session can take.
    for (const Case& c : cases) {
        auto reply = Event(session, "streaming-audio", std::string(c.bytes, '\0'));
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what;
    }
    ASSERT_EQ(Event(session, "streaming-audio", CorvaneRequest::ToPcm16(speech.samples))->status, 200);
    ASSERT_EQ(Event(session, "end-session", std::string(1, '\0'))->status, 200);
    auto result = Event(session, "get-result", std::string(1, '\0'));
    ASSERT_EQ(result->status, 200);
    EXPECT_GE(PassingShare(nlohmann::json::parse(result->body)), 0.5);

    const Session full = Create("GOOD MORNING");
    // The body limit and the recognizer's audio limit meet here: one body at the cap fills the
    // recognizer, and a single further sample of 2 bytes is too much.
    EXPECT_EQ(Event(full, "streaming-audio", std::string(kMaxBodyBytes, '\0'))->status, 200) << "at the cap";
    EXPECT_EQ(Event(full, "streaming-audio", "ab")->status, 413) << "past the recognizer's audio";
}

// Aligning a transcript to sound that holds no speech would find a path and score it as a poor
// attempt; the reply says that nothing was heard, as a result without a token stream.
TEST_F(VoiceServerTest, SilenceNoiseOrAToneComeBackAsNoSpeechHeard) {
    std::vector<float> noise(48000);
    // A fixed seed gives the same noise on each run. The arithmetic wraps at 32 bits, which is
    // well defined for an unsigned type.
    std::uint32_t state = 1;
    for (float& sample : noise) {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 gives 0 up to
        // but not including 1, then -0.2 to 0.2. The first state, 1015568748, becomes 3967065 and
        // then about -0.105.
        sample = static_cast<float>(state >> 8) / 16777216.0f * 0.4f - 0.2f;
    }
    std::vector<float> tone(16000);
    // One second of sound. The phase is worked out in double so that it stays accurate at large i,
    // and only the finished sine becomes a float.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * static_cast<float>(
                             std::sin(2.0 * 3.14159265358979 * 220.0 * static_cast<double>(i) / 16000.0));
    const std::pair<const char*, std::vector<float>> cases[] = {
        {"three seconds of silence", std::vector<float>(48000, 0.0f)},
        {"noise", noise},
        {"a 220 Hz tone", tone}};
    for (const auto& [what, samples] : cases) {
        const nlohmann::json message = Recognize("HELLO", samples);
        ASSERT_TRUE(message["results"].is_array()) << what;
        const auto& result = message["results"].back();
        EXPECT_EQ(result["corvane_object"], "speech_verification_results") << what;
        // A missing token stream is the sign a client can test for, so an empty one would not do.
        EXPECT_FALSE(result.contains("token_correctness")) << what << ": " << message.dump();
        EXPECT_EQ(result["status"], "no speech heard") << what;
    }
}

// Operators see the server's state without a session, and nothing that would let them into one.
TEST_F(VoiceServerTest, HealthAndMetricsCountSessionsWithoutNamingThem) {
    auto health = Client().Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(nlohmann::json::parse(health->body)["status"], "ok");
    // Finds a sample by its whole line start: the newline before and the space after keep a longer
    // name, or one with labels, from matching. The + 2 skips those two characters. -1 stands for
    // an absent metric, so two absent counters cannot pass for a rise.
    auto metric = [](const std::string& text, const std::string& name) {
        const std::size_t at = text.find("\n" + name + " ");
        return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + 2));
    };
    // Other tests have already moved the counters of the shared server, so only the differences
    // mean anything.
    const std::string before = Client().Get("/metrics")->body;
    const Session idle = Create("HELLO");
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("hello");
    Recognize("HELLO", speech.samples);
    // Forces a 403 so that the error counter looked up below exists, whichever tests ran before.
    EXPECT_EQ(Event({idle.id, "tavimo_session=wrong"}, "get-result", "x")->status, 403);
    auto after = Client().Get("/metrics");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    const std::string& text = after->body;
    // Two sessions were started, the idle one and the one in Recognize, but only the latter was
    // carried to its end.
    EXPECT_EQ(metric(text, "tavimo_voice_sessions_started_total"),
              metric(before, "tavimo_voice_sessions_started_total") + 2);
    EXPECT_EQ(metric(text, "tavimo_voice_sessions_finished_total"),
              metric(before, "tavimo_voice_sessions_finished_total") + 1);
    EXPECT_GE(metric(text, "tavimo_voice_live_recognizers"), 1);
    EXPECT_GT(metric(text, "tavimo_voice_audio_seconds_total"),
              metric(before, "tavimo_voice_audio_seconds_total"));
    EXPECT_GE(metric(text, "tavimo_voice_result_latency_seconds_count"), 1);
    EXPECT_GT(metric(text, "process_resident_memory_bytes"), 1e6);
    EXPECT_NE(text.find("tavimo_voice_errors_total{status=\"403\"}"), std::string::npos) << text;
    EXPECT_EQ(text.find(idle.id), std::string::npos);
    // Looks for the value after '=' alone, since the secret part could appear without the cookie's
    // name.
    EXPECT_EQ(text.find(idle.cookie.substr(idle.cookie.find('=') + 1)), std::string::npos);
    EXPECT_EQ(Client().Post("/health", "", "text/plain")->status, 405);
}

// While draining, new recognizers are refused and /health says so, but live sessions go on.
TEST_F(VoiceServerTest, ADrainingServerFinishesLiveSessionsAndRefusesNewOnes) {
    VoiceServerOptions options;
    options.workers = 1;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    // Draining would refuse the sessions of later tests, so this test has a server of its own. The
    // port is left at its default and read back from Port(), which lets it run beside the shared
    // server.
    VoiceServer draining(options, *lexicon_);
    draining.Start();
    httplib::Client to("127.0.0.1", draining.Port());
    auto create = [&] {
        // Gives only the type and the transcripts, so the other fields that Create sends must be
        // optional.
        return to.Post("/api", R"({"type":"create-recognizer","transcripts":["HELLO"]})", "application/json");
    };
    auto live = create();
    ASSERT_EQ(live->status, 200);
    const std::string id = nlohmann::json::parse(live->body)["recognizerID"];
    const std::string cookie =
        live->get_header_value("Set-Cookie").substr(0, live->get_header_value("Set-Cookie").find(';'));
    // The live session has to exist before this call; the same create request afterwards is
    // answered with 503.
    draining.BeginDrain();
    EXPECT_EQ(to.Get("/health")->status, 503);
    EXPECT_EQ(create()->status, 503);
    // Still one: the refused request must not leave a recognizer behind.
    EXPECT_EQ(draining.LiveRecognizers(), 1u);
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("hello");
    auto event = [&](const char* type, const std::string& body) {
        return to
            .Post("/recognize", {{"event-type", type}, {"recognizer-id", id}, {"Cookie", cookie}}, body,
                  "application/octet-stream")
            ->status;
    };
    EXPECT_EQ(event("streaming-audio", CorvaneRequest::ToPcm16(speech.samples)), 200);
    EXPECT_EQ(event("end-session", std::string(1, '\0')), 200);
    EXPECT_EQ(event("get-result", std::string(1, '\0')), 200);
    EXPECT_EQ(to.Post("/api", {{"Cookie", cookie}},
                      R"({"type":"delete-recognizer","recognizer-id":")" + id + "\"}", "application/json")
                  ->status,
              200);
    // Deleting the last session brings the count to 0, the sign that the drain is complete.
    EXPECT_EQ(draining.LiveRecognizers(), 0u);
}

// Two servers on one port would each take some of a session's requests.
TEST_F(VoiceServerTest, ABusyPortIsRefusedWithTheAddress) {
    VoiceServerOptions options;
    // Takes the port the shared server already holds, in place of the default used elsewhere.
    options.port = server_->Port();
    options.workers = 1;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    // Built outside the try block: the constructor must succeed, and the port is claimed only in
    // Start().
    VoiceServer second(options, *lexicon_);
    try {
        second.Start();
        FAIL() << "a second server listens on the same port";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what())
                      .find("127.0.0.1:" + std::to_string(server_->Port()) + " is already in use"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace tavimo::server
