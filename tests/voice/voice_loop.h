#pragma once

#include <functional>

#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/object_tree.h"
#include "voice/fake_voice_server.h"

namespace tavimo::test {

// A frame loop on a manual clock with a fake voice server, and "env.voiceServer" pointing at it.
struct VoiceLoop {
    VoiceLoop();
    ~VoiceLoop();

    // Runs frames until `done` holds, waiting for network activity between frames; false when it does
    // not hold within `max_frames`.
    bool RunUntil(const std::function<bool()>& done, int max_frames = 500);

    FakeVoiceServer server;
    engine::ObjectTree tree;
    engine::ManualClock clock;
    engine::FrameLoop loop{tree, clock};
};

}  // namespace tavimo::test
