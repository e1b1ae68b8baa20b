// `tavimo stats` as a learner runs it, on a data folder of its own.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/test_folders.h"

namespace tavimo {
namespace {

struct CommandRun {
    int status = -1;
    std::string out;
};

CommandRun Stats(const test::TempFolder& data, const std::string& arguments) {
    const std::string command = std::string(TAVIMO_BINARY) + " --assets '" + test::BuiltAssets().string() +
                                "' --data-dir '" + (data / "data").string() + "' stats " + arguments +
                                " 2>/dev/null";
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(StatsCommandTest, JsonListsEveryPhonemeAndAFreshOneIsNotPractised) {
    test::TempFolder data;
    const CommandRun run = Stats(data, "--json");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out;
    const auto& phonemes = report["voice_print"]["phonemes"];
    ASSERT_EQ(phonemes.size(), 39u);
    for (const auto& phoneme : phonemes) {
        EXPECT_EQ(phoneme["attempts"], 0) << phoneme;
        EXPECT_TRUE(phoneme["accuracy"].is_null()) << phoneme;
    }
}

TEST(StatsCommandTest, PictureGoesOnlyIntoAFolderThatExists) {
    test::TempFolder data;
    const CommandRun drawn = Stats(data, "--png '" + (data / "print.png").string() + "'");
    EXPECT_EQ(drawn.status, 0);
    EXPECT_EQ(test::ReadFile(data / "print.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const std::filesystem::path missing = data / "no-such-folder";
    const CommandRun refused = Stats(data, "--png '" + (missing / "print.png").string() + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
} // namespace tavimo
