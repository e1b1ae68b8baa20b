#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::cli {

// How an accented alternate differs from its word's own pronunciation: a sound dropped or added, or,
// at the last place they differ, a vowel or a consonant replaced.
enum class ChangeKind { Dropped, Added, Vowel, Consonant };
inline constexpr std::array<const char*, 4> kChangeKindNames = {"dropped", "added", "vowel", "consonant"};

// The speakers that read the pairs: every voice at every rate.
struct PairSynthesis {
    std::vector<std::string> voices;
    std::vector<int> words_per_minute;
};

struct PairCounts {
    std::size_t pairs = 0;           // a word and its alternate, both read by one voice at one rate
    std::size_t apart = 0;           // correct not ACCENTED and accented ACCENTED
    std::size_t correct_flagged = 0; // the correct word ACCENTED
    std::size_t accented_flagged = 0;
    double ApartShare() const { return pairs == 0 ? 0.0 : static_cast<double>(apart) / pairs; }
    double CorrectFlaggedShare() const {
        return pairs == 0 ? 0.0 : static_cast<double>(correct_flagged) / pairs;
    }
    double AccentedFlaggedShare() const {
        return pairs == 0 ? 0.0 : static_cast<double>(accented_flagged) / pairs;
    }
};

// One pair not told apart, for looking at the failures by word, kind and speaker.
struct PairFailure {
    std::string accent;
    std::string word;
    ChangeKind kind = ChangeKind::Consonant;
    std::string voice;
    int words_per_minute = 0;
    bool correct_flagged = false; // else the accented word was not ACCENTED
};

struct PairFigures {
    std::size_t groups = 0;  // word groups of the catalogue read
    std::size_t skipped = 0; // groups with a phone eSpeak NG cannot say, or no alternate in the lexicon
    PairCounts all;
    std::array<PairCounts, 4> by_kind; // indexed by ChangeKind
    std::vector<PairFailure> failures; // in catalogue order
};

// Minimal pairs the way the app decides: for each word group of the loaded accent catalogue (at most
// `limit`, spread evenly), the word's own lexicon phones and its alternate's, read by every speaker of
// `synthesis`, each sent as the prompt word to the voice server at `base_url` and built into the app's
// recording result, whose accent detection gives the outcome for that accent. The catalogue and the
// accent detector must be installed first.
PairFigures EvaluateAccentPairs(const std::string& base_url, const MERAK::LQ::Lexicon& lexicon,
                                const PairSynthesis& synthesis, std::size_t limit, int jobs);

} // namespace tavimo::cli
