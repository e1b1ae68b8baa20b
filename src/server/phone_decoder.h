#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "server/acoustic_model.h"
#include "server/senone_scores.h"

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

// What the free phone loop heard in one utterance: its best path, and the score of every senone in
// every frame (the log the decoder wrote, kept so that alignments replay it instead of scoring the
// audio again).
struct Hearing {
    std::vector<DecodedSegment> free;
    std::string log;
    SenoneScores scores;
};

// Removes from the temporary folder what decoders of dead processes left there: score-log folders
// that no live decoder holds locked (and that are older than a few seconds), and phone dictionaries
// written by older versions. The first decoder of a process calls it; so may anyone, at any time.
void RemoveStaleDecoderScratch();

// PocketSphinx over the en-us acoustic model with a dictionary of single phones: one decoder for the
// free loop, which scores every senone of every frame once, and one for grammars, which searches those
// scores again. Segment scores of both are on the same scale (distance below each frame's best senone).
// Not thread-safe: each worker owns one. The model files are mapped, so a pool of them is cheap.
class PhoneDecoder {
public:
    static constexpr int kFramesPerSecond = 100;

    // Throws std::runtime_error when the model cannot be loaded or the score log has no place.
    explicit PhoneDecoder(const std::filesystem::path& model_folder);
    ~PhoneDecoder();
    PhoneDecoder(const PhoneDecoder&) = delete;
    PhoneDecoder& operator=(const PhoneDecoder&) = delete;

    // The free loop over every phone and silence through 16 kHz 16-bit audio: what was most likely said,
    // whatever the transcript, with every senone's scores. Empty audio hears nothing.
    Hearing Listen(std::span<const std::int16_t> audio);

    // The best path of `grammar` through what was heard; empty when no path reaches the final state
    // (the audio is too short for the grammar, for one).
    std::vector<DecodedSegment> Align(const Hearing& hearing, const PhoneGrammar& grammar);

    const AcousticModel& Model() const { return model_; }
    // The mean length in frames of the model's context-independent phone, from its transition matrix.
    double ExpectedFrames(int phone) const { return expected_frames_.at(static_cast<std::size_t>(phone)); }

private:
    struct Native;
    std::unique_ptr<Native> aligner_;  // grammar searches
    std::unique_ptr<Native> listener_; // the free phone loop
    AcousticModel model_;
    std::vector<double> expected_frames_; // per context-independent phone
    void ForgetLogFolder();

    std::filesystem::path log_folder_; // where the listener writes its score logs
    int log_lock_ = -1;                // holds the folder's lock: a folder nobody locks is stale
};

} // namespace tavimo::server
