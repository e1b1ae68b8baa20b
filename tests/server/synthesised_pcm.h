#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavimo::server::test {

// `text` read by eSpeak NG, as the 16 kHz 16-bit samples the server decodes.
std::vector<std::int16_t> SynthesisedPcm(const std::string& text);

} // namespace tavimo::server::test
