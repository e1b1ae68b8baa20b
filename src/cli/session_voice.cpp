/*
 * Supplies a headless session with recordings and feeds them to the engine as if they came from a
 * microphone. SessionVoice yields one recording per call, from sorted files or from synthesis. The
 * samples passed to SessionMicrophone::Say wait in a queue that Pump drains into the ring handed
 * over by Start. Failures come back as an error text with empty samples, never as an exception
 * from a file read or the synthesiser.
 */
#include "cli/session_voice.h"

#include <algorithm>

#include "accents/accents.h"
#include "engine/audio/microphone_ring.h"
#include "engine/audio_file.h"
#include "engine/speech_synthesizer.h"
#include "voice/data.h"
#include "voice/espeak_phonemes.h"
#include "voice/lexicon.h"

namespace tavimo::cli {

bool SessionMicrophone::Start(engine::audio::MicrophoneRing& ring, std::string&) {
    ring_ = &ring;
    return true;
}

// Writes a full piece on each call, padded with zeros. A queue of 4500 samples goes out as 2000,
// 2000, then 500 followed by 1500 of silence. Before Start there is no ring, and the queue stays
// untouched.
void SessionMicrophone::Pump() {
    if (!ring_) return;
    std::vector<float> piece(kPieceSize, 0.0f);
    for (std::size_t i = 0; i < kPieceSize && !pending_.empty(); ++i) {
        piece[i] = pending_.front();
        pending_.pop_front();
    }
    ring_->Write(piece);
}

void SessionMicrophone::Say(std::vector<float> samples) {
    pending_.insert(pending_.end(), samples.begin(), samples.end());
}

SessionVoice::SessionVoice(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    fromFiles_ = true;
    std::error_code ec;
    // With the error code, a folder that cannot be opened leaves the list empty; Next then reports
    // that no file is left instead of falling back to synthesis.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) files_.push_back(entry.path());
    }
    std::sort(files_.begin(), files_.end());
}

std::vector<float> SessionVoice::Next(const std::string& text, const std::string& accent,
                                      std::string& error) {
    if (!fromFiles_) return Synthesise(text, accent, error);
    if (next_ >= files_.size()) {
        error = "no audio file is left in the folder";
        return {};
    }
    // The position advances before the read, so a file that fails is not tried again by the next
    // call.
    const std::filesystem::path& file = files_[next_++];
    try {
        std::vector<float> samples = engine::ReadAudioFile(file).samples;
        if (samples.empty()) error = "the audio file " + file.string() + " holds no audio";
        return samples;
    } catch (const std::exception& failure) {
        error = failure.what();
        return {};
    }
}

std::vector<float> SessionVoice::Synthesise(const std::string& text, const std::string& accent,
                                            std::string& error) {
    if (text.empty()) {
        error = "there is no prompt to say";
        return {};
    }
    try {
        if (accent.empty()) return engine::SpeechSynthesizer::Instance().Speak(text).samples;
        // Every word the accent changes is spoken with its alternate pronunciation, the others as the
        // dictionary has them.
        std::string phonemes;
        for (const std::string& key : MERAK::LQ::Data::GetKeys(text)) {
            std::string alternate = MERAK::LQ::Accents::GetWordAlternative(key, accent);
            const std::string& spoken = alternate.empty() ? key : alternate;
            std::string word =
                MERAK::LQ::EspeakMnemonics(MERAK::LQ::Lexicon::Instance().GetArpPhones(spoken));
            // One word without phonemes gives up the whole text, since a recording lacking a word
            // would not match the prompt.
            if (word.empty()) {
                error = "cannot say the word " + spoken;
                return {};
            }
            phonemes += (phonemes.empty() ? "" : " ") + word;
        }
        return engine::SpeechSynthesizer::Instance().SpeakPhonemes(phonemes).samples;
    } catch (const std::exception& failure) {
        error = failure.what();
        return {};
    }
}

} // namespace tavimo::cli
