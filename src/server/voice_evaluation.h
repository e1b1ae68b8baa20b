#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "server/voice_server.h"

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::server {

// One recording with the word keys it was read from.
struct EvaluationRecording {
    std::string id;
    std::vector<std::string> keys;
    std::vector<float> samples; // 16 kHz mono
};

// Reads a folder laid out as `text` (lines "ID<TAB or space>TRANSCRIPT") and `wav/ID.wav`. Recordings
// whose words the lexicon does not know, whose audio cannot be read or is longer than the voice server
// takes, are skipped and counted.
// Throws std::runtime_error when `text` is missing.
std::vector<EvaluationRecording> LoadEvaluationFolder(const std::filesystem::path& folder,
                                                      const MERAK::LQ::Lexicon& lexicon,
                                                      std::size_t& skipped);

// Word keys as one transcript, a space between each.
std::string JoinKeys(const std::vector<std::string>& keys);

// Each recording's keys as the app derives them from their text, so the transcript sent is the one the
// app would send.
void AsAppKeys(std::vector<EvaluationRecording>& recordings);

// Word keys of a lesson text the simple way (edge punctuation dropped, upper case); texts with a
// word the lexicon lacks give nothing.
std::vector<std::string> SimpleKeys(const std::string& text, const MERAK::LQ::Lexicon& lexicon);

// The sessions that judge one recording: its own transcript, an impostor's of similar length, and the
// transcript with one word replaced by others with as many phonemes (several times).
struct RecordingSessions {
    std::vector<std::vector<std::string>> transcripts; // own, impostor, then the replacements
    std::size_t word = 0;                              // index of the replaced word
};
std::vector<RecordingSessions> EvaluationSessions(const std::vector<EvaluationRecording>& recordings,
                                                  const MERAK::LQ::Lexicon& lexicon);

struct EvaluationFigures {
    std::size_t recordings = 0;
    double utterance_auc = 0.0; // own transcript against another of similar length
    double word_auc = 0.0;      // one word replaced by others with as many phonemes
    std::size_t synthetic_phrases = 0;
    double synthetic_pass_share = 0.0; // phonemes of synthesised lesson phrases that pass
    double latency_median = 0.0;       // end-session to get-result reply, over the audio's duration
    double latency_p95 = 0.0;
    double audio_per_cpu_second = 0.0; // seconds of audio scored per second of the process's CPU time
};

// What the app makes of one get-result reply: its percentage, one rating per transcript word, and
// how many of the phonemes pass.
struct Judgement {
    double percent = 0.0;
    std::vector<double> word_ratings;
    std::size_t phonemes = 0;
    std::size_t passing = 0;
};

// Judges `reply` for a session of `keys` that sent `samples` samples. The server cannot reach the
// app's result model, so the caller brings it.
using Judge = std::function<Judgement(const std::string& reply, const std::vector<std::string>& keys,
                                      std::size_t samples)>;

// One session as the app runs it: the word keys sent as the transcript and the audio streamed.
struct SessionRequest {
    const std::vector<float>* samples = nullptr; // 16 kHz mono; must outlive the run
    std::vector<std::string> keys;
};

// The server's get-result reply, and the time from end-session to that reply over the audio's duration.
struct SessionReply {
    std::string reply;
    double latency_share = 0.0;
};

// Runs every session through a voice server on loopback at `base_url`, `jobs` at a time; replies come
// in the order of the requests. Throws std::runtime_error when the server refuses a step.
std::vector<SessionReply> RunSessions(const std::string& base_url,
                                      const std::vector<SessionRequest>& requests, int jobs);

// Runs every session through a voice server on loopback at `base_url`, `jobs` at a time, then judges
// each reply on the calling thread.
EvaluationFigures Evaluate(const std::string& base_url, const std::vector<EvaluationRecording>& recordings,
                           const std::vector<EvaluationRecording>& synthetic,
                           const MERAK::LQ::Lexicon& lexicon, int jobs, const Judge& judge);

// The area under the ROC curve of `positives` against `negatives` (ties count half).
double AreaUnderCurve(const std::vector<double>& positives, const std::vector<double>& negatives);

} // namespace tavimo::server
