#include "model/globals.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace MERAK::Common::Model {
namespace {

using OnChange = Globals::OnChange;
using BlindOnChange = Globals::BlindOnChange;

TEST(Globals, ReadingAMissingKeyCreatesItAndTypedReadsGiveDefaults) {
    Globals globals;
    EXPECT_EQ(globals.Get<std::int32_t>("a"), 0);
    EXPECT_EQ(globals.List(), std::vector<std::string>{"a"});
    EXPECT_TRUE(globals.Get("a").IsEmpty());
    EXPECT_EQ(globals.Get<std::string>("b"), "");
    auto first = globals.Get<std::shared_ptr<TextList>>("c");
    auto second = globals.Get<std::shared_ptr<TextList>>("c");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->empty());
    EXPECT_NE(first, second);
}

TEST(Globals, SetNotifiesValueListenersThenBlindListeners) {
    Globals globals;
    std::vector<std::string> calls;
    static const char tagA = 0, tagB = 0;
    globals.AddListener("k", OnChange(ListenerOwner(), ListenerKey(&tagA), [&](const Value& v) {
                            calls.push_back("value " + Convert<std::string>(v));
                        }));
    globals.AddListener("k", BlindOnChange(ListenerOwner(), ListenerKey(&tagB), [&] { calls.push_back("blind"); }),
                        false);
    globals.Set("k", 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"value ", "value 5", "blind"}));
    EXPECT_EQ(globals.Get<std::int32_t>("k"), 5);
}

}  // namespace
}  // namespace MERAK::Common::Model
