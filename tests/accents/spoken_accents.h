#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/speech_synthesizer.h"
#include "server/utterance_scorer.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::test {

// Speech of the accents' words made with eSpeak NG and judged by the local voice server on loopback,
// for the end-to-end proof and the separation report. The catalogue must be initialised first.
class SpokenAccents {
public:
    // Starts a voice server with the real model and the app's lexicon, on one decoder, and judges one
    // plain sentence so the decoder has heard speech before the first recording that counts.
    explicit SpokenAccents(tavimo::server::ScoringSettings scoring = {});
    static constexpr const char* kWarmUp = "Hello, how are you today?";
    ~SpokenAccents();

    // eSpeak NG reading the word.
    static std::vector<float> SayWord(const std::string& word,
                                      const tavimo::engine::SpeechOptions& options = {});
    // eSpeak NG reading the primary pronunciation of a lexicon key, phoneme by phoneme (an accented
    // alternate); empty when the key is not in the lexicon.
    static std::vector<float> SayPronunciation(const std::string& key,
                                               const tavimo::engine::SpeechOptions& options = {});

    // One recording of `text` judged by the server and built into a result, accent detection included.
    std::shared_ptr<RecordingResult> Judge(const std::string& text, const std::vector<float>& samples);

private:
    struct Server;
    std::unique_ptr<Server> server_;
};

} // namespace MERAK::LQ::test
