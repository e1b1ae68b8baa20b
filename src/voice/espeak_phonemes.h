#pragma once

#include <string>
#include <vector>

namespace MERAK::LQ {

// A pronunciation as eSpeak NG's English phoneme mnemonics (what goes inside its "[[...]]" input), so
// that synthesised speech says exactly the lexicon's phones: ARPAbet tokens (stress digits ignored),
// the first vowel stressed. Empty when a token has no English mnemonic.
std::string EspeakMnemonics(const std::vector<std::string>& arpabet);

} // namespace MERAK::LQ
