/*
 * Forwards to Corvane, where the flag selects word keys (true) or the written tokens (false); the
 * transcript is wrapped as a one-element list.
 */
#include "voice/data.h"

#include "voice/corvane.h"

namespace MERAK::LQ {

using MERAK::SRQ::VoiceRecognition::Corvane;

std::vector<std::string> Data::GetKeys(std::string_view text) { return Corvane::GetKey(text, true); }

std::vector<std::string> Data::GetWords(std::string_view text) { return Corvane::GetKey(text, false); }

std::vector<std::string> Data::GetTranscripts(std::string_view text) { return {Corvane::GetTranscript(text, true)}; }

}  // namespace MERAK::LQ
