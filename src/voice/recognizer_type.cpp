/*
 * Maps each recognizer kind to its lower-case name, with the verification name as the fallback for
 * a value outside the enum.
 */
#include "voice/recognizer_type.h"

namespace MERAK::SRQ::VoiceRecognition {

std::string WireName(Recognizer_Type type) {
    switch (type) {
    case Recognizer_Type::LIMITED_VOCAB:
        return "limited-vocab";
    case Recognizer_Type::CONSTRAINED:
        return "constrained";
    case Recognizer_Type::SPEECH_VERIFICATION:
        return "speech-verification";
    }
    return "speech-verification";
}

}  // namespace MERAK::SRQ::VoiceRecognition
