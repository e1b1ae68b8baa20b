#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// PocketSphinx over the en-us acoustic model with a dictionary of single phones: one decoder for
// grammars and one for the free loop, each tuned for its search.
// Not thread-safe: each worker owns one. Loading costs little (the model is mapped), so a pool of
// them is cheap.
class PhoneDecoder {
public:
    static constexpr int kFramesPerSecond = 100;

    // Throws std::runtime_error when the model cannot be loaded.
    explicit PhoneDecoder(const std::filesystem::path& model_folder);
    ~PhoneDecoder();
    PhoneDecoder(const PhoneDecoder&) = delete;
    PhoneDecoder& operator=(const PhoneDecoder&) = delete;

    // The best path of `grammar` through 16 kHz 16-bit audio; empty when no path reaches the final
    // state (the audio is too short for the grammar, for one).
    std::vector<DecodedSegment> Decode(std::span<const std::int16_t> audio, const PhoneGrammar& grammar);

    // The best path of a free loop over every phone and silence: what was most likely said, whatever
    // the transcript.
    std::vector<DecodedSegment> DecodeFreely(std::span<const std::int16_t> audio);

private:
    struct Native;
    std::unique_ptr<Native> aligner_;  // grammar searches
    std::unique_ptr<Native> listener_; // the free phone loop
};

} // namespace tavimo::server
