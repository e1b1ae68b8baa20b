#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/utterance_scorer.h"

namespace tavimo::server {

// The get-result reply: a Message whose one result is the speech-verification token stream.
nlohmann::ordered_json ResultMessage(const std::string& transcript, const std::vector<ScoredToken>& tokens);

// {"error": message}, the body of every refused request.
std::string ErrorBody(const std::string& message);

} // namespace tavimo::server
