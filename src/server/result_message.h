#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/utterance_scorer.h"

namespace tavimo::server {

inline constexpr const char* kNoSpeechHeard = "no speech heard";

// The get-result reply: a Message whose one result is the speech-verification token stream.
nlohmann::ordered_json ResultMessage(const std::string& transcript, const std::vector<ScoredToken>& tokens);

// The get-result reply when the audio holds no speech: a speech-verification result without a token
// stream (the client reads it as not recognised), with status "no speech heard".
nlohmann::ordered_json NoSpeechMessage(const std::string& transcript);

// {"error": message}, the body of every refused request.
std::string ErrorBody(const std::string& message);

} // namespace tavimo::server
