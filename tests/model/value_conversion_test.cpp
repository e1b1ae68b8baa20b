/*
 * Pins down what Convert returns when a stored Value is read as another type. Content that does
 * not fit gives the default of the wanted type, such as 0, false or an empty list, and not an
 * error; only a type that cannot be default-constructed throws. Most tests are tables of a value
 * and its expected result. The later ones check that lists and objects held by shared pointer come
 * back as the same instance.
 */
#include "model/value.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/global_string_data_provider.h"
#include "model/globals.h"
#include "model/model_error.h"

namespace MERAK::Common::Model {
namespace {

enum class Screens : std::int32_t { INTRO = 0, ADAPTIVE = 1, STATS = 2 };
// The argument's value is ignored; its type alone picks the overload. The static gives each enum
// one EnumInfo with a lasting address, which an EnumValue can point to.
const EnumInfo& DescribeEnum(Screens) {
    static const EnumInfo info("Screens", {{0, "INTRO"}, {1, "ADAPTIVE"}, {2, "STATS"}});
    return info;
}
// Shares the name STATS with Screens but gives it 7 instead of 2, so that a conversion by name can
// be told from one by number.
enum class Overlay : std::int32_t { NONE = 0, STATS = 7 };
const EnumInfo& DescribeEnum(Overlay) {
    static const EnumInfo info("Overlay", {{0, "NONE"}, {7, "STATS"}});
    return info;
}

TEST(ValueConversion, ToText) {
    // An enum number without a member, here 9, is written as the number. The date's ticks are
    // units of 100 nanoseconds since the year 1: 730,119 days of 864,000,000,000 ticks make
    // 630,822,816,000,000,000. Lists, colours, empty and null have no text form and give "".
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value("as is "), "as is "},
        {Value(true), "True"},
        {Value(false), "False"},
        {Value(-42), "-42"},
        {Value(1.5f), "1.5"},
        {Value(0.1), "0.1"},
        {Value(Screens::ADAPTIVE), "ADAPTIVE"},
        {Value(EnumValue{&DescribeEnum(Screens{}), 9}), "9"},
        {Value(DateTime{630'822'816'000'000'000, DateTimeKind::Utc}), "2000-01-01T00:00:00Z"},
        {Value(TextList{"a"}), ""},
        {Value(Colour{1, 1, 1, 1}), ""},
        {Value(), ""},
        {Value::Null(), ""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Convert<std::string>(value), expected) << expected;
}

TEST(ValueConversion, ToNumbersAndBools) {
    struct Case {
        Value value;
        std::int32_t asInt;
        double asDouble;
        bool asBool;
    };
    // A floating-point number is rounded to an integer, but text must already be one: 2.5 gives 2,
    // while "1.5" gives 0. A number outside the target's range gives 0 and is not clamped. For
    // bool, a number counts as true when it is not zero, whereas text counts only by the words
    // true and false. An enum does not convert to its number: STATS gives 0, not 2.
    const std::vector<Case> cases = {
        {Value(2.5), 2, 2.5, true}, // halves go to the even neighbour
        {Value(3.5f), 4, 3.5, true},
        {Value(-2.5), -2, -2.5, true},
        {Value(2.6), 3, 2.6, true},
        {Value(3e10), 0, 3e10, true}, // out of range for int32
        {Value(std::numeric_limits<double>::quiet_NaN()), 0, std::numeric_limits<double>::quiet_NaN(), true},
        {Value(true), 1, 1, true},
        {Value(0), 0, 0, false},
        {Value(" -7 "), -7, -7, false},
        {Value("+12"), 12, 12, false},
        {Value("1.5"), 0, 1.5, false},
        {Value("2147483648"), 0, 2147483648.0, false},
        {Value("1e3"), 0, 1000, false},
        {Value("true"), 0, 0, true},
        {Value(" FALSE "), 0, 0, false},
        {Value("1"), 1, 1, false}, // "1" is not a bool word
        {Value("0x10"), 0, 0, false},
        {Value(Screens::STATS), 0, 0, false},
        {Value(), 0, 0, false},
    };
    for (const auto& c : cases) {
        const std::string label = Convert<std::string>(c.value);
        EXPECT_EQ(Convert<std::int32_t>(c.value), c.asInt) << label;
        // NaN equals nothing, not even itself, so EXPECT_DOUBLE_EQ would fail on it; that row ends
        // after its integer check.
        if (std::isnan(c.asDouble)) continue;
        EXPECT_DOUBLE_EQ(Convert<double>(c.value), c.asDouble) << label;
        EXPECT_EQ(Convert<bool>(c.value), c.asBool) << label;
    }
    // The smallest int64 has no positive counterpart, so parsing the digits first and negating
    // afterwards would overflow.
    EXPECT_EQ(Convert<std::int64_t>(Value("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    // Just above the largest int64, which is about 9.22e18.
    EXPECT_EQ(Convert<std::int64_t>(Value(9.3e18)), 0);
    EXPECT_FLOAT_EQ(Convert<float>(Value("0.25")), 0.25f);
}

TEST(ValueConversion, EnumerationsByNameIgnoringCaseOrByNumber) {
    EXPECT_EQ(Convert<Screens>(Value("adaptive")), Screens::ADAPTIVE);
    EXPECT_EQ(Convert<Screens>(Value(" Stats ")), Screens::STATS);
    EXPECT_EQ(static_cast<int>(Convert<Screens>(Value(6))), 6); // no member needed
    EXPECT_EQ(static_cast<int>(Convert<Screens>(Value("6"))), 6);
    // An unknown name gives the value 0, which is INTRO here.
    EXPECT_EQ(Convert<Screens>(Value("nothing")), Screens::INTRO);
    EXPECT_EQ(Convert<Screens>(Value(Overlay::STATS)), Screens::STATS); // through the member name
    // Overlay has no member called ADAPTIVE, and the number 1 is not carried over instead.
    EXPECT_EQ(Convert<Overlay>(Value(Screens::ADAPTIVE)), Overlay::NONE);
    // A floating-point number is not rounded into an enum; rounding 1.5 to 2 would have given
    // STATS.
    EXPECT_EQ(Convert<Screens>(Value(1.5)), Screens::INTRO);
}

TEST(ValueConversion, DateTimesRoundTripThroughText) {
    // Text comes back character for character: a trailing Z survives as the Utc kind, and a
    // fraction is written without padding, so ".5" stays ".5".
    const std::vector<std::string> texts = {"0001-01-01T00:00:00", "2024-02-29T23:59:59.1234567Z",
                                            "9999-12-31T23:59:59.9999999", "1970-01-01T12:30:00.5"};
    for (const auto& text : texts) {
        auto parsed = ParseDateTime(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(DateTimeToText(*parsed), text);
    }
    EXPECT_EQ(ParseDateTime("2000-01-01")->ticks, 630'822'816'000'000'000);
    // Blanks around the text, a blank in place of the T and missing seconds are accepted; 00:01
    // adds 60 seconds.
    EXPECT_EQ(ParseDateTime(" 2000-01-01 00:01 ")->ticks,
              630'822'816'000'000'000 + 60 * DateTime::TICKS_PER_SECOND);
    // The rejected forms include 29 February in a common year, hour 24, the year 0, one-digit
    // months, a T with no time after it and an eighth fraction digit.
    for (const char* bad : {"2023-02-29", "2000-13-01", "2000-01-01T24:00", "0000-01-01", "2000-1-1",
                            "2000-01-01T", "2000-01-01T00:00:00.12345678", "2000-01-01x"}) {
        EXPECT_FALSE(ParseDateTime(bad)) << bad;
    }
    EXPECT_EQ(Convert<DateTime>(Value("2000-01-01Z")).kind, DateTimeKind::Utc);
    EXPECT_EQ(Convert<DateTime>(Value(5)).ticks, 0);
}

struct Base : Object {};
struct Derived : Base {
    int mark = 3;
};

TEST(ValueConversion, SharedKindsStayShared) {
    auto list = std::make_shared<TextList>(TextList{"a", "b"});
    Value value(list);
    // Compares pointers: the conversion hands out the stored list itself, whereas the by-value
    // read below is compared by content.
    EXPECT_EQ(Convert<std::shared_ptr<TextList>>(value), list);
    EXPECT_EQ(Convert<TextList>(value), *list);
    // Asking for another kind of list gives a new empty one, never a null pointer.
    EXPECT_TRUE(Convert<std::shared_ptr<IntList>>(value)->empty());

    auto derived = std::make_shared<Derived>();
    Value object(derived);
    EXPECT_EQ(Convert<std::shared_ptr<Base>>(object), derived);
    EXPECT_EQ(Convert<std::shared_ptr<Derived>>(object), derived);
    EXPECT_NE(Convert<std::shared_ptr<Derived>>(Value("x")), nullptr); // a new default object

    // A null pointer becomes the Null value as soon as the Value is built.
    EXPECT_TRUE(Value(std::shared_ptr<TextList>()).IsNull());
    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).IsNull());
}

TEST(ValueConversion, ATypeWithoutADefaultFailsWithTheStoreMessage) {
    try {
        Convert<std::shared_ptr<IGlobalStringDataProvider>>(Value());
        FAIL() << "no error";
    } catch (const ModelError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "Cannot use type without default constructors: MERAK::Common::Model::IGlobalStringDataProvider "
            "Data must always be ready, which means nothing can ever be null.");
    }
}

} // namespace
} // namespace MERAK::Common::Model
