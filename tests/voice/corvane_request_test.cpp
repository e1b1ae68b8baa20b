/*
 * Runs speech requests against a fake HTTP server and checks what is sent, in which order, and how
 * a session ends. A session is started, fed samples and ended; its messages wait in a queue and go
 * out one after another while the test drives the loop with RunUntil. The create reply supplies
 * the recognizer id and cookie that the later messages carry. An HTTP error, too much audio, a
 * timeout or a throwing listener reports one error and empties the queue, so the remaining
 * messages are never sent. The last test covers the wrapper that writes the raw reply to a disk
 * file.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/globals.h"
#include "support/test_folders.h"
#include "voice/corvane_request.h"
#include "voice/save_corvane_request.h"
#include "voice/voice_loop.h"

namespace MERAK::SRQ::VoiceRecognition {
namespace {

using tavimo::test::FakeVoiceServer;
using tavimo::test::VoiceLoop;
using Events = std::vector<std::string>;

// One session with its outcome recorded.
struct Session {
    // The callbacks capture this, so a Session must stay where it was built: a copy or move would
    // leave them writing to the old object. They are set before Start so that no outcome is
    // missed.
    explicit Session(std::vector<std::string> transcripts = {"HELLO WORLD"})
        : request(CorvaneRequest::Create(std::move(transcripts), Recognizer_Type::SPEECH_VERIFICATION)) {
        request->OnError = [this](CorvaneRequest&, const std::string& message) { errors.push_back(message); };
        request->OnComplete = [this](CorvaneRequest&, const Message& reply) { result = reply; };
        request->OnCompleteText = [this](CorvaneRequest&, const std::string& text) { resultText = text; };
    }
    // Both halves are needed: between two messages the queue can be empty while the last request
    // is still out. It also holds for a failed session, because failing empties the queue, so
    // tests must check errors separately.
    bool Finished() const { return !request->reqInFlight() && request->QueuedCount() == 0; }

    std::shared_ptr<CorvaneRequest> request;
    std::vector<std::string> errors;
    std::optional<Message> result;
    std::optional<std::string> resultText;
};

// Built by count, because the literal "\0" would convert to an empty string. It is the body
// expected from messages that carry no audio.
const std::string kZeroByte(1, '\0');

TEST(CorvaneRequest, SendsTheSixMessagesInOrderWithIdAndCookieFilledAtSendTime) {
    VoiceLoop voice;
    // Only the name=value part of this cookie is expected back; the Path attribute is for the
    // client.
    voice.server.SetRecognizer("rec-7", "sid=abc; Path=/");
    voice.server.SetResult(R"({"results": [{"corvane_object": "speech_verification_results"}]})");
    Session session;
    session.request->Start();
    // Queued before the create reply can have arrived.
    session.request->SendData(std::vector<float>{0.5f, -1.0f});
    session.request->SendData(std::vector<float>{1.0f});
    session.request->End();
    ASSERT_TRUE(voice.RunUntil([&] { return session.Finished(); }));

    EXPECT_TRUE(session.errors.empty());
    auto requests = voice.server.Requests();
    Events events;
    for (auto& request : requests) events.push_back(request.event);
    // There are six kinds of message, but two audio chunks make seven requests.
    EXPECT_EQ(events, (Events{"create-recognizer", "streaming-audio", "streaming-audio", "clear-audio-queue",
                              "end-session", "get-result", "delete-recognizer"}));

    const auto& create = requests[0];
    EXPECT_EQ(create.path, "/api");
    EXPECT_EQ(create.body, R"({"type":"create-recognizer","recognizer-type":"speech-verification",)"
                           R"("model-id":"speech-verification","synchronous":false,"transcripts":["HELLO WORLD"]})");
    EXPECT_EQ(create.Header("Content-type"), "application/json");
    EXPECT_EQ(create.Header("Accept"), "text/plain");
    // The cookie arrives with the reply to this request, so it cannot be on it yet.
    EXPECT_FALSE(create.Header("Cookie"));

    // These messages were queued before the id and cookie were known, so finding both here shows
    // they are filled in when a message is sent, not when it is queued.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].Header("Cookie"), "sid=abc") << events[i];
    }
    for (std::size_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(requests[i].path, "/recognize");
        EXPECT_EQ(requests[i].Header("event-type"), events[i]);
        EXPECT_EQ(requests[i].Header("recognizer-id"), "rec-7") << events[i];
    }
    // 0.5 * 32767 is 16383.5, cut to 16383 or 0x3FFF, sent as FF 3F. -32767 is 0x8001, sent as 01
    // 80.
    EXPECT_EQ(requests[1].body, std::string("\xFF\x3F\x01\x80", 4));  // 16383, -32767 little-endian
    EXPECT_EQ(requests[2].body, std::string("\xFF\x7F", 2));
    for (std::size_t i = 3; i <= 5; ++i) EXPECT_EQ(requests[i].body, kZeroByte);
    // The delete goes to /api like the create, with the id in its JSON body instead of a header.
    EXPECT_EQ(requests[6].path, "/api");
    EXPECT_EQ(requests[6].body, R"({"type":"delete-recognizer","recognizer-id":"rec-7"})");
    EXPECT_EQ(requests[6].Header("Content-type"), "application/json");

    ASSERT_TRUE(session.result);
    ASSERT_TRUE(session.result->results);
    EXPECT_EQ(session.result->results->front().corvane_object, "speech_verification_results");
    EXPECT_EQ(session.resultText, R"({"results": [{"corvane_object": "speech_verification_results"}]})");
    EXPECT_EQ(session.request->TotalSamples(), 3);
}

TEST(CorvaneRequest, RefusesAudioBeyondTheLimitOnceAndDropsTheRest) {
    VoiceLoop voice;
    Session session;
    session.request->Start();
    std::vector<float> chunk(5000, 0.1f);
    // 48 chunks of 5000 samples bring the total exactly to the limit.
    for (int i = 0; i < 48; ++i) session.request->SendData(chunk);  // exactly 240000: all accepted
    EXPECT_TRUE(session.errors.empty());
    EXPECT_EQ(session.request->TotalSamples(), 240000);
    // The total is 240000 before this chunk, which is not over the limit, so it passes and makes
    // 245000. The next chunk finds 245000 and is refused.
    session.request->SendData(chunk);  // tested before adding: still accepted
    EXPECT_TRUE(session.errors.empty());
    session.request->SendData(chunk);
    session.request->SendData(chunk);
    // Two chunks were refused but only one error is reported, because the session has already
    // failed by the second.
    EXPECT_EQ(session.errors, (std::vector<std::string>{"Exceeeding Max Audio length of 240000"}));
    EXPECT_EQ(session.request->QueuedCount(), 0u);
    // End on a failed session must queue nothing more, which the event list below confirms.
    session.request->End();
    ASSERT_TRUE(voice.RunUntil([&] { return session.Finished(); }));
    // Only the request already in flight went out; the recognizer is not deleted.
    EXPECT_EQ(voice.server.Events(), (Events{"create-recognizer"}));
}

TEST(CorvaneRequest, OneHugeChunkOnAFreshSessionIsAccepted) {
    VoiceLoop voice;
    Session session;
    session.request->Start();
    // The limit is compared with the total before the chunk is added. That total is 0 here, so
    // 300000 samples pass in one call.
    session.request->SendData(std::vector<float>(300000, 0.0f));
    EXPECT_TRUE(session.errors.empty());
    EXPECT_EQ(session.request->TotalSamples(), 300000);
}

TEST(CorvaneRequest, AnHttpErrorStatusFailsTheSessionAndEmptiesTheQueue) {
    VoiceLoop voice;
    // Only the first audio request reaches the server. Its failure discards the second chunk and
    // the closing messages.
    voice.server.FailEvent("streaming-audio", 500);
    Session session;
    session.request->Start();
    session.request->SendData(std::vector<float>(10, 0.1f));
    session.request->SendData(std::vector<float>(10, 0.1f));
    session.request->End();
    ASSERT_TRUE(voice.RunUntil([&] { return session.Finished(); }));
    ASSERT_EQ(session.errors.size(), 1u);
    // rfind with position 0 is a prefix test, so the text after the status may vary.
    EXPECT_EQ(session.errors[0].rfind("Corvane request www.error : HTTP 500", 0), 0u) << session.errors[0];
    EXPECT_EQ(voice.server.Events(), (Events{"create-recognizer", "streaming-audio"}));
    EXPECT_FALSE(session.result);
}

TEST(CorvaneRequest, AnUnreachableServerIsATransportError) {
    VoiceLoop voice;
    std::string closed;
    {
        // This server lives just long enough to be given a port. Once it is destroyed, nothing
        // listens at that address and connecting fails.
        FakeVoiceServer gone;
        closed = gone.BaseUrl();
    }
    // Must come before Start, so that the create request already goes to the closed port.
    MERAK::Common::Model::Globals::Instance().Set("env.voiceServer", closed);
    Session session;
    session.request->Start();
    ASSERT_TRUE(voice.RunUntil([&] { return !session.errors.empty(); }));
    EXPECT_EQ(session.errors[0].rfind("Corvane request www.error : ", 0), 0u) << session.errors[0];
    EXPECT_GT(session.errors[0].size(), std::string("Corvane request www.error : ").size());
}

TEST(CorvaneRequest, TimesOutFifteenSecondsAfterEndAndNeverReportsTheLateResult) {
    VoiceLoop voice;
    voice.server.HoldEvent("get-result");
    voice.server.SetResult(R"({"results": []})");
    Session session;
    session.request->Start();
    session.request->End();
    // Waits until the server really holds get-result before moving the clock, so the timeout
    // strikes while a request is in flight.
    ASSERT_TRUE(voice.RunUntil([&] { return voice.server.HeldCount("get-result") == 1; }));
    // 14.9 s stays below the fifteen second limit, and the further 0.2 s takes it to 15.1. A frame
    // must run after each step for the timeout to be noticed.
    voice.clock.Advance(14.9);
    voice.loop.RunFrame();
    EXPECT_TRUE(session.errors.empty());
    voice.clock.Advance(0.2);
    voice.loop.RunFrame();
    EXPECT_EQ(session.errors, (std::vector<std::string>{"Timeout reached"}));

    // The held reply now arrives and ends the request in flight, but the session has already
    // failed, so it must not reach OnComplete. The delete message was dropped with the queue.
    voice.server.Release();
    ASSERT_TRUE(voice.RunUntil([&] { return !session.request->reqInFlight(); }));
    EXPECT_FALSE(session.result);
    EXPECT_EQ(voice.server.Events(),
              (Events{"create-recognizer", "clear-audio-queue", "end-session", "get-result"}));
}

TEST(CorvaneRequest, AFinishedSessionDoesNotTimeOut) {
    VoiceLoop voice;
    Session session;
    session.request->Start();
    session.request->End();
    ASSERT_TRUE(voice.RunUntil([&] { return session.Finished(); }));
    // Twenty seconds is well past the limit, so an error here would mean the timer survived
    // completion.
    voice.clock.Advance(20.0);
    voice.loop.RunFrame();
    EXPECT_TRUE(session.errors.empty());
    EXPECT_TRUE(session.result);
}

TEST(CorvaneRequest, AnUnparsableResultCompletesWithAnEmptyMessage) {
    VoiceLoop voice;
    // The reply has status 200, so this is not a transport failure. The raw text is still handed
    // on, while the parsed message has no results.
    voice.server.SetResult("<html>not a result</html>");
    Session session;
    session.request->Start();
    session.request->End();
    ASSERT_TRUE(voice.RunUntil([&] { return session.Finished(); }));
    EXPECT_TRUE(session.errors.empty());
    ASSERT_TRUE(session.result);
    EXPECT_FALSE(session.result->results);
    EXPECT_EQ(session.resultText, "<html>not a result</html>");
}

TEST(CorvaneRequest, AListenerThatThrowsFailsTheSessionWithTheProcessingMessage) {
    VoiceLoop voice;
    Session session;
    // Replaces the recording listener, so session.result stays empty here. The text of the
    // exception must appear after the fixed prefix.
    session.request->OnComplete = [](CorvaneRequest&, const Message&) { throw std::runtime_error("too many words"); };
    session.request->Start();
    session.request->End();
    ASSERT_TRUE(voice.RunUntil([&] { return session.Finished(); }));
    EXPECT_EQ(session.errors, (std::vector<std::string>{"Corvane exception during processing: too many words"}));
    // The delete request was still queued when the session failed.
    EXPECT_EQ(voice.server.Events(),
              (Events{"create-recognizer", "clear-audio-queue", "end-session", "get-result"}));
}

TEST(CorvaneRequest, TranscriptsAreSentAsSevenBitAscii) {
    VoiceLoop voice;
    Session session({"CAFÉ 😀 OK"});
    session.request->Start();
    ASSERT_TRUE(voice.RunUntil([&] { return session.Finished(); }));
    auto requests = voice.server.Requests();
    ASSERT_FALSE(requests.empty());
    // É takes two bytes in UTF-8 and the emoji four, yet each becomes a single question mark:
    // replacement works by character, not by byte.
    EXPECT_NE(requests[0].body.find(R"("transcripts":["CAF? ? OK"])"), std::string::npos) << requests[0].body;
}

TEST(CorvaneRequest, SamplesBecomeTruncatedSixteenBitValues) {
    struct Case {
        float sample;
        // Samples are multiplied by 32767 and cut toward zero, so 0.5 and -0.5 give 16383 and
        // -16383. There is no clamping: 2.0 gives 65534, or 0xFFFE, which reads as -2.
        std::int16_t value;
    } cases[] = {{0.0f, 0}, {1.0f, 32767}, {-1.0f, -32767}, {0.5f, 16383}, {-0.5f, -16383},
                 {2.0f, -2},  // 65534 keeps its low 16 bits
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        std::string bytes = CorvaneRequest::ToPcm16(std::vector<float>{c.sample});
        ASSERT_EQ(bytes.size(), 2u);
        // The unsigned casts matter: a low byte of FF would otherwise widen to -1 and wipe out the
        // high byte, turning 16383 into -1.
        auto value = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[0]) |
                                               (static_cast<unsigned char>(bytes[1]) << 8));
        EXPECT_EQ(value, c.value) << c.sample;
    }
}

TEST(SaveCorvaneRequest, SavesTheRawResultOrTheError) {
    VoiceLoop voice;
    voice.server.SetResult("raw result text");
    tavimo::test::TempFolder folder;
    SaveCorvaneRequest save(folder / "reply.json", "HELLO", std::vector<float>(4000, 0.1f));
    int completions = 0;
    // Both saves count into the same variable, so the second wait is for more than one completion.
    // OnComplete fires after failure too; Error tells the two apart.
    save.OnComplete = [&](SaveCorvaneRequest&) { ++completions; };
    save.Run();
    ASSERT_TRUE(voice.RunUntil([&] { return completions > 0; }));
    EXPECT_FALSE(save.Error) << save.ErrorMessage;
    EXPECT_EQ(tavimo::test::ReadFile(folder / "reply.json"), "raw result text");
    auto requests = voice.server.Requests();
    ASSERT_GE(requests.size(), 2u);
    // 4000 samples of two bytes each; index 0 is the create request.
    EXPECT_EQ(requests[1].body.size(), 8000u);  // the whole clip as one chunk

    voice.server.FailEvent("get-result", 502);
    SaveCorvaneRequest failing(folder / "other.json", "HELLO", std::vector<float>(10, 0.1f));
    failing.OnComplete = [&](SaveCorvaneRequest&) { ++completions; };
    failing.Run();
    ASSERT_TRUE(voice.RunUntil([&] { return completions > 1; }));
    EXPECT_TRUE(failing.Error);
    EXPECT_EQ(failing.ErrorMessage.rfind("Corvane request www.error : HTTP 502", 0), 0u) << failing.ErrorMessage;
    // A failed request must leave no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(folder / "other.json"));
}

}  // namespace
}  // namespace MERAK::SRQ::VoiceRecognition
