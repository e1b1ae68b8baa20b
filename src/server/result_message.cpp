/*
 * Builds the JSON replies for a scored utterance, for audio without speech and for a refused
 * request. The ordered JSON type keeps keys in the order they are first assigned, so the order of
 * the assignments is the order in the text sent. The functions share no state and return a fresh
 * value.
 */
#include "server/result_message.h"

#include <cmath>

namespace tavimo::server {

nlohmann::ordered_json ResultMessage(const std::string& transcript, const std::vector<ScoredToken>& tokens) {
    nlohmann::ordered_json stream = nlohmann::ordered_json::array();
    int phones = 0;
    int accepted = 0;
    bool inside = false;
    for (const ScoredToken& token : tokens) {
        nlohmann::ordered_json entry;
        entry["token"] = token.token;
        entry["score"] = std::round(token.score * 1000.0) / 1000.0;
        entry["time_start"] = token.time_start;
        entry["time_end"] = token.time_end;
        // The sentence marks switch `inside` and get no candidates. A token before "<s>" or after
        // "</s>" still enters the stream with its candidates, but leaves the score alone.
        if (token.token == "<s>" || token.token == "</s>") {
            inside = token.token == "<s>";
        } else {
            nlohmann::ordered_json candidates = nlohmann::ordered_json::array();
            for (const Candidate& candidate : token.candidates) {
                candidates.push_back({{"token", candidate.token}, {"score", candidate.score}});
            }
            entry["candidates"] = std::move(candidates);
            if (inside) {
                ++phones;
                // The test reads the unrounded score: 0.0004 is written as 0 in the entry and
                // still counts as accepted.
                if (token.score > 0) ++accepted;
            }
        }
        stream.push_back(std::move(entry));
    }
    nlohmann::ordered_json result;
    result["version"] = 1;
    result["corvane_object"] = "speech_verification_results";
    result["status"] = "ok";
    result["transcript"] = transcript;
    result["token_correctness"] = std::move(stream);
    // The percentage of phones accepted between the marks: 2 of 3 gives 66.67, sent as 67. Without
    // the test for 0, an utterance with no phone there would divide by zero.
    result["score"] = phones == 0 ? 0 : static_cast<int>(std::lround(100.0 * accepted / phones));
    nlohmann::ordered_json message;
    message["message"] = "ok";
    message["results"] = nlohmann::ordered_json::array({std::move(result)});
    return message;
}

nlohmann::ordered_json NoSpeechMessage(const std::string& transcript) {
    nlohmann::ordered_json result;
    result["version"] = 1;
    result["corvane_object"] = "speech_verification_results";
    result["status"] = kNoSpeechHeard;
    result["transcript"] = transcript;
    result["score"] = 0;
    nlohmann::ordered_json message;
    message["message"] = kNoSpeechHeard;
    message["results"] = nlohmann::ordered_json::array({std::move(result)});
    return message;
}

std::string ErrorBody(const std::string& message) {
    return nlohmann::ordered_json{{"error", message}}.dump();
}

} // namespace tavimo::server
