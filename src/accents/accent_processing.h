#pragma once

#include <optional>
#include <string>
#include <vector>

#include "voice/accent_result.h"
#include "voice/recording_result.h"

namespace MERAK::LQ {

// Decides for one recording whether the learner's speech shows each accent that can occur in its
// words: every listed word's own pronunciation and its accented alternate are slid along the phonemes
// heard in and around the word, and the server's candidate scores for the expected sounds are
// compared. No state.
class AccentProcessing {
public:
    using ResultType = AccentResultType;
    using AccentResult = MERAK::LQ::AccentResult;
    using Pronunciation = std::vector<std::string>; // stressed ARPAbet tokens

    // One inner list per examined word, one result per possible accent in sheet order; marks each
    // displayed word with the accent of its strongest accented result and records in rr.accentWords
    // which word each list judges. Words next to a phoneme the server rejected (score exactly 0) are
    // skipped.
    static AccentResults GetAccentsFromResults(RecordingResult& rr);

    static std::vector<AccentResult> GetAllAccentResult(const RecognizedWord& w,
                                                        const std::vector<std::string>& accents,
                                                        const std::string& word);
    // The earliest result with the greatest accentedScore; none for an empty list.
    static std::optional<AccentResult> GetBestAccentResult(const std::vector<AccentResult>& results);
    static AccentResult GetResult(const RecognizedWord& w, const std::string& accent,
                                  const std::string& correctWordKey, const std::string& accentedWordKey);
    // INCONLUSIVE with both scores 0 when either key has no pronunciation in the lexicon.
    static ResultType ComparePhonemesToWords(const RecognizedWord& w, const std::string& correctWordKey,
                                             const std::string& accentedWordKey, float& correctScore,
                                             float& accentedScore);
    static float HighestScore(const RecognizedWord& w, const std::vector<Pronunciation>& options,
                              Pronunciation& bestOption, std::vector<PhonemeResult>& bestPhonemes);
    static float Score(const RecognizedWord& w, const Pronunciation& option,
                       std::vector<PhonemeResult>& bestPhonemes);
    static float ScorePart(const std::vector<PhonemeResult>& phonemes, const Pronunciation& option,
                           std::size_t startIndex);
    static ResultType CompareBestOptionsSameLength(const Pronunciation& correctPhonemes,
                                                   const Pronunciation& accentedPhonemes,
                                                   const std::vector<PhonemeResult>& correctResults,
                                                   const std::vector<PhonemeResult>& accentedResults,
                                                   float& cScore, float& aScore);
};

} // namespace MERAK::LQ
