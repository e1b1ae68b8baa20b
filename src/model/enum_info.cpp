/*
 * Translates between the numbers and names of one enumeration by scanning its members in the order
 * given, so the first match wins when a number or name occurs twice.
 */
#include "model/enum_info.h"

#include <charconv>
#include <climits>

#include "model/text_parsing.h"

namespace MERAK::Common::Model {

EnumInfo::EnumInfo(std::string type_name, std::initializer_list<Member> members)
    : type_name_(std::move(type_name)), members_(members) {}

std::string EnumInfo::TextOf(std::int32_t number) const {
    for (const Member& member : members_) {
        if (member.number == number) return member.name;
    }
    return std::to_string(number);
}

std::optional<std::int32_t> EnumInfo::Parse(std::string_view text) const {
    text = text_parsing::TrimBlanks(text);
    // Numbers are tried before names, and an integer outside the 32-bit range, such as 3000000000,
    // fails at once without a name search.
    if (auto number = text_parsing::ParseInteger(text); number) {
        if (*number < INT32_MIN || *number > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(*number);
    }
    for (const Member& member : members_) {
        if (text_parsing::EqualsIgnoringCase(member.name, text)) return member.number;
    }
    return std::nullopt;
}

} // namespace MERAK::Common::Model
