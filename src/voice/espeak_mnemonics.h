#pragma once

#include <optional>
#include <string>
#include <vector>

namespace MERAK::LQ {

// eSpeak NG's English phoneme input for one word spoken with the given ARPAbet pronunciation
// (stressed or raw tokens), the first vowel stressed: how a chosen, possibly accented, pronunciation
// is made audible. None when a token has no eSpeak counterpart or there are no tokens.
std::optional<std::string> EspeakMnemonics(const std::vector<std::string>& phones);

} // namespace MERAK::LQ
