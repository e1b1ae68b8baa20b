/*
 * Checks a provider that replaces a leading "this" in a key by its own path and passes reads,
 * writes and listeners on to the shared Globals store.
 */
#include "model/simple_data_provider.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/vars.h"

namespace MERAK::Common::Model {
namespace {

TEST(SimpleDataProvider, ResolvesThisAgainstItsPathAndLeavesOtherKeysAlone) {
    struct Case {
        std::string path, key, expected;
    };
    // "thisdata" shows that "this" counts only as a whole segment, not as a mere prefix. With an
    // empty path there is nothing to put in its place, and the key stays as it was.
    const std::vector<Case> cases = {
        {"runtime.lesson.prompt", Vars::Prompt::TEXT, "runtime.lesson.prompt.data.text"},
        {"runtime.lesson.prompt", "runtime.screen", "runtime.screen"},
        {"runtime.lesson.prompt", "thisdata", "thisdata"},
        {"", Vars::Prompt::TEXT, "this.data.text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimpleDataProvider(c.path).Key(c.key), c.expected) << c.path << " / " << c.key;
    }
}

struct Counts {
    std::vector<std::int32_t> seen;
    void Seen(const std::int32_t& value) { seen.push_back(value); }
};

TEST(SimpleDataProvider, ForwardsReadsWritesAndListenersToTheMappedKey) {
    SimpleDataProvider provider("test.provider.row");
    Counts counts;
    auto listener = Globals::OnChangeOf<std::int32_t>::Bind(&counts, &Counts::Seen);
    // With false the listener is not called on registration, so 7 is the first value it sees.
    provider.AddListener<std::int32_t>("this.count", listener, false);
    // Written as text but delivered to the listener as the number 7.
    provider.Set("this.count", "7");
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>("test.provider.row.count"), 7);
    EXPECT_EQ(provider.Get<std::string>("this.count"), "7");
    provider.RemoveListener<std::int32_t>("this.count", listener);
    // Comes after the removal, so 8 must not show up in the collected values.
    Globals::Instance().Set("test.provider.row.count", 8);
    EXPECT_EQ(counts.seen, std::vector<std::int32_t>{7});
    EXPECT_TRUE(Globals::Instance().Delete("test.provider.row.count")); // no listener was left behind
}

} // namespace
} // namespace MERAK::Common::Model
