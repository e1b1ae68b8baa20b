#pragma once

#include <cstdint>
#include <string>

#include "model/enum_info.h"

namespace MERAK::SRQ::VoiceRecognition {

// The kinds of recognizer a voice server creates; the app uses SPEECH_VERIFICATION.
enum class Recognizer_Type : std::int32_t { LIMITED_VOCAB = 0, CONSTRAINED = 1, SPEECH_VERIFICATION = 2 };

inline const MERAK::Common::Model::EnumInfo& DescribeEnum(Recognizer_Type) {
    static const MERAK::Common::Model::EnumInfo info(
        "Recognizer_Type", {{0, "LIMITED_VOCAB"}, {1, "CONSTRAINED"}, {2, "SPEECH_VERIFICATION"}});
    return info;
}

// "limited-vocab", "constrained", "speech-verification".
std::string WireName(Recognizer_Type type);

}  // namespace MERAK::SRQ::VoiceRecognition
