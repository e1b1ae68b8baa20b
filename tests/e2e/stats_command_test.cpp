// `tavimo stats` as a learner runs it, on a data folder of its own.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/test_folders.h"

namespace tavimo {
namespace {

// The data folder is a subfolder not yet created, which leaves the temporary folder itself free
// for files such as the picture.
test::ProgramRun Stats(const test::TempFolder& data, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--assets", test::BuiltAssets().string(), "--data-dir",
                                         (data / "data").string(), "stats"});
    return test::RunProgram(TAVIMO_BINARY, arguments);
}

TEST(StatsCommandTest, JsonListsEveryPhonemeAndAFreshOneIsNotPractised) {
    test::TempFolder data;
    const test::ProgramRun run = Stats(data, {"--json"});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out;
    // On a fresh data folder the report still has to hold all 39 phonemes, not just those with
    // attempts.
    const auto& phonemes = report["voice_print"]["phonemes"];
    ASSERT_EQ(phonemes.size(), 39u);
    for (const auto& phoneme : phonemes) {
        EXPECT_EQ(phoneme["attempts"], 0) << phoneme;
        // Accuracy is null, not 0, when there are no attempts, so unpractised cannot be mistaken
        // for always wrong.
        EXPECT_TRUE(phoneme["accuracy"].is_null()) << phoneme;
    }
}

TEST(StatsCommandTest, PictureGoesOnlyIntoAFolderThatExists) {
    test::TempFolder data;
    const test::ProgramRun drawn = Stats(data, {"--png", (data / "print.png").string()});
    EXPECT_EQ(drawn.status, 0);
    // The first eight bytes are the PNG signature, which shows that an image was written and not
    // merely an empty file.
    EXPECT_EQ(test::ReadFile(data / "print.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // Only the parent folder is missing here; the command must fail with status 1 and must not
    // create that folder.
    const std::filesystem::path missing = data / "no-such-folder";
    const test::ProgramRun refused = Stats(data, {"--png", (missing / "print.png").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
} // namespace tavimo
