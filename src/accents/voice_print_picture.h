#pragma once

#include <string>

#include "accents/voice_print_data.h"

namespace MERAK::LQ {

// The flat voice print drawn as a square PNG picture of `size` pixels: the ring of dots of
// VoicePrintRing on a dark background.
std::string DrawVoicePrintPng(const VoicePrintData& data, int size);

} // namespace MERAK::LQ
