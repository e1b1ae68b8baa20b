/*
 * Checks how environment text becomes env.* values in Globals, and what is logged when the text is
 * faulty or the file is absent. Parsing is tested directly through ReadEnvText, and loading
 * through LoadEnv with a temporary asset folder as the resource root.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/init.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "model/globals.h"
#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
namespace engine = tavimo::engine;

// Collects the error lines logged while it lives.
class ErrorLines {
public:
    ErrorLines() {
        handle_ = engine::AddLogReceiver([this](engine::LogType type, const std::string& line) {
            // Drops plain and warning lines; every other type counts as an error.
            if (type != engine::LogType::Log && type != engine::LogType::Warning) lines.push_back(line);
        });
    }
    ~ErrorLines() { engine::RemoveLogReceiver(handle_); }
    std::vector<std::string> lines;

private:
    int handle_;
};

// The first run of blanks ends the key, and the rest of the line is the value. A carriage return,
// a newline or both end a line, and empty lines are skipped. A repeated key keeps its last value,
// so alpha ends as "again".
TEST(InitEnv, ReadsKeysAndWholeValuesWithInnerBlanks) {
    Init::ReadEnvText("alpha  one two\tthree\r\n\n  beta\t\tb\rgamma g\nalpha again");
    EXPECT_EQ(Globals::Instance().Get<std::string>("env.alpha"), "again");
    EXPECT_EQ(Globals::Instance().Get<std::string>("env.beta"), "b");
    EXPECT_EQ(Globals::Instance().Get<std::string>("env.gamma"), "g");
    // A fresh key is needed to see the inner blanks kept, because alpha's first value was
    // overwritten above.
    Init::ReadEnvText("delta  one two\tthree");
    EXPECT_EQ(Globals::Instance().Get<std::string>("env.delta"), "one two\tthree");
}

TEST(InitEnv, KeyWithoutValueStopsReadingAndKeepsEarlierValues) {
    tavimo::test::TempFolder assets;
    tavimo::test::WriteFile(assets / "env", "first 1\nsecond 2\nlonely\nfourth 4\n");
    engine::Resources::Instance().SetRoot(assets.path());
    Init::SetEnvOverrides({{"override", "yes"}});
    ErrorLines errors;
    Init::LoadEnv();
    // Overrides outlast the load, so they are emptied for later tests.
    Init::SetEnvOverrides({});
    EXPECT_EQ(Globals::Instance().Get<int>("env.first"), 1);
    EXPECT_EQ(Globals::Instance().Get<int>("env.second"), 2);
    EXPECT_EQ(Globals::Instance().Get<std::string>("env.fourth"), "");
    EXPECT_EQ(Globals::Instance().Get<std::string>("env.override"), "yes");
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_NE(errors.lines[0].find("env line 3"), std::string::npos);
    EXPECT_EQ(errors.lines[1], "Init could not load env file.");
}

TEST(InitEnv, MissingFileIsLoggedAndStartUpGoesOn) {
    tavimo::test::TempFolder assets;
    engine::Resources::Instance().SetRoot(assets.path());
    ErrorLines errors;
    Init::LoadEnv();
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_EQ(errors.lines[1], "Init could not load env file.");
}

}  // namespace
}  // namespace MERAK::LQ
