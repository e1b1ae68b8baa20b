// The prompt lesson resets the recorder after every recognition, so a learner can record again.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless_app.h"
#include "engine/audio/file_feeder.h"
#include "engine/audio/microphone.h"
#include "model/globals.h"
#include "model/simple_data_provider.h"
#include "model/vars.h"
#include "support/test_folders.h"
#include "voice/fake_voice_server.h"
#include "voice/recorder.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;

// A recognition result for "fact": four scored sounds between the start and end markers, which
// carry no score.
constexpr const char* kFact = R"({"results": [{"corvane_object": "speech_verification_results",
    "token_correctness": [{"token": "<s>"}, {"token": "F", "score": 0.9}, {"token": "AE", "score": 0.9},
    {"token": "K", "score": 0.9}, {"token": "T", "score": 0.9}, {"token": "</s>"}]}]})";

bool RecordingEnabled() {
    return Globals::Instance().Get<bool>(Vars::Pronunciation::RECORDING_ENABLED);
}
Recorder::State State() {
    return Globals::Instance().Get<Recorder::State>(Vars::Pronunciation::RECORDING_STATE);
}

TEST(RecorderHooksTest, AfterEachRecognitionTheLearnerCanRecordAgain) {
    // Declared before the app, so it is destroyed after it and stays reachable for as long as the
    // app runs.
    tavimo::test::FakeVoiceServer server;
    server.SetResult(kFact);
    // Feeds constant samples in place of a real microphone, so the test needs no sound device.
    tavimo::engine::audio::Microphone::Instance().SetBackend(
        std::make_unique<tavimo::engine::audio::FileFeeder>(std::vector<float>(400000, 0.2f), 2000));
    tavimo::test::TempFolder data;
    HeadlessApp app(
        AppOptions{tavimo::test::BuiltAssets(), data.path(), {{"voiceServer", server.BaseUrl()}}, false});
    ASSERT_TRUE(app.Start());
    auto provider = std::make_shared<Common::Model::SimpleDataProvider>("runtime.test.prompt");
    provider->Set("this.data.text", "fact");
    Recorder& recorder = Recorder::Instance();

    // Two results, then a failed session: each ends with recording enabled.
    for (int event : {0, 0, 500}) {
        // Names the round in failure messages; 0 is a normal result, other values are the status
        // the server fails with.
        SCOPED_TRACE(event);
        // Set before recording starts, so that this round's session is the one that fails.
        if (event != 0) server.FailEvent("get-result", event);
        // From the second round on, this also confirms that the previous one left recording
        // enabled.
        ASSERT_TRUE(RecordingEnabled());
        recorder.OnStartRecording(provider);
        ASSERT_EQ(State(), Recorder::State::recording);
        EXPECT_FALSE(RecordingEnabled());
        // Lets some frames pass while recording, before the stop.
        app.RunFrames(5);
        recorder.OnStopRecording();
        // Each turn waits briefly for network activity and then runs a frame to handle it. The
        // limit of 2000 turns makes a recorder that never returns to idle fail the check below
        // instead of hanging the test.
        for (int frame = 0; frame < 2000 && State() != Recorder::State::idle; ++frame) {
            app.Loop().Http().WaitForActivity(0.05);
            app.RunFrames(1);
        }
        EXPECT_EQ(State(), Recorder::State::idle);
        EXPECT_TRUE(RecordingEnabled());
    }
}

} // namespace
} // namespace MERAK::LQ
