/*
 * Keeps the chosen device name in the globals and passes it to the microphone. Next stores the new
 * name first, then Apply reads it back and sets the device, and the restart comes last so that
 * capture begins on the new choice.
 */
#include "voice/microphone_choice.h"

#include <algorithm>
#include <vector>

#include "engine/log.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "voice/recorder.h"

namespace MERAK::LQ {

using MERAK::Common::Model::Globals;
using MERAK::Common::Model::Persist;

namespace {

std::string Chosen() {
    return Globals::Instance().Get<std::string>(std::string(Persist::MICROPHONE));
}

} // namespace

void MicrophoneChoice::Apply(tavimo::engine::audio::Microphone& microphone) {
    const std::string chosen = Chosen();
    microphone.SetDevice(chosen);
    Globals::Instance().Set(IS_DEFAULT, chosen.empty());
}

bool MicrophoneChoice::Next(tavimo::engine::audio::Microphone& microphone) {
    Globals& globals = Globals::Instance();
    if (globals.Get<Recorder::State>(Common::Model::Vars::Pronunciation::RECORDING_STATE) ==
        Recorder::State::recording) {
        tavimo::engine::LogWarning("Microphone: the device cannot change while a recording is under way");
        return false;
    }
    std::vector<std::string> choices{""};
    // Repeated names are dropped because the lookup below finds the first match: with A listed
    // twice, stepping on from A would give A again and never reach the devices after it.
    for (const std::string& device : microphone.Devices())
        if (!device.empty() && std::find(choices.begin(), choices.end(), device) == choices.end())
            choices.push_back(device);
    const auto current = std::find(choices.begin(), choices.end(), Chosen());
    // A device no longer listed is followed by the first one, as the default would be.
    const std::size_t at = current == choices.end() ? 0 : std::size_t(current - choices.begin());
    // With the default, A and B, the step from B is (2 + 1) % 3 = 0, the default; with no devices
    // listed the default follows itself.
    globals.Set(std::string(Persist::MICROPHONE), choices[(at + 1) % choices.size()]);
    Apply(microphone);
    microphone.Restart();
    return true;
}

} // namespace MERAK::LQ
