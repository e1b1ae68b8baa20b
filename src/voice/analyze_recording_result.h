#pragma once

#include <string>
#include <vector>

#include "voice/recording_result.h"

namespace MERAK::LQ {

// Second thoughts on what the voice server reported: failures that are really artefacts of alignment
// are withdrawn, and noise that is really a stretched phoneme is dropped.
class AnalyzeRecordingResult {
public:
    // For every displayed word: the leading-h fix on its first sub-word, then noise trimming of every
    // sub-word. Noise lists are shared, so a word sees the noise before it as the previous word left it.
    static void PostProcessResult(RecordingResult& result);

    // A failed leading h is withdrawn when the noise right before the word offered an h, or, with no
    // noise before, when the next phoneme passed (the h then takes that phoneme's score and a zero-length
    // span at its start). "h" is any token with the IPA symbol of HH.
    static void FixMissingLeadingHSound(std::vector<PhonemeResult>& phonemes, const NoiseList& noiseBefore);

    // Drops noise tokens next to the word whose candidates offer the word's first (before) or last (after)
    // phoneme token, working outwards; a token without such a candidate stops its side.
    static void RemoveExtendedPhonemeNoise(const std::vector<PhonemeResult>& phonemes, const NoiseList& noiseBefore,
                                           const NoiseList& noiseAfter);

    // Corrections used by content tools, applied to recognised word i with keys[i].
    static void FixMistakenWords(RecordingResult& result, const std::vector<std::string>& keys);
    // The best of the word as received and its re-readings with each lexicon pronunciation of `key` that
    // is not longer than the word.
    static RecognizedWordPtr UseAlternates(const RecognizedWordPtr& word, const std::string& key);
    // The sign of the summed score differences over the positions both words have.
    static int CompareWords(const RecognizedWord& a, const RecognizedWord& b);
};

}  // namespace MERAK::LQ
