#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless_app.h"
#include "engine/clock.h"
#include "support/test_folders.h"
#include "voice/fake_voice_server.h"

namespace MERAK::LQ::test {

// The whole app started headless in a fresh data folder, on a manual clock, with a loopback voice
// server that judges every recording as one well-spoken word and a microphone fed with a steady tone.
// The screen steps the lessons ask of the controller are recorded in `steps` instead.
class LessonFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the clock on and runs one frame.
    void Tick(double seconds);
    // The voice server will judge the next recordings as `text` spoken well.
    void ServeWellSpoken(const std::string& text);
    // A second of speech into the microphone (the record button is held meanwhile).
    void Speak();
    // Runs frames (moving the clock a little each) until `done` holds; false after a few seconds.
    bool RunUntil(const std::function<bool()>& done);
    // The screen steps taken since the last call, "name" or "name(argument)".
    std::vector<std::string> TakeSteps();

    template <typename T> static T Get(const std::string& key);
    static void Set(const std::string& key, const std::string& value);

    tavimo::engine::ManualClock clock_;
    std::unique_ptr<tavimo::test::FakeVoiceServer> server_;
    std::unique_ptr<tavimo::test::TempFolder> folder_;
    std::unique_ptr<HeadlessApp> app_;
    std::vector<std::string> steps_;
};

} // namespace MERAK::LQ::test
