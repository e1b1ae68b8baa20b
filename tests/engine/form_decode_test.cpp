/*
 * Checks that encoded fields decode to the same ordered list and that a malformed percent escape
 * refuses the whole body.
 */
#include "engine/form_decode.h"

#include <gtest/gtest.h>

#include "engine/http_client.h"

namespace tavimo::engine {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(FormDecode, ReadsWhatFormEncodeWritesAndRefusesBrokenEscapes) {
    // These values contain the format's own separators, which must come back as plain text.
    const Fields fields = {{"id", "general_0001"}, {"text", "a+b & c=d %"}, {"é", ""}};
    EXPECT_EQ(FormDecode(FormEncode(fields)), fields);
    struct Case {
        const char* body;
        std::optional<Fields> fields;
    };
    // An empty body is a valid empty list, and only a field's first '=' splits it.
    const Case cases[] = {
        {"", Fields{}},
        {"a&&b=", Fields{{"a", ""}, {"b", ""}}},
        {"a=1=2", Fields{{"a", "1=2"}}},
        {"x=%41%4a%4A+", Fields{{"x", "AJJ "}}},
        {"x=%4", std::nullopt},
        {"x=%", std::nullopt},
        {"%zz=1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormDecode(c.body), c.fields) << c.body;
}

} // namespace
} // namespace tavimo::engine
