// The microphone on SDL's silent "dummy" driver: the device chosen by name, and the system's default
// when the chosen one is not connected.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/microphone_ring.h"
#include "engine/audio/sdl_capture.h"
#include "engine/log.h"

namespace tavimo::engine::audio {
namespace {

TEST(SdlCaptureTest, OpensTheChosenDeviceOrTheDefaultWhenItIsGone) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> warnings;
    const int receiver = AddLogReceiver([&](LogType type, const std::string& line) {
        if (type == LogType::Warning) warnings.push_back(line);
    });
    MicrophoneRing ring;
    SdlCapture capture;
    std::string error;
    ASSERT_TRUE(capture.Start(ring, error)) << error;
    const std::vector<std::string> devices = capture.Devices();
    ASSERT_FALSE(devices.empty());
    capture.Stop();
    capture.SetDevice(devices.front());
    EXPECT_TRUE(capture.Start(ring, error)) << error;
    EXPECT_TRUE(warnings.empty());
    capture.Stop();
    capture.SetDevice("Unplugged headset");
    EXPECT_TRUE(capture.Start(ring, error)) << error;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"Unplugged headset\" is not connected"), std::string::npos) << warnings[0];
    RemoveLogReceiver(receiver);
}

} // namespace
} // namespace tavimo::engine::audio
