/*
 * Corrects a recognised recording in two separate ways. PostProcessResult walks the displayed
 * words, settles a failed leading h and then trims noise that repeats a word's edge phonemes,
 * editing phonemes and shared noise lists in place. FixMistakenWords instead works from the
 * expected keys and swaps in whole new words: UseAlternates re-reads a word with lexicon
 * pronunciations, scored from the candidates already received, and CompareWords decides which
 * reading wins.
 */
#include "voice/analyze_recording_result.h"

#include <algorithm>

#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ {
namespace {

bool IsH(const std::string& token) {
    const PhonemeConverter& converter = PhonemeConverter::Instance();
    return converter.Arp2Ipa(token) == converter.Arp2Ipa("HH");
}

bool OffersToken(const PhonemeResult& noise, const std::string& token) {
    if (!noise.candidates) return false;
    return std::any_of(noise.candidates->begin(), noise.candidates->end(),
                       [&](const Candidate& candidate) { return candidate.token == token; });
}

}  // namespace

void AnalyzeRecordingResult::PostProcessResult(RecordingResult& result) {
    for (const DisplayedWordPtr& word : result.words) {
        if (word->subWords.empty()) continue;
        // The h fix must run before the trimming below. It needs noise that offers an h as its
        // evidence, and trimming for a word that starts with HH would remove exactly that noise.
        if (!word->subWords.front()->predictedPhonemes.empty())
            FixMissingLeadingHSound(word->subWords.front()->predictedPhonemes, word->noiseBefore);
        for (std::size_t k = 0; k < word->subWords.size(); ++k) {
            const RecognizedWordPtr& sub = word->subWords[k];
            if (sub->predictedPhonemes.empty()) continue;
            // Only the displayed word's outer edges touch noise; inside it the sub-words meet directly.
            NoiseList before = k == 0 ? word->noiseBefore : nullptr;
            NoiseList after = k + 1 == word->subWords.size() ? word->noiseAfter : nullptr;
            RemoveExtendedPhonemeNoise(sub->predictedPhonemes, before, after);
        }
    }
}

void AnalyzeRecordingResult::FixMissingLeadingHSound(std::vector<PhonemeResult>& phonemes,
                                                     const NoiseList& noiseBefore) {
    if (phonemes.empty() || !IsH(phonemes.front().token) || !phonemes.front().fail) return;
    PhonemeResult& first = phonemes.front();
    // Noise before the word decides alone: if its last entry offers no h, the failure stands even
    // when the next phoneme passed. Score and times stay as received here.
    if (noiseBefore && !noiseBefore->empty()) {
        const PhonemeResult& last = noiseBefore->back();
        if (last.candidates &&
            std::any_of(last.candidates->begin(), last.candidates->end(),
                        [](const Candidate& candidate) { return IsH(candidate.token); }))
            first.fail = false;
        return;
    }
    if (phonemes.size() >= 2 && !phonemes[1].fail) {
        first.fail = false;
        first.score = phonemes[1].score;
        first.time_start = phonemes[1].time_start;
        first.time_end = phonemes[1].time_start;
    }
}

void AnalyzeRecordingResult::RemoveExtendedPhonemeNoise(const std::vector<PhonemeResult>& phonemes,
                                                        const NoiseList& noiseBefore, const NoiseList& noiseAfter) {
    if (phonemes.empty()) return;
    if (noiseBefore) {
        // With a first phoneme S and noise offering K, S, S, the two S entries go and K stays. The
        // shared list itself is shortened, so its other holders see the change.
        while (!noiseBefore->empty() && OffersToken(noiseBefore->back(), phonemes.front().token))
            noiseBefore->pop_back();
    }
    if (noiseAfter) {
        while (!noiseAfter->empty() && OffersToken(noiseAfter->front(), phonemes.back().token))
            noiseAfter->erase(noiseAfter->begin());
    }
}

void AnalyzeRecordingResult::FixMistakenWords(RecordingResult& result, const std::vector<std::string>& keys) {
    const std::size_t count = std::min(result.orderedWords.size(), keys.size());
    for (std::size_t i = 0; i < count; ++i) {
        // This reference keeps the received word alive after its slot is overwritten, since
        // phonemes refers into it. Its pointer also marks change: current differs from original
        // once a correction was made.
        RecognizedWordPtr original = result.orderedWords[i];
        RecognizedWordPtr current = original;
        const std::string& key = keys[i];
        const auto& phonemes = original->predictedPhonemes;
        bool firstZero = !phonemes.empty() && phonemes.front().score == 0.0f;
        if (key == "I'M" && firstZero) current = UseAlternates(current, key);
        if (key == "IS" && firstZero && phonemes.front().token == "AY") current = UseAlternates(current, key);
        if (i == 0 && firstZero) {
            const PhonemeResult& first = phonemes.front();
            if (first.token == "HH" && phonemes.size() >= 2 && phonemes[1].score > 0.0f && !first.candidates) {
                // Copying first leaves the received word unchanged and lets the pointer test below
                // notice the edit. A word already replaced by UseAlternates is edited directly.
                if (current == original) current = std::make_shared<RecognizedWord>(*original);
                PhonemeResult& fixed = current->predictedPhonemes.front();
                fixed.score = phonemes[1].score;
                fixed.time_start = phonemes[1].time_start;
                fixed.time_end = phonemes[1].time_start;
            } else if (first.token == "ER") {
                current = UseAlternates(current, key);
            }
        }
        if (current != original) {
            result.orderedWords[i] = current;
            // Sub-words are matched by pointer, not by content. Without this step the displayed
            // words would keep the uncorrected object.
            for (const DisplayedWordPtr& word : result.words)
                std::replace(word->subWords.begin(), word->subWords.end(), original, current);
        }
    }
}

RecognizedWordPtr AnalyzeRecordingResult::UseAlternates(const RecognizedWordPtr& word, const std::string& key) {
    RecognizedWordPtr best = word;
    auto pronunciations = Lexicon::Instance().SearchForPhonemes(key);
    if (!pronunciations) return best;
    for (const std::vector<std::string>& pronunciation : *pronunciations) {
        // Phonemes are paired by position, so a longer pronunciation would index past what was
        // heard.
        if (pronunciation.size() > word->predictedPhonemes.size()) continue;
        auto candidate = std::make_shared<RecognizedWord>();
        candidate->noiseBefore = word->noiseBefore;
        candidate->noiseAfter = word->noiseAfter;
        for (std::size_t k = 0; k < pronunciation.size(); ++k) {
            const PhonemeResult& heard = word->predictedPhonemes[k];
            PhonemeResult phoneme;
            phoneme.token = PhonemeConverter::RawArp(pronunciation[k]);
            phoneme.candidates = heard.candidates;
            phoneme.time_start = heard.time_start;
            phoneme.time_end = heard.time_end;
            if (heard.candidates) {
                // A phoneme takes the score it was offered with at this position. If it was not
                // offered it keeps the default score; if it was offered twice, the last entry
                // counts.
                for (const Candidate& offered : *heard.candidates)
                    if (offered.token == phoneme.token) phoneme.score = static_cast<float>(offered.score);
            }
            candidate->predictedPhonemes.push_back(std::move(phoneme));
        }
        // The strict comparison keeps the earlier reading on a tie. An empty pronunciation
        // compares as 0 and so cannot win.
        if (CompareWords(*candidate, *best) > 0) best = candidate;
    }
    return best;
}

int AnalyzeRecordingResult::CompareWords(const RecognizedWord& a, const RecognizedWord& b) {
    // Scores [0.5, 0.9] against [0.2, 0.9, 0.7] sum to 0.3 and give 1; the unmatched third phoneme
    // is ignored.
    const std::size_t shared = std::min(a.predictedPhonemes.size(), b.predictedPhonemes.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < shared; ++k) sum += a.predictedPhonemes[k].score - b.predictedPhonemes[k].score;
    return sum > 0 ? 1 : sum < 0 ? -1 : 0;
}

}  // namespace MERAK::LQ
