/*
 * Finds a member by exact name first and scans without regard to case only when that fails, so an
 * exact spelling wins. The returned pointer refers into the given object and must not outlive it.
 */
#include "voice/json_member.h"

#include <algorithm>
#include <cctype>

namespace MERAK::SRQ::VoiceRecognition {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The unsigned parameters matter: std::tolower is undefined for negative char values.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto exact = object.find(name);
    if (exact != object.end()) return &*exact;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (EqualIgnoringCase(it.key(), name)) return &it.value();
    return nullptr;
}

}  // namespace MERAK::SRQ::VoiceRecognition
