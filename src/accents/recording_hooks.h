#pragma once

namespace MERAK::LQ {

// Connects recording results to this folder: every result built from now on is examined for accents
// (AccentProcessing), and committing one records its phonemes in the voice print and its accent
// outcomes in the accent statistics. Start-up calls it once the stores are initialised.
void InstallRecordingHooks();

} // namespace MERAK::LQ
