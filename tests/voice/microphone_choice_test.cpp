// The recording device chosen in the settings: where capture starts, and how the settings' row
// moves the choice on.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/capture_backend.h"
#include "engine/audio/microphone.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "voice/microphone_choice.h"
#include "voice/microphone_data.h"
#include "voice/recorder.h"

namespace MERAK::LQ {
namespace {

using MERAK::Common::Model::Globals;
using MERAK::Common::Model::Persist;

// A sound card with two recording devices that notes what it was told, in order.
class TwoDevices : public tavimo::engine::audio::CaptureBackend {
public:
    explicit TwoDevices(std::vector<std::string>& journal) : journal_(journal) {}
    bool Start(tavimo::engine::audio::MicrophoneRing&, std::string&) override {
        // The name is noted at start time, so "start " with nothing after it means the system's
        // default device.
        journal_.push_back("start " + device_);
        return true;
    }
    void Stop() override { journal_.push_back("stop"); }
    // Leaves no journal entry of its own; a new name shows up in the next "start" entry.
    void SetDevice(const std::string& name) override { device_ = name; }
    std::vector<std::string> Devices() const override { return {"USB headset", "Webcam"}; }

private:
    std::vector<std::string>& journal_;
    std::string device_;
};

// Gives each test a fresh microphone and journal, while the chosen device and the recording state
// live in the process-wide Globals and have to be reset by hand.
class MicrophoneChoiceTest : public testing::Test {
protected:
    MicrophoneChoiceTest() {
        microphone.SetBackend(std::make_unique<TwoDevices>(journal));
        // MicrophoneChoice::Next refuses to act during a recording, so each test begins from idle.
        Globals::Instance().Set(Common::Model::Vars::Pronunciation::RECORDING_STATE, Recorder::State::idle);
    }
    // Globals outlives the fixture, so a device left chosen here would carry over into the next
    // test.
    ~MicrophoneChoiceTest() override { Choose(""); }
    static void Choose(const std::string& device) {
        Globals::Instance().Set(std::string(Persist::MICROPHONE), device);
    }
    static std::string Chosen() {
        return Globals::Instance().Get<std::string>(std::string(Persist::MICROPHONE));
    }
    static bool ShownAsDefault() { return Globals::Instance().Get<bool>(MicrophoneChoice::IS_DEFAULT); }

    // Declared before the microphone so that it is destroyed after it: the backend holds a
    // reference to this journal and may still write to it while being torn down.
    std::vector<std::string> journal;
    tavimo::engine::audio::Microphone microphone;
};

TEST_F(MicrophoneChoiceTest, CaptureStartsOnTheChosenDeviceOrTheSystemsDefault) {
    // The choice has to be made before MicrophoneData is built, because building it starts the
    // capture.
    Choose("Webcam");
    MicrophoneData chosen(microphone);
    EXPECT_FALSE(ShownAsDefault());
    // A second backend writing to the same journal lets both starts be compared in one ordered
    // list.
    microphone.SetBackend(std::make_unique<TwoDevices>(journal));
    Choose("");
    MicrophoneData fallback(microphone);
    EXPECT_TRUE(ShownAsDefault());
    EXPECT_THAT(journal, testing::ElementsAre("start Webcam", "start "));
}

TEST_F(MicrophoneChoiceTest, TheSettingsRowGoesRoundTheDefaultAndEveryDevice) {
    MicrophoneData data(microphone);
    std::vector<std::string> chosen;
    // Three taps make one full round of the two devices and the default, which is stored as an
    // empty name.
    for (int tap = 0; tap < 3; ++tap) {
        EXPECT_TRUE(MicrophoneChoice::Next(microphone));
        chosen.push_back(Chosen());
    }
    EXPECT_THAT(chosen, testing::ElementsAre("USB headset", "Webcam", ""));
    EXPECT_TRUE(ShownAsDefault());
    // Each choice restarts the capture on it: the device stops before its ring is replaced.
    EXPECT_THAT(journal, testing::ElementsAre("start ", "stop", "start USB headset", "stop", "start Webcam",
                                              "stop", "start "));
    // A device unplugged since it was chosen is followed by the first one listed.
    Choose("Bluetooth earphones");
    EXPECT_TRUE(MicrophoneChoice::Next(microphone));
    EXPECT_EQ(Chosen(), "USB headset");
}

TEST_F(MicrophoneChoiceTest, TheDeviceStaysWhileARecordingRuns) {
    MicrophoneData data(microphone);
    Globals::Instance().Set(Common::Model::Vars::Pronunciation::RECORDING_STATE, Recorder::State::recording);
    // The refusal leaves everything as it was: the choice is unchanged and the journal has no
    // "stop" after the first start.
    EXPECT_FALSE(MicrophoneChoice::Next(microphone));
    EXPECT_EQ(Chosen(), "");
    EXPECT_THAT(journal, testing::ElementsAre("start "));
    // Put back by hand because the fixture's destructor resets just the device.
    Globals::Instance().Set(Common::Model::Vars::Pronunciation::RECORDING_STATE, Recorder::State::idle);
}

} // namespace
} // namespace MERAK::LQ
