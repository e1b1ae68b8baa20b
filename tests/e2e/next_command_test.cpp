// `tavimo next` and `tavimo practise` together: the phrase offered, once practised, goes to the back
// and its use is in the history file.
#include <array>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_tavimo.h"
#include "support/test_folders.h"

namespace tavimo {
namespace {

using test::RunCommand;

TEST(NextCommandTest, APractisedPhraseMakesWayForAnother) {
    test::TempFolder data;
    const std::string tavimo = std::string(TAVIMO_BINARY) + " --assets '" + test::BuiltAssets().string() +
                               "' --data-dir '" + data.path().string() + "' ";
    const auto next = [&] {
        const auto offered =
            nlohmann::json::parse(RunCommand(tavimo + "next --count 1 --json"), nullptr, false);
        return offered.is_object() ? offered["phrases"][0] : nlohmann::json();
    };
    const nlohmann::json first = next();
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["lastUsedCount"], 0);
    EXPECT_GT(first["score"].get<double>(), 29.0); // never used: about 30 points of recency
    std::string quoted;                            // for the shell: a ' inside '...' is written '\''
    for (char c : first["text"].get<std::string>())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    RunCommand(tavimo + "practise '" + quoted + "' --say --json");

    const nlohmann::json second = next();
    ASSERT_TRUE(second.is_object());
    EXPECT_NE(second["id"], first["id"]);
    const auto history = nlohmann::json::parse(RunCommand(tavimo + "data dump history"), nullptr, false);
    ASSERT_TRUE(history.is_object());
    bool found = false;
    for (const auto& row : history["rows"]) {
        if (row["id"] != first["id"]) continue;
        found = true;
        EXPECT_EQ(row["lastUsedCount"], 2000);
        EXPECT_EQ(row["timesUsed"], 1);
    }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace tavimo
