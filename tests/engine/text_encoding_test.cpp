/*
 * Runs tables of well-formed and malformed input through the engine's UTF-8 validator and its
 * Base64 encoder and decoder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base64.h"
#include "engine/utf8.h"

namespace tavimo::engine {
namespace {

TEST(Utf8, TellsWellFormedFromBroken) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true}, // é € and an emoji
        {"\xf4\x8f\xbf\xbf", true},                     // U+10FFFF
        {"\x80", false},                                // stray continuation byte
        {"\xc3", false},                                // truncated at the end
        {"\xc3x", false},
        {"\xc0\xaf", false},         // overlong "/"
        {"\xe0\x80\xaf", false},     // overlong, three bytes
        {"\xed\xa0\x80", false},     // surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xff", false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(IsValidUtf8(text), valid);
    }
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
    // The last entry gives its length of 3, since the zero byte would otherwise end the string
    // early. FF 00 FE encodes to /wD+, which uses both symbols that are neither letters nor
    // digits.
    const std::vector<std::pair<std::string, std::string>> known = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const auto& [bytes, text] : known) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
    // In turn: a length that is no multiple of four, a single symbol carrying just 6 bits, a
    // foreign character, padding before the end, and a blank.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm 9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Base64Decode(bad));
    }
}

} // namespace
} // namespace tavimo::engine
