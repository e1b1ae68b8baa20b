#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace MERAK::Common::Model {

// The member names of one enumeration. An enumeration's text form is the bare member name and text
// converts back by name ignoring letter case, so every enumeration stored in a variable declares its
// names next to itself:
//
//     enum class Screens : std::int32_t { INTRO = 0, ADAPTIVE = 1 };
//     inline const EnumInfo& DescribeEnum(Screens) {
//         static const EnumInfo info("Screens", {{0, "INTRO"}, {1, "ADAPTIVE"}});
//         return info;
//     }
//
// `DescribeEnum` is found by argument-dependent lookup, so it lives in the enumeration's namespace.
class EnumInfo {
public:
    struct Member {
        std::int32_t number;
        std::string name;
    };

    EnumInfo(std::string type_name, std::initializer_list<Member> members);
    EnumInfo(const EnumInfo&) = delete;
    EnumInfo& operator=(const EnumInfo&) = delete;

    const std::string& TypeName() const { return type_name_; }
    const std::vector<Member>& Members() const { return members_; }

    // The member name of `number`, or the number in decimal when no member has it.
    std::string TextOf(std::int32_t number) const;

    // A member name in any letter case (surrounding blanks allowed), or a whole number, which yields
    // that number whether or not a member has it. No value for anything else.
    std::optional<std::int32_t> Parse(std::string_view text) const;

private:
    std::string type_name_;
    std::vector<Member> members_;
};

template <typename E>
concept RegisteredEnum = std::is_enum_v<E> && requires(E e) {
    { DescribeEnum(e) } -> std::same_as<const EnumInfo&>;
};

template <RegisteredEnum E> const EnumInfo& EnumInfoOf() {
    return DescribeEnum(E{});
}

} // namespace MERAK::Common::Model
