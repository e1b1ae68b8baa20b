// `tavimo next` and `tavimo practise` together: the phrase offered, once practised, goes to the back
// and its use is in the history file.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/test_folders.h"

namespace tavimo {
namespace {

// A run of `tavimo` on the test's own data folder; its standard output.
std::string Tavimo(const test::TempFolder& data, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"--assets", test::BuiltAssets().string(), "--data-dir", data.path().string()});
    const test::ProgramRun run = test::RunProgram(TAVIMO_BINARY, arguments, 300.0);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(NextCommandTest, APractisedPhraseMakesWayForAnother) {
    test::TempFolder data;
    const auto next = [&] {
        const auto offered =
            nlohmann::json::parse(Tavimo(data, {"next", "--count", "1", "--json"}), nullptr, false);
        return offered.is_object() ? offered["phrases"][0] : nlohmann::json();
    };
    const nlohmann::json first = next();
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["lastUsedCount"], 0);
    EXPECT_GT(first["score"].get<double>(), 29.0); // never used: about 30 points of recency
    Tavimo(data, {"practise", first["text"].get<std::string>(), "--say", "--json"});

    const nlohmann::json second = next();
    ASSERT_TRUE(second.is_object());
    EXPECT_NE(second["id"], first["id"]);
    const auto history = nlohmann::json::parse(Tavimo(data, {"data", "dump", "history"}), nullptr, false);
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
