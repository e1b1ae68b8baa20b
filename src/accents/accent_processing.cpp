/*
 * Judges words of a recording against the accents they can carry, by comparing how well the normal
 * and the accented pronunciation fit the phonemes heard. GetAccentsFromResults picks the words and
 * gathers their accents; ComparePhonemesToWords then looks up both pronunciations, and
 * HighestScore, Score and ScorePart find the best variant and the place where it fits best.
 * Pronunciations of equal length are decided sound by sound, others by total score. Scores travel
 * back through reference parameters.
 */
#include "accents/accent_processing.h"

#include <algorithm>

#include "accents/accents.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ {
namespace {

bool HasCandidates(const PhonemeResult& phoneme) {
    return phoneme.candidates && !phoneme.candidates->empty();
}

void Append(std::vector<PhonemeResult>& list, const NoiseList& noise) {
    if (noise) list.insert(list.end(), noise->begin(), noise->end());
}

// The score of the last candidate with the token; 0 when none has it.
float LastCandidateScore(const PhonemeResult& phoneme, const std::string& token) {
    float score = 0.0f;
    if (!phoneme.candidates) return score;
    for (const Candidate& candidate : *phoneme.candidates) {
        if (candidate.token == token) score = static_cast<float>(candidate.score);
    }
    return score;
}

// Tells a candidate listed with score 0 from one not listed at all, which LastCandidateScore
// reports alike.
bool AnyZeroCandidate(const PhonemeResult& phoneme, const std::string& token) {
    if (!phoneme.candidates) return false;
    for (const Candidate& candidate : *phoneme.candidates) {
        if (candidate.token == token && candidate.score == 0) return true;
    }
    return false;
}

} // namespace

// A transcript's empty parts (tokens of punctuation only) have no recognised word, so they are passed
// over and the remaining parts stay lined up with orderedWords; a neighbour without phonemes has no
// rejected edge phoneme to skip for.
AccentResults AccentProcessing::GetAccentsFromResults(RecordingResult& rr) {
    AccentResults outcomes;
    // Cleared before the early return, so that an unrecognised recording keeps no word indices
    // from an earlier call.
    rr.accentWords.clear();
    if (rr.unrecognized) return outcomes;
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        std::size_t end = rr.transcript.find(' ', start);
        std::string part =
            rr.transcript.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) words.push_back(std::move(part));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::size_t count = std::min(words.size(), rr.orderedWords.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Only the phonemes touching this word matter: the last of the word before and the first
        // of the word after. A skipped word adds nothing to outcomes or accentWords, so the two
        // stay the same length.
        if (i > 0) {
            const auto& before = rr.orderedWords[i - 1]->predictedPhonemes;
            if (!before.empty() && before.back().score == 0.0f) continue;
        }
        if (i + 1 < count) {
            const auto& after = rr.orderedWords[i + 1]->predictedPhonemes;
            if (!after.empty() && after.front().score == 0.0f) continue;
        }
        std::vector<std::string> collected;
        for (const std::string& accent : Accents::Ids()) {
            if (Accents::WordHasAccent(words[i], accent)) collected.push_back(accent);
        }
        std::vector<AccentResult> results = GetAllAccentResult(*rr.orderedWords[i], collected, words[i]);
        std::optional<AccentResult> best = GetBestAccentResult(results);
        if (best && best->resultType == ResultType::ACCENTED) {
            if (DisplayedWordPtr displayed = rr.GetFromWordIndex(static_cast<int>(i)))
                displayed->accents.push_back(best->id);
        }
        outcomes.push_back(std::move(results));
        rr.accentWords.push_back(i);
    }
    return outcomes;
}

std::vector<AccentResult> AccentProcessing::GetAllAccentResult(const RecognizedWord& w,
                                                               const std::vector<std::string>& accents,
                                                               const std::string& word) {
    std::vector<AccentResult> results;
    for (const std::string& accent : accents) {
        if (Accents::WordHasAccent(word, accent))
            results.push_back(GetResult(w, accent, word, Accents::GetWordAlternative(word, accent)));
    }
    return results;
}

std::optional<AccentResult> AccentProcessing::GetBestAccentResult(const std::vector<AccentResult>& results) {
    if (results.empty()) return std::nullopt;
    const AccentResult* best = &results.front();
    for (const AccentResult& result : results) {
        if (result.accentedScore > best->accentedScore) best = &result;
    }
    return *best;
}

AccentResult AccentProcessing::GetResult(const RecognizedWord& w, const std::string& accent,
                                         const std::string& correctWordKey,
                                         const std::string& accentedWordKey) {
    AccentResult result;
    result.id = accent;
    result.resultType =
        ComparePhonemesToWords(w, correctWordKey, accentedWordKey, result.correctScore, result.accentedScore);
    return result;
}

AccentProcessing::ResultType AccentProcessing::ComparePhonemesToWords(const RecognizedWord& w,
                                                                      const std::string& correctWordKey,
                                                                      const std::string& accentedWordKey,
                                                                      float& correctScore,
                                                                      float& accentedScore) {
    correctScore = 0.0f;
    accentedScore = 0.0f;
    const Lexicon& lexicon = Lexicon::Instance();
    auto correctOptions = lexicon.SearchForPhonemes(correctWordKey);
    auto accentedOptions = lexicon.SearchForPhonemes(accentedWordKey);
    if (!correctOptions || correctOptions->empty() || !accentedOptions || accentedOptions->empty())
        return ResultType::INCONLUSIVE;
    Pronunciation bestCorrect, bestAccented;
    std::vector<PhonemeResult> correctResults, accentedResults;
    correctScore = HighestScore(w, *correctOptions, bestCorrect, correctResults);
    accentedScore = HighestScore(w, *accentedOptions, bestAccented, accentedResults);
    // The comparison by sounds replaces both scores with candidate scores. With different lengths
    // they stay HighestScore totals, and an exact tie is INCONLUSIVE. A correct option of 3
    // sounds, all matched at 400, totals 1001200; an accented one of 4 sounds with 3 matched at
    // 400 totals 751200, giving CORRECT.
    if (bestCorrect.size() == bestAccented.size()) {
        return CompareBestOptionsSameLength(bestCorrect, bestAccented, correctResults, accentedResults,
                                            correctScore, accentedScore);
    }
    if (correctScore > accentedScore) return ResultType::CORRECT;
    if (accentedScore > correctScore) return ResultType::ACCENTED;
    return ResultType::INCONLUSIVE;
}

float AccentProcessing::HighestScore(const RecognizedWord& w, const std::vector<Pronunciation>& options,
                                     Pronunciation& bestOption, std::vector<PhonemeResult>& bestPhonemes) {
    float bestScore = 0.0f;
    // The first option stands until one scores above 0, so without any match the caller still gets
    // a pronunciation and the phonemes aligned to it. Empty options give empty outputs and 0.
    bestOption = options.empty() ? Pronunciation() : options.front();
    bestPhonemes.clear();
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::vector<PhonemeResult> aligned;
        const float s = Score(w, options[i], aligned);
        if (i == 0) bestPhonemes = aligned;
        if (s > bestScore) {
            bestScore = s;
            bestOption = options[i];
            bestPhonemes = std::move(aligned);
        }
    }
    return bestScore;
}

float AccentProcessing::Score(const RecognizedWord& w, const Pronunciation& option,
                              std::vector<PhonemeResult>& bestPhonemes) {
    const std::size_t n = option.size();
    // The n - 1 blank entries in front let the option start before the first phoneme heard: with 3
    // sounds, position 0 covers two blanks and tests only the third sound. The check for n = 0
    // keeps the unsigned subtraction from wrapping round.
    std::vector<PhonemeResult> list(n > 0 ? n - 1 : 0);
    Append(list, w.noiseBefore);
    list.insert(list.end(), w.predictedPhonemes.begin(), w.predictedPhonemes.end());
    Append(list, w.noiseAfter);
    float bestScore = 0.0f;
    std::size_t bestPosition = 0;
    for (std::size_t p = 0; p < list.size(); ++p) {
        const float s = ScorePart(list, option, p);
        if (s > bestScore) {
            bestScore = s;
            bestPosition = p;
        }
    }
    bestPhonemes.clear();
    // Filled up with blanks past the end, so bestPhonemes has one entry per sound of the option;
    // CompareBestOptionsSameLength pairs them by index.
    for (std::size_t k = 0; k < n; ++k)
        bestPhonemes.push_back(bestPosition + k < list.size() ? list[bestPosition + k] : PhonemeResult());
    return bestScore;
}

float AccentProcessing::ScorePart(const std::vector<PhonemeResult>& phonemes, const Pronunciation& option,
                                  std::size_t startIndex) {
    const std::size_t n = option.size();
    if (n == 0) return 0.0f;
    int count = 0;
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        if (startIndex + k >= phonemes.size()) break;
        const PhonemeResult& heard = phonemes[startIndex + k];
        if (!HasCandidates(heard)) continue;
        const std::string expected = PhonemeConverter::RawArp(option[k]);
        for (const Candidate& candidate : *heard.candidates) {
            if (candidate.token == expected) {
                ++count;
                sum += static_cast<float>(candidate.score);
                // One match per position: a token listed twice would otherwise count twice and
                // could lift the matched share above 1.
                break;
            }
        }
    }
    // Sounds without a match still count in n, so the matched share outweighs ordinary score
    // differences. With 4 sounds, 3 matches at 400 give 1200 + 750000 = 751200, while 2 matches at
    // 900 give 501800.
    return sum + (static_cast<float>(count) / static_cast<float>(n)) * 1000000.0f;
}

AccentProcessing::ResultType AccentProcessing::CompareBestOptionsSameLength(
    const Pronunciation& correctPhonemes, const Pronunciation& accentedPhonemes,
    const std::vector<PhonemeResult>& correctResults, const std::vector<PhonemeResult>& accentedResults,
    float& cScore, float& aScore) {
    cScore = 0.0f;
    aScore = 0.0f;
    bool suspect = false;
    ResultType result = ResultType::INCONLUSIVE;
    const std::size_t n = std::min(
        {correctPhonemes.size(), accentedPhonemes.size(), correctResults.size(), accentedResults.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const std::string c = PhonemeConverter::RawArp(correctPhonemes[k]);
        const std::string a = PhonemeConverter::RawArp(accentedPhonemes[k]);
        if (c == a) {
            // A sound both share cannot tell them apart, but a score of 0 on it makes the whole
            // word doubtful: suspect stays set and overrides any verdict at the end.
            suspect =
                suspect || AnyZeroCandidate(correctResults[k], c) || AnyZeroCandidate(accentedResults[k], a);
            continue;
        }
        // Each differing position overwrites the scores and the result, so with differences at k =
        // 1 and k = 3 those of k = 3 are returned. If none differs, both scores stay 0.
        cScore = LastCandidateScore(correctResults[k], c);
        aScore = LastCandidateScore(accentedResults[k], a);
        const float d = cScore - aScore;
        // With aScore 300, cScore 650 gives d = 350 and ACCENTED, while cScore 750 gives d = 450
        // and INCONLUSIVE.
        if (aScore > 1.0f) {
            result = d <= 398.0f ? ResultType::ACCENTED : ResultType::INCONLUSIVE;
        } else {
            // With aScore 0, cScore 420 gives CORRECT; cScore 400 passes the gap test with d = 400
            // but is not above 400, so it stays INCONLUSIVE.
            result = d >= 399.0f && cScore > 400.0f ? ResultType::CORRECT : ResultType::INCONLUSIVE;
        }
    }
    return suspect ? ResultType::INCONLUSIVE : result;
}

} // namespace MERAK::LQ
