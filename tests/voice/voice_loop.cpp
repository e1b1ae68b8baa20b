#include "voice/voice_loop.h"

#include "model/globals.h"

namespace tavimo::test {

VoiceLoop::VoiceLoop() {
    auto& globals = MERAK::Common::Model::Globals::Instance();
    globals.Set("runtime.corvane.override", false);
    globals.Set("env.voiceServer", server.BaseUrl());
}

VoiceLoop::~VoiceLoop() { MERAK::Common::Model::Globals::Instance().Set("env.voiceServer", ""); }

bool VoiceLoop::RunUntil(const std::function<bool()>& done, int max_frames) {
    for (int frame = 0; frame < max_frames; ++frame) {
        if (done()) return true;
        loop.RunFrame();
        // Waits only while a request is under way, and at most until the next reply arrives.
        if (loop.Http().InFlight() > 0) loop.Http().WaitForActivity(0.2);
    }
    return done();
}

}  // namespace tavimo::test
