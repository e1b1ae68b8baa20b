#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::SRQ::VoiceRecognition {

// The voice server's result text, read member by member with names matched regardless of letter case.
// Absent members keep their defaults; unknown members are ignored.

struct Candidate {
    std::string token;  // ARPAbet
    int score = 0;
};

// One token of a speech-verification token stream: "<s>", "</s>" or a phoneme.
struct PhonemeResult {
    std::string token;
    float score = 0.0f;  // exactly 0 marks a phoneme the server did not accept
    int time_start = 0;  // milliseconds into the submitted audio
    int time_end = 0;
    std::optional<std::vector<Candidate>> candidates;
    bool fail = false;  // set by the app, never read from the reply
};

struct Hypothesis {
    int confidence = 0;
    std::string type;
    std::string features;
    std::string value;
};

struct NbestEntry {
    int confidence = 0;
    std::optional<std::vector<Hypothesis>> hypothesis;
    std::string features;
};

struct Result {
    int version = 0;
    std::string corvane_object;
    std::string status;
    std::string transcript;
    float nativity_error_score = 0.0f;
    std::optional<std::vector<NbestEntry>> nbest;
    std::optional<std::vector<PhonemeResult>> token_correctness;
    int score = 0;
    int silence_score = 0;
    std::shared_ptr<Result> stt_results;
};

struct Message {
    std::string message;
    std::optional<std::vector<Result>> results;
};

// The reply to create-recognizer.
struct RecognizerID {
    std::string recognizerID;
};

// Reads a result text. No value, with `error` set, when the text is not JSON, nests too deep, is too
// long, or a member has the wrong kind of value (a number where a list belongs, for one).
std::optional<Message> ParseMessage(std::string_view text, std::string* error = nullptr);
std::optional<RecognizerID> ParseRecognizerID(std::string_view text, std::string* error = nullptr);

}  // namespace MERAK::SRQ::VoiceRecognition
