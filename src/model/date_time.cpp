/*
 * Converts between ticks and text by splitting a moment into whole days and ticks within the day.
 * The calendar helpers count days from 1970, so both directions shift by the days between year one
 * and 1970. Parsing consumes the text from the front through Digits and Expect, and whatever is
 * left at the end makes it fail.
 */
#include "model/date_time.h"

#include <algorithm>
#include <cstdio>

#include "model/text_parsing.h"

namespace MERAK::Common::Model {
namespace {

constexpr std::int64_t TICKS_PER_DAY = 86'400 * DateTime::TICKS_PER_SECOND;
constexpr std::int64_t DAYS_FROM_YEAR_ONE_TO_1970 = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-date algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before. 1970-01-01 becomes year 1969, day 306, and the result is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The -3 wraps in unsigned arithmetic and still gives the right month: 3 becomes 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives 145999
    // / 365 = 399, where a plain division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
unsigned DaysInMonth(std::int64_t y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits.
bool Digits(std::string_view& text, std::size_t count, unsigned& value) {
    if (text.size() < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

bool Expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::string DateTimeToText(const DateTime& value) {
    // Keeps the year within 1 to 9999, so four digits are enough.
    const std::int64_t ticks = std::clamp<std::int64_t>(value.ticks, 0, DateTime::MAX_TICKS);
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(ticks / TICKS_PER_DAY - DAYS_FROM_YEAR_ONE_TO_1970, year, month, day);
    const std::int64_t inDay = ticks % TICKS_PER_DAY;
    const auto seconds = static_cast<unsigned>(inDay / DateTime::TICKS_PER_SECOND);
    const auto fraction = static_cast<unsigned>(inDay % DateTime::TICKS_PER_SECOND);
    char buffer[48];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u", static_cast<int>(year),
                               month, day, seconds / 3600, seconds / 60 % 60, seconds % 60);
    std::string text(buffer, static_cast<std::size_t>(length));
    if (fraction != 0) {
        std::snprintf(buffer, sizeof buffer, ".%07u", fraction);
        std::string digits(buffer);
        // A fraction of 5000000 is printed as ".5000000" and cut to ".5". The loop stops because a
        // nonzero fraction has a nonzero digit.
        while (digits.back() == '0')
            digits.pop_back();
        text += digits;
    }
    // Local gets no mark, so it reads back as Unspecified.
    if (value.kind == DateTimeKind::Utc) text += 'Z';
    return text;
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
    text = text_parsing::TrimBlanks(text);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    if (!Digits(text, 4, year) || !Expect(text, '-') || !Digits(text, 2, month) || !Expect(text, '-') ||
        !Digits(text, 2, day)) {
        return std::nullopt;
    }
    // The month is checked before DaysInMonth is reached. 2023-02-29 is refused here.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    if (!text.empty() && (text.front() == 'T' || text.front() == ' ')) {
        text.remove_prefix(1);
        if (!Digits(text, 2, hour) || !Expect(text, ':') || !Digits(text, 2, minute)) return std::nullopt;
        if (Expect(text, ':')) {
            if (!Digits(text, 2, second)) return std::nullopt;
            if (Expect(text, '.')) {
                std::size_t count = 0;
                while (count < text.size() && text[count] >= '0' && text[count] <= '9')
                    ++count;
                // An eighth digit would be finer than one tick.
                if (count == 0 || count > 7) return std::nullopt;
                Digits(text, count, fraction);
                // Scales to ticks: ".25" is read as 25 and multiplied by ten five times, giving
                // 2500000.
                for (std::size_t i = count; i < 7; ++i)
                    fraction *= 10;
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    DateTime result;
    if (Expect(text, 'Z')) result.kind = DateTimeKind::Utc;
    // Also refuses offsets such as "+01:00".
    if (!text.empty()) return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, month, day) + DAYS_FROM_YEAR_ONE_TO_1970;
    // The seconds are widened to 64 bits before the multiplication; a late hour times 10,000,000
    // would not fit in 32.
    result.ticks =
        days * TICKS_PER_DAY +
        static_cast<std::int64_t>(hour * 3600 + minute * 60 + second) * DateTime::TICKS_PER_SECOND + fraction;
    return result;
}

} // namespace MERAK::Common::Model
