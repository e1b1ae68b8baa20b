/*
 * Turns the voice server's reply to a prompt into per-word phoneme lists, then derives ratings and
 * alerts from them. GetResult first builds words, sub-words and noise lists from the prompt's key,
 * and only afterwards does AssignTokens fill them from the token stream, so the structure exists
 * even when nothing was recognized. Accent detection and post-processing follow, and the query
 * methods compute their answers from what these steps left. The accent detector and the commit
 * target are process-wide, so they have to be set before the calls that use them.
 */
#include "voice/recording_result.h"

#include <cmath>
#include <stdexcept>

#include "voice/analyze_recording_result.h"
#include "voice/corvane.h"
#include "voice/corvane_request.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ {
namespace {

RecordingResult::AccentDetector& Detector() {
    static RecordingResult::AccentDetector detector;
    return detector;
}

std::shared_ptr<RecordingCommitTarget>& CommitTarget() {
    static std::shared_ptr<RecordingCommitTarget> target;
    return target;
}

std::vector<std::string> SplitAtSpaces(const std::string& key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find(' ', start);
        if (end == std::string::npos) end = key.size();
        // Runs of spaces produce no empty parts, so "a  b" counts as two.
        if (end > start) parts.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool SameSound(const std::string& a, const std::string& b) {
    const PhonemeConverter& converter = PhonemeConverter::Instance();
    // Conversion drops a trailing digit, so "AH0" and "AH1" count as the same sound.
    return converter.Arp2Ipa(a) == converter.Arp2Ipa(b);
}

// A phoneme the server scored 0 still passes when it offered the same sound among its candidates.
bool Fails(const PhonemeResult& phoneme) {
    // Only a score of exactly 0 can fail; a phoneme scored 0.1 passes without a look at the
    // candidates.
    if (phoneme.score != 0.0f) return false;
    if (!phoneme.candidates) return true;
    for (const Candidate& candidate : *phoneme.candidates)
        if (SameSound(candidate.token, phoneme.token)) return false;
    return true;
}

std::string IpaOrEmpty(const std::string& token) {
    return PhonemeConverter::Instance().Arp2Ipa(token).value_or(std::string());
}

}  // namespace

std::vector<std::string> RecognizedWord::phonemes() const {
    std::vector<std::string> tokens;
    tokens.reserve(predictedPhonemes.size());
    for (const PhonemeResult& phoneme : predictedPhonemes) tokens.push_back(phoneme.token);
    return tokens;
}

std::optional<int> DisplayedWord::startTime() const {
    // Sub-words without phonemes are skipped, so the time is that of the first phoneme actually
    // present; endTime does the same from the back.
    for (const RecognizedWordPtr& word : subWords)
        if (!word->predictedPhonemes.empty()) return word->predictedPhonemes.front().time_start;
    return std::nullopt;
}

std::optional<int> DisplayedWord::endTime() const {
    for (auto word = subWords.rbegin(); word != subWords.rend(); ++word)
        if (!(*word)->predictedPhonemes.empty()) return (*word)->predictedPhonemes.back().time_end;
    return std::nullopt;
}

std::vector<PhonemeResult> DisplayedWord::GetAllPhonemes() const {
    std::vector<PhonemeResult> all;
    for (const RecognizedWordPtr& word : subWords)
        all.insert(all.end(), word->predictedPhonemes.begin(), word->predictedPhonemes.end());
    return all;
}

void RecordingResult::SetAccentDetector(AccentDetector detector) { Detector() = std::move(detector); }

void RecordingResult::SetCommitTarget(std::shared_ptr<RecordingCommitTarget> target) {
    CommitTarget() = std::move(target);
}

std::shared_ptr<RecordingResult> RecordingResult::GetResult(
    const MERAK::SRQ::VoiceRecognition::CorvaneRequest& session, const Message& message, const std::string& text) {
    // A recording below the minimum sample count is marked unrecognized whatever the server
    // replied. Post-processing is requested only on this path, where a live session exists.
    return GetResult(session.TotalSamples() < kMinimumSamples, message, text, true);
}

std::shared_ptr<RecordingResult> RecordingResult::GetResult(const Message& message, const std::string& text) {
    return GetResult(false, message, text, false);
}

std::shared_ptr<RecordingResult> RecordingResult::GetResult(bool unrecognized, const Message& message,
                                                            const std::string& text, bool postprocess) {
    const std::vector<PhonemeResult>* stream = nullptr;
    if (message.results) {
        for (const auto& result : *message.results) {
            // The loop does not stop at a match, so the last matching result wins. The pointer
            // refers into message, which outlives its use here.
            if (result.corvane_object == "speech_verification_results" && result.token_correctness)
                stream = &*result.token_correctness;
        }
    }
    auto rr = std::make_shared<RecordingResult>();
    rr->ready = true;
    rr->unrecognized = unrecognized || stream == nullptr;
    rr->key = MERAK::SRQ::VoiceRecognition::Corvane::GetKey(text, true);
    for (std::size_t i = 0; i < rr->key.size(); ++i) {
        if (i > 0) rr->transcript += ' ';
        rr->transcript += rr->key[i];
    }

    // Neighbouring words share one list: the noise after one is the same object as the noise
    // before the next, so filling it once updates both. There is one list more than there are
    // sub-words. The key {"ice cream", "van"} gives 2 displayed words, 3 sub-words and 4 lists.
    NoiseList current = std::make_shared<std::vector<PhonemeResult>>();
    for (const std::string& wordKey : rr->key) {
        auto displayed = std::make_shared<DisplayedWord>();
        displayed->noiseBefore = current;
        for (std::size_t part = SplitAtSpaces(wordKey).size(); part > 0; --part) {
            auto word = std::make_shared<RecognizedWord>();
            word->noiseBefore = current;
            // The previous sub-word, which may belong to the previous displayed word, gets this
            // list as its trailing noise.
            if (!rr->orderedWords.empty()) rr->orderedWords.back()->noiseAfter = current;
            rr->orderedWords.push_back(word);
            displayed->subWords.push_back(word);
            rr->noise.push_back(current);
            current = std::make_shared<std::vector<PhonemeResult>>();
        }
        displayed->noiseAfter = current;
        rr->words.push_back(std::move(displayed));
    }
    if (!rr->orderedWords.empty()) rr->orderedWords.back()->noiseAfter = current;
    rr->noise.push_back(current);

    // Returning here keeps the words and empty lists for display but leaves out phonemes and
    // accents; stream may be null at this point.
    if (rr->unrecognized) return rr;
    rr->AssignTokens(*stream);
    // The detector needs the assigned phonemes, and post-processing runs last so that it works on
    // the complete result.
    if (Detector()) rr->accents = Detector()(*rr);
    if (postprocess) AnalyzeRecordingResult::PostProcessResult(*rr);
    return rr;
}

// Walks the stream with j as the index of the current sub-word: "<s>" opens it, "</s>" closes it
// and moves on. For a one-word prompt, the stream n, "<s>", p, "</s>", m puts n into noise[0], p
// into word 0 and m into noise[1]; another "<s>" would find j at 1 and throw.
void RecordingResult::AssignTokens(const std::vector<PhonemeResult>& stream) {
    const std::size_t count = orderedWords.size();
    std::size_t j = 0;
    bool inside = false;
    auto tooMany = [count] {
        return std::runtime_error("the token stream holds more words than the prompt's " + std::to_string(count));
    };
    for (const PhonemeResult& token : stream) {
        if (token.token == "<s>") {
            if (j >= count) throw tooMany();
            inside = true;
        } else if (token.token == "</s>") {
            inside = false;
            ++j;
        } else if (inside) {
            PhonemeResult phoneme = token;
            phoneme.fail = Fails(phoneme);
            orderedWords[j]->predictedPhonemes.push_back(std::move(phoneme));
        } else {
            // Here j may equal count, because the list after the last word has that index; only a
            // surplus "</s>" takes it further.
            if (j > count) throw tooMany();
            noise[j]->push_back(token);
        }
    }
}

// Gives 1 without failures, which includes an empty list, 0 when failures outnumber passes, and
// 0.5 otherwise. One failed and one passed give 0.5; two failed and one passed give 0.
float RecordingResult::Rate(const std::vector<PhonemeResult>& phonemes) {
    int failed = 0, passed = 0;
    for (const PhonemeResult& phoneme : phonemes) (phoneme.fail ? failed : passed)++;
    if (failed == 0) return 1.0f;
    if (passed < failed) return 0.0f;
    return 0.5f;
}

std::vector<float> RecordingResult::WordRatings() const {
    std::vector<float> ratings;
    for (const DisplayedWordPtr& word : words) ratings.push_back(unrecognized ? 0.0f : Rate(word->GetAllPhonemes()));
    return ratings;
}

// Rates the sub-words of one displayed word separately. An index out of range gives no list at
// all, as opposed to an empty one.
std::optional<std::vector<float>> RecordingResult::WordRatings(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= words.size()) return std::nullopt;
    std::vector<float> ratings;
    for (const RecognizedWordPtr& sub : words[index]->subWords)
        ratings.push_back(unrecognized ? 0.0f : Rate(sub->predictedPhonemes));
    return ratings;
}

std::optional<std::vector<float>> RecordingResult::PhonemeRatings(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= words.size()) return std::nullopt;
    std::vector<float> scores;
    // These are the server's raw scores, so a phoneme excused by its candidates still shows 0
    // here.
    for (const PhonemeResult& phoneme : words[index]->GetAllPhonemes()) scores.push_back(phoneme.score);
    return scores;
}

std::optional<std::vector<std::string>> RecordingResult::Phonemes(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= words.size()) return std::nullopt;
    std::vector<std::string> tokens;
    for (const PhonemeResult& phoneme : words[index]->GetAllPhonemes()) tokens.push_back(phoneme.token);
    return tokens;
}

bool RecordingResult::Pass() const {
    // Half-rated words are good enough; a single word rated 0 fails the prompt. An unrecognized
    // result rates each of its words 0.
    for (float rating : WordRatings())
        if (rating == 0.0f) return false;
    return true;
}

int RecordingResult::Percent() const {
    if (unrecognized) return 0;
    int passed = 0, all = 0;
    for (const DisplayedWordPtr& word : words) {
        for (const PhonemeResult& phoneme : word->GetAllPhonemes()) {
            ++all;
            if (!phoneme.fail) ++passed;
        }
    }
    if (all == 0) return 0;
    // The 100.0 forces floating-point division, and nearbyint in the default rounding mode takes
    // ties to even: 1 of 8 is 12.5 and becomes 12.
    return static_cast<int>(std::nearbyint(100.0 * passed / all));
}

// Averages raw scores over phonemes rather than over words, so a longer word weighs more; Percent
// counts passes instead.
float RecordingResult::Correctness() const {
    if (unrecognized) return 0.0f;
    double sum = 0.0;
    int count = 0;
    for (const DisplayedWordPtr& word : words) {
        for (const PhonemeResult& phoneme : word->GetAllPhonemes()) {
            sum += phoneme.score;
            ++count;
        }
    }
    return count == 0 ? 0.0f : static_cast<float>(sum / count);
}

std::vector<bool> RecordingResult::GetNoiseAlerts() const {
    if (unrecognized) return {};
    std::vector<bool> alerts;
    // Entry i stands for the gap before word i and one extra entry for the gap after the last
    // word. A single noise token is tolerated; two raise the alert.
    for (const DisplayedWordPtr& word : words) alerts.push_back(word->noiseBefore->size() > 1);
    alerts.push_back(!words.empty() && words.back()->noiseAfter->size() > 1);
    return alerts;
}

std::vector<bool> RecordingResult::GetPauseAlerts() const {
    const std::size_t n = words.size();
    if (unrecognized || n < 2) return {};
    std::vector<bool> noiseAlerts = GetNoiseAlerts();
    // Uses the same n + 1 layout as the noise alerts, with the first and last entries left false
    // because a pause needs a word on both sides.
    std::vector<bool> alerts(n + 1, false);
    for (std::size_t i = 1; i < n; ++i) {
        std::optional<int> end = words[i - 1]->endTime();
        std::optional<int> start = words[i]->startTime();
        // A gap already flagged as noisy is not reported as a pause too. With an end at 300, a
        // start at 400 is accepted and 401 raises the alert.
        alerts[i] = end && start && *start - *end > 100 && !noiseAlerts[i];
    }
    return alerts;
}

std::vector<bool> RecordingResult::GetBrokenWordAlerts() const {
    if (unrecognized) return {};
    std::vector<bool> alerts;
    for (const DisplayedWordPtr& word : words) {
        std::vector<PhonemeResult> all = word->GetAllPhonemes();
        bool anyFailed = false, gap = false;
        for (std::size_t k = 0; k < all.size(); ++k) {
            anyFailed = anyFailed || all[k].fail;
            if (k > 0 && all[k].time_start - all[k - 1].time_end > 20) gap = true;
        }
        // A word counts as broken only if it was otherwise said correctly: one failed phoneme
        // suppresses the alert, and a single phoneme has no inner gap.
        alerts.push_back(all.size() >= 2 && !anyFailed && gap);
    }
    return alerts;
}

std::vector<bool> RecordingResult::GetSlowSpeechAlerts() const {
    if (unrecognized) return {};
    std::vector<bool> alerts;
    for (const DisplayedWordPtr& word : words) {
        bool anyFailed = false, slow = false;
        for (const PhonemeResult& phoneme : word->GetAllPhonemes()) {
            anyFailed = anyFailed || phoneme.fail;
            // One phoneme longer than 500 marks the word slow, though a failed phoneme anywhere in
            // it suppresses the alert.
            if (phoneme.time_end - phoneme.time_start > 500) slow = true;
        }
        alerts.push_back(slow && !anyFailed);
    }
    return alerts;
}

std::vector<bool> RecordingResult::GetAccentAlerts() const {
    if (unrecognized) return {};
    std::vector<bool> alerts;
    for (const DisplayedWordPtr& word : words) alerts.push_back(!word->accents.empty());
    return alerts;
}

// Maps an index counted over sub-words to the displayed word containing it. With words of 2 and 1
// sub-words, 0 and 1 give the first and 2 the second; anything beyond gives the last.
DisplayedWordPtr RecordingResult::GetFromWordIndex(int index) const {
    std::size_t sum = 0;
    for (const DisplayedWordPtr& word : words) {
        sum += word->subWords.size();
        // The signed cast keeps a negative index from turning into a huge unsigned number; it
        // yields the first word.
        if (static_cast<long long>(sum) > index) return word;
    }
    return words.empty() ? nullptr : words.back();
}

void RecordingResult::CommitResults() const {
    const std::shared_ptr<RecordingCommitTarget>& target = CommitTarget();
    if (!target) return;
    for (const DisplayedWordPtr& word : words) {
        for (const RecognizedWordPtr& sub : word->subWords) {
            const auto& phonemes = sub->predictedPhonemes;
            for (std::size_t k = 0; k < phonemes.size(); ++k) {
                // Neighbours are looked up within the sub-word only, with an empty string at its
                // edges. Phonemes a, b, c are reported as ("", a, b), (a, b, c) and (b, c, "").
                std::string previous = k > 0 ? IpaOrEmpty(phonemes[k - 1].token) : std::string();
                std::string next = k + 1 < phonemes.size() ? IpaOrEmpty(phonemes[k + 1].token) : std::string();
                target->SetScore(previous, IpaOrEmpty(phonemes[k].token), next, !phonemes[k].fail);
            }
        }
    }
    // The voice print is updated once, after all scores are in; this and the accents are sent even
    // when there were no phonemes.
    target->UpdateVoicePrint();
    target->CommitAccents(accents);
}

}  // namespace MERAK::LQ
