#include <cstddef>
#include <cstdint>
#include <string_view>

#include "voice/message.h"

// The voice server's replies: the result text and the create-recognizer reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    MERAK::SRQ::VoiceRecognition::ParseMessage(text);
    MERAK::SRQ::VoiceRecognition::ParseRecognizerID(text);
    return 0;
}
