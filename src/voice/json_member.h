#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace MERAK::SRQ::VoiceRecognition {

// The member of a JSON object whose name equals `name` regardless of ASCII letter case (the first such
// member in document order), or null when there is none or `object` is not an object.
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name);

}  // namespace MERAK::SRQ::VoiceRecognition
