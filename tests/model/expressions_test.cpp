/*
 * Checks how text holding #[ ]# blocks is expanded against the app-wide Globals store, and how a
 * provider turns "this." names into full keys. The fixture fills the store before each test, and
 * the cases then compare the expanded text, the error raised or the list of keys read. A block
 * gives a variable's value, an equality result or one side of a condition. The last test checks
 * the provider's name mapping by itself.
 */
#include "model/expressions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/aggregate_data_provider.h"

namespace MERAK::Common::Model {
namespace {

// SetUp writes to the shared store and nothing removes the keys afterwards, so the test.expr.
// prefix is what keeps them apart from other tests' keys.
class ExpressionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals& globals = Globals::Instance();
        globals.Set("test.expr.a", "one");
        globals.Set("test.expr.b", 2);
        globals.Set("test.expr.k", "test.expr.screen");
        globals.Set("test.expr.screen", "ADAPTIVE");
        globals.Set("test.expr.nested", "#[test.expr.a]#!");
        globals.Set("test.expr.self", "#[test.expr.self]#x");
    }
    Expressions expressions;
};

// A looked-up value is expanded again: test.expr.nested gives "#[test.expr.a]#!", which becomes
// "one!". Blanks count in an equality, so "x == x" compares "x " with " x". Because equality is
// chosen before the condition, "ADAPTIVE==ADAPTIVE$?$yes$:$no" compares "ADAPTIVE" with
// "ADAPTIVE$?$yes$:$no" and gives False; wrapping the equality in its own block settles it first.
TEST_F(ExpressionsTest, ExpandsBlocksInnermostFirst) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no blocks", "no blocks"},
        {"say #[test.expr.a]# and #[test.expr.b]#.", "say one and 2."},
        {"#[#[test.expr.k]#]#", "ADAPTIVE"},
        {"#[#[test.expr.screen]#==ADAPTIVE]#", "True"},
        {"#[x == x]#", "False"},
        {"#[x==x==x]#", "True"},
        {"#[1==1==2]#", "False"},
        {"#[==]#", "True"},
        {"#[True$?$on$:$off]#", "on"},
        {"#[ false $?$on$:$off]#", "off"},
        {"#[#[test.expr.screen]#==ADAPTIVE$?$yes$:$no]#", "False"}, // equality is chosen first
        {"#[#[#[test.expr.screen]#==ADAPTIVE]#$?$yes$:$no]#", "yes"},
        {"#[test.expr.nested]#", "one!"},
        {"#[test.expr.missing]#", ""},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(expressions.Evaluate(expression), expected) << expression;
    }
}

TEST_F(ExpressionsTest, UnbalancedMarkersAndBadConditionsFail) {
    for (const std::string bad : {"a ]# b", "#[test.expr.a", "]##[test.expr.a]#"}) {
        try {
            expressions.Evaluate(bad);
            // Reached only if Evaluate did not throw; it does not end the test, so the remaining
            // texts are still tried.
            ADD_FAILURE() << "no error for " << bad;
        } catch (const ModelError& error) {
            EXPECT_EQ(std::string(error.what()), "Missmatched indicatores #[ ]# in expression: " + bad);
        }
    }
    EXPECT_THROW(expressions.Evaluate("#[maybe$?$on$:$off]#"), ModelError);
    // A bare ? or : does not stand in for $?$ or $:$, and the block fails instead of reading as a
    // missing key, which would give empty text.
    EXPECT_THROW(expressions.Evaluate("#[True?on:off]#"), ModelError);
    EXPECT_THROW(expressions.Evaluate("#[True$?$on:off]#"), ModelError);
}

// Each replacement turns the block into itself plus one "x", so the text would grow forever. At
// the limit the text reached so far is returned, with its block still in place and no error.
TEST_F(ExpressionsTest, StopsAfterAThousandReplacements) {
    std::string expected = "#[test.expr.self]#";
    for (int i = 0; i < Expressions::MAX_REPLACEMENTS; ++i)
        expected += "x";
    EXPECT_EQ(expressions.Evaluate("#[test.expr.self]#"), expected);
}

TEST_F(ExpressionsTest, ReadsThroughAProviderAndReportsTheKeysItRead) {
    AggregateDataProvider provider(AggregateDataProvider::NameToRoot{{"data", "test.expr.row"}});
    Globals::Instance().Set("test.expr.row.id", "lesson7");
    EXPECT_EQ(expressions.Evaluate("select_language #[this.data.id]#", &provider), "select_language lesson7");
    // Keys come in the order they are read, inner block first, and a provider key is reported as
    // written, not as test.expr.row.id.
    EXPECT_EQ(expressions.Keys("#[#[test.expr.k]#]# #[this.data.id]#", &provider),
              (std::vector<std::string>{"test.expr.k", "test.expr.screen", "this.data.id"}));
    EXPECT_EQ(expressions.Evaluate("#[this.data.id]#"), ""); // without the provider "this." is literal
    EXPECT_EQ(expressions.currentKeys(), std::vector<std::string>{"this.data.id"});
    EXPECT_EQ(&Expressions::Instance(), &Expressions::Instance());
}

// The name must be followed by a dot and a further part, so "this.data" alone stays as it is. Of
// the two "data" entries the first one counts.
TEST(AggregateDataProvider, MapsByTheFirstMatchingNameAndLeavesOthersUnchanged) {
    AggregateDataProvider provider(
        AggregateDataProvider::NameToRoot{{"data", "runtime.lesson.prompt"},
                                          {"results", "runtime.lesson.prompt.results"},
                                          {"data", "ignored"}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"this.data.text", "runtime.lesson.prompt.text"},
        {"this.results.ratings", "runtime.lesson.prompt.results.ratings"},
        {"this.data", "this.data"},
        {"this.other.x", "this.other.x"},
        {"runtime.screen", "runtime.screen"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(provider.Key(key), expected) << key;
    provider.Set("this.results.worst", "WORD");
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.lesson.prompt.results.worst"), "WORD");
}

} // namespace
} // namespace MERAK::Common::Model
