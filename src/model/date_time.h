#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace MERAK::Common::Model {

enum class DateTimeKind : std::int32_t { Unspecified = 0, Utc = 1, Local = 2 };

// A moment as 100-nanosecond ticks since 0001-01-01 00:00:00, with the kind of clock it was read on.
struct DateTime {
    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;

    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Text form "yyyy-MM-ddTHH:mm:ss", a fraction of up to seven digits when the ticks have one, and a
// final "Z" for UTC.
std::string DateTimeToText(const DateTime& value);

// Reads the text form above; a blank may stand for the "T", the time (or just its seconds) may be
// left out, surrounding blanks are allowed. No value for anything else or a date outside
// 0001-01-01 .. 9999-12-31.
std::optional<DateTime> ParseDateTime(std::string_view text);

} // namespace MERAK::Common::Model
