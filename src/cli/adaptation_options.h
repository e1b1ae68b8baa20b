#pragma once

#include <CLI/CLI.hpp>

#include "server/speaker_adaptation.h"

namespace tavimo::cli {

// The options that fit the voice server's acoustics to the speaker of each recording, for the
// commands that measure or train the server's judgement.
void AddAdaptationOptions(CLI::App& command, server::SpeakerAdaptation& adaptation);

} // namespace tavimo::cli
