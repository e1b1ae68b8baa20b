/*
 * Turns text into 16-bit samples by way of CorvaneRequest::ToPcm16, so the tests decode the same
 * bytes a client would send.
 */
#include "synthesised_pcm.h"

#include "engine/speech_synthesizer.h"
#include "voice/corvane_request.h"

namespace tavimo::server::test {

std::vector<std::int16_t> SynthesisedPcm(const std::string& text) {
    const std::string bytes = MERAK::SRQ::VoiceRecognition::CorvaneRequest::ToPcm16(
        engine::SpeechSynthesizer::Instance().Speak(text).samples);
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    // The low byte comes first. Without the unsigned char casts, a low byte of 0xff would
    // sign-extend and overwrite the high one.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return pcm;
}

} // namespace tavimo::server::test
