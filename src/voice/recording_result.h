#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/value.h"
#include "voice/accent_result.h"
#include "voice/message.h"

namespace MERAK::SRQ::VoiceRecognition {
class CorvaneRequest;
}

namespace MERAK::LQ {

using MERAK::SRQ::VoiceRecognition::Candidate;
using MERAK::SRQ::VoiceRecognition::Message;
using MERAK::SRQ::VoiceRecognition::PhonemeResult;

// Noise tokens between two words. One list is shared by the word before and the word after it, so an
// edit through either is seen by both.
using NoiseList = std::shared_ptr<std::vector<PhonemeResult>>;

// One dictionary word of the prompt: one space-separated part of a word key.
struct RecognizedWord {
    std::vector<PhonemeResult> predictedPhonemes;
    NoiseList noiseBefore;
    NoiseList noiseAfter;

    std::vector<std::string> phonemes() const;
};
using RecognizedWordPtr = std::shared_ptr<RecognizedWord>;

// One word of the prompt as shown: one token of the prompt text.
struct DisplayedWord {
    std::vector<RecognizedWordPtr> subWords;  // none for a token of punctuation only
    NoiseList noiseBefore;
    NoiseList noiseAfter;
    std::vector<std::string> accents;  // ids of accents detected in the word

    // Start of the first phoneme and end of the last, in milliseconds; no value without phonemes.
    std::optional<int> startTime() const;
    std::optional<int> endTime() const;
    std::vector<PhonemeResult> GetAllPhonemes() const;
};
using DisplayedWordPtr = std::shared_ptr<DisplayedWord>;

// Where a result's observations go when it is committed: the voice print and the accent statistics.
class RecordingCommitTarget {
public:
    virtual ~RecordingCommitTarget() = default;
    // One phoneme observation with the IPA symbols around it in its word ("" at the edges).
    virtual void SetScore(const std::string& previousIpa, const std::string& ipa, const std::string& nextIpa,
                          bool passed) = 0;
    virtual void UpdateVoicePrint() = 0;
    virtual void CommitAccents(const AccentResults& accents) = 0;
};

// One spoken prompt judged by the voice server: per prompt word its sub-words with their phonemes,
// the noise between words and the accent findings, with the scores derived from them.
class RecordingResult : public MERAK::Common::Model::Object {
public:
    // Finds the accents of a freshly built result; it may also fill the displayed words' accent lists.
    using AccentDetector = std::function<AccentResults(RecordingResult&)>;

    // Installs accent detection for every result built from now on (none: results carry no findings).
    static void SetAccentDetector(AccentDetector detector);
    // Installs where CommitResults sends observations (none: committing records nothing).
    static void SetCommitTarget(std::shared_ptr<RecordingCommitTarget> target);

    // For the recording drivers: unrecognized when the session took fewer than 4000 samples, and
    // post-processed.
    static std::shared_ptr<RecordingResult> GetResult(const MERAK::SRQ::VoiceRecognition::CorvaneRequest& session,
                                                      const Message& message, const std::string& text);
    // For tools replaying stored replies: recognized and not post-processed.
    static std::shared_ptr<RecordingResult> GetResult(const Message& message, const std::string& text);
    // Builds a result. Throws std::runtime_error when the token stream holds more words than the prompt.
    static std::shared_ptr<RecordingResult> GetResult(bool unrecognized, const Message& message,
                                                      const std::string& text, bool postprocess);

    // Recordings shorter than this many samples (0.25 s) are not judged.
    static constexpr int kMinimumSamples = 4000;

    std::string transcript;
    std::vector<std::string> key;
    bool ready = false;
    bool unrecognized = false;
    std::vector<DisplayedWordPtr> words;
    std::vector<RecognizedWordPtr> orderedWords;
    std::vector<NoiseList> noise;  // one more slot than orderedWords
    AccentResults accents;
    // For each inner list of `accents`, the index in orderedWords of the word it judges: skipped words
    // have no list, so the lists are not indexed by word.
    std::vector<std::size_t> accentWords;

    // Ratings: 1.0 when no phoneme failed, 0.0 when fewer pass than fail, 0.5 otherwise; all 0.0 for an
    // unrecognized result.
    std::vector<float> WordRatings() const;
    std::optional<std::vector<float>> WordRatings(int index) const;
    std::optional<std::vector<float>> PhonemeRatings(int index) const;
    std::optional<std::vector<std::string>> Phonemes(int index) const;
    bool Pass() const;
    int Percent() const;
    // Mean phoneme score; 0 for an unrecognized result and for one without phonemes.
    float Correctness() const;

    std::vector<bool> GetNoiseAlerts() const;
    std::vector<bool> GetPauseAlerts() const;
    std::vector<bool> GetBrokenWordAlerts() const;
    std::vector<bool> GetSlowSpeechAlerts() const;
    std::vector<bool> GetAccentAlerts() const;

    // The displayed word holding recognised word `index`; the last displayed word beyond the end, null
    // when there are no displayed words.
    DisplayedWordPtr GetFromWordIndex(int index) const;

    // Records every phoneme outcome in the voice print and the accent findings in the accent statistics.
    void CommitResults() const;

    // The rating of a set of phonemes.
    static float Rate(const std::vector<PhonemeResult>& phonemes);

private:
    void AssignTokens(const std::vector<PhonemeResult>& stream);
};

}  // namespace MERAK::LQ
