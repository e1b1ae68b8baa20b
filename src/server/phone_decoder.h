#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "server/acoustic_model.h"
#include "server/senone_scores.h"
#include "server/speaker_adaptation.h"
#include "server/tied_mixture_scorer.h"

namespace tavimo::server {

// The 39 ARPAbet phonemes of the acoustic model, in a fixed order.
const std::vector<std::string>& ModelPhones();

// Silence as the decoder names it.
inline constexpr const char* kSilence = "<sil>";

// A finite-state grammar over dictionary words: each word is one phone ("AH") or kSilence; an arc
// with an empty word is a null transition.
struct PhoneGrammar {
    struct Arc {
        int from = 0;
        int to = 0;
        std::string word;
        double probability = 1.0;
    };
    int states = 1;
    int start = 0;
    int final = 0;
    std::vector<Arc> arcs;
};

// One decoded word of the best path, in frames of 10 ms.
struct DecodedSegment {
    std::string word;
    int first_frame = 0;
    int last_frame = 0;     // inclusive
    int acoustic_score = 0; // log-likelihood, the decoder's scaled units (larger is better)
    int Frames() const { return last_frame - first_frame + 1; }
};

// What the free phone loop heard in one utterance: its best path, the score of every senone in every
// frame (kept so that alignments search them again instead of scoring the audio again), and the
// front end's features those scores were made of, frame after frame (FeatureLength() each).
struct Hearing {
    std::vector<DecodedSegment> free;
    SenoneScores scores;
    std::vector<float> features;

    int FeatureLength() const {
        return scores.Frames() == 0 ? 0 : static_cast<int>(features.size()) / scores.Frames();
    }
};

// The audio as the decoder hears it: the speech with room noise under it. Digital silence (exact
// zeros, as synthesised speech has) drags the cepstral mean so far down that quiet speech, a word's
// opening "h" among it, normalises to what the model knows as silence. Real microphones never
// deliver zeros; the noise puts such audio where the model was trained. Seeded the same way every
// time, so a recording always scores the same.
std::vector<std::int16_t> AsHeard(std::span<const std::int16_t> audio);

// The free loop: any phone or silence, any number of times.
PhoneGrammar FreeLoop();

// Removes from the temporary folder what decoders of older versions left there: score-log folders
// that no live decoder holds locked (and that are older than a few seconds), and phone dictionaries.
// The first decoder of a process calls it; so may anyone, at any time.
void RemoveStaleDecoderScratch();

// PocketSphinx over the en-us acoustic model with a dictionary of single phones: every senone of every
// frame is scored once, by our own evaluation of the model's tied mixtures over the decoder's own
// features, then searched by one decoder for the free loop and by one for grammars. Segment scores of
// both are on the same scale (distance below each frame's best senone). Not thread-safe: each worker
// owns one. The model files are mapped and the scorer is shared, so a pool of them is cheap.
class PhoneDecoder {
public:
    static constexpr int kFramesPerSecond = 100;

    // Throws std::runtime_error when the model cannot be loaded.
    explicit PhoneDecoder(const std::filesystem::path& model_folder);
    ~PhoneDecoder();
    PhoneDecoder(const PhoneDecoder&) = delete;
    PhoneDecoder& operator=(const PhoneDecoder&) = delete;

    // The free loop over every phone and silence through 16 kHz 16-bit audio: what was most likely said,
    // whatever the transcript, with every senone's scores. Empty audio hears nothing. With an
    // `adaptation`, the scores are those of the features fitted to the speaker.
    Hearing Listen(std::span<const std::int16_t> audio, const SpeakerAdaptation& adaptation = {});

    // The best path of `grammar` through what was heard; empty when no path reaches the final state
    // (the audio is too short for the grammar, for one).
    std::vector<DecodedSegment> Align(const Hearing& hearing, const PhoneGrammar& grammar);

    const AcousticModel& Model() const { return model_; }
    // The mean length in frames of the model's context-independent phone, from its transition matrix.
    double ExpectedFrames(int phone) const { return expected_frames_.at(static_cast<std::size_t>(phone)); }

private:
    struct Native;
    // Fits `features` (`frames` of them) to the speaker as `adaptation` asks.
    void Adapt(const SpeakerAdaptation& adaptation, std::vector<float>& features, int frames);
    std::unique_ptr<Native> aligner_;  // grammar searches
    std::unique_ptr<Native> listener_; // the free phone loop, whose front end makes the features
    AcousticModel model_;
    std::shared_ptr<const TiedMixtureScorer> scorer_; // shared by the decoders of one model
    std::vector<double> expected_frames_;             // per context-independent phone
};

} // namespace tavimo::server
