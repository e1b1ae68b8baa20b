// A learner's first run, scripted through `tavimo session` with synthesised speech and the app's own
// voice server: the intro, ten adaptive phrases with the tutorial's hints, a typed phrase practised
// with an accent until the accent opens its teach lesson, the lesson to its end, the translation for
// a Spanish and a Japanese learner, and a restart.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/test_folders.h"

namespace tavimo {
namespace {

// Joins the copies with nothing between them, so `lines` must end in a newline or the last command
// of one copy would run into the first of the next. Zero times gives an empty string.
std::string Repeat(const std::string& lines, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += lines;
    return all;
}

// One adaptive phrase from recording to completion. The closing newline lets it be joined directly
// to whatever command follows.
const std::string kPhrase = "record\nadaptive_complete\nwait 1.2\n";
const std::string kTeachItem = "record\nteach_complete\nwait 1.2\n";

// Builds the whole script as one string, one command per line. `kPhrase` goes in ten times (three
// single uses and a run of seven), with the statistics, custom text and settings visits placed
// between them. The threshold of 9 has to be set before the first of these. Six teach items
// follow, three on each side of an accept, matching the words and sentences the test expects.
std::string FirstRunScript() {
    return "intro_accept\nselect_language es\n" + Repeat("intro_accept\n", 4) +
           Repeat("wait 4\nrecord\n", 7) +
           "wait 3\nget runtime.intro.state\nintro_accept\n"
           // The teach lesson may open from the tenth phrase on.
           "set sheet.configs.search_phrases 9\n" +
           kPhrase + "open_stats\nclose_stats\n" + kPhrase +
           "custom_input\nset runtime.custom.raw_input Hello, I am happy to be home.\ncustom_prompt\n" +
           Repeat("record es_silent_h\n", 10) + "prompt_complete\n" + kPhrase +
           "show_settings true\nshow_settings false\n" + Repeat(kPhrase, 7) + "get runtime.screen\n" +
           Repeat("adaptive_accept_teach\n", 3) + Repeat(kTeachItem, 3) + "adaptive_accept_teach\n" +
           Repeat(kTeachItem, 3) + "get runtime.teach.lesson_part\nadaptive_accept_teach\n" +
           "open_translation\nwait 3\nclose_translation\nselect_language ja\nget "
           "runtime.lesson_translation.can_translate\n";
}

// The lines of `out` in order, each found after the previous one.
void ExpectInOrder(const std::string& out, const std::vector<std::string>& lines) {
    // Position in `out` from which the next line is searched; it only moves forward.
    std::size_t from = 0;
    for (const std::string& line : lines) {
        // The added newline makes a match finish its line, but the start is not pinned:
        // "VOICE_PRINT" also fits the tail of "intro: VOICE_PRINT".
        std::size_t at = out.find(line + "\n", from);
        // A fatal assertion needs a void function and leaves only this helper, so the calling test
        // carries on after a missing line.
        ASSERT_NE(at, std::string::npos) << "missing after position " << from << ": " << line;
        // Moves past the matched text, so an entry listed twice needs two occurrences. "screen:
        // INTRO" found at 0 sets `from` to 13, the newline after it.
        from = at + line.size();
    }
}

TEST(FirstRunSessionTest, ALearnersFirstRunFromTheIntroToATaughtAccent) {
    test::TempFolder data;
    const std::filesystem::path script = data / "first_run.script";
    test::WriteFile(script, FirstRunScript());
    // Both runs take these arguments, so the restart opens the data folder the first run filled.
    const std::vector<std::string> common = {"--assets", test::BuiltAssets().string(), "--data-dir",
                                             (data / "learner").string()};
    std::vector<std::string> args = common;
    for (const char* word : {"session", "--say", "--script"})
        args.emplace_back(word);
    args.push_back(script.string());
    // The script's own waits come to 53.2 seconds (28 + 3 + 12 + 7.2 + 3); the rest of the 600 is
    // room for speech and scoring.
    test::ProgramRun run = test::RunProgram(TAVIMO_BINARY, args, 600.0);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    // Entries without a prefix, such as "TEACH" and the final "False", are answers to the script's
    // `get` commands. Output between entries is passed over, so SENTENCE2 can go unlisted.
    ExpectInOrder(run.out, {"screen: INTRO",
                            "intro: PROMPT",
                            "intro stage: WAIT_FOR_FIRST_SUCCESS",
                            "intro stage: PROGRESS",
                            "intro: PROCESSING",
                            "intro: VOICE_PRINT",
                            "VOICE_PRINT",
                            "screen: ADAPTIVE",
                            "adaptive: RESULTS",
                            "hint: STATS",
                            "screen: STATS",
                            "statistics tour: PROGRESS",
                            "screen: ADAPTIVE",
                            "statistics tour: NONE",
                            "adaptive: RESULTS",
                            "hint: CUSTOM",
                            "screen: CUSTOM_ENTRY",
                            "screen: CUSTOM_PRACTICE",
                            "record: \"Hello, I am happy to be home.\" with es_silent_h",
                            "recorder: idle",
                            "screen: ADAPTIVE",
                            "hint: SETTINGS",
                            "screen: TEACH",
                            "TEACH",
                            "teach: WORD1",
                            "teach recording: RESULTS",
                            "teach: WORD2",
                            "teach: WORD3",
                            "teach: LOOKING_GOOD",
                            "teach: SENTENCE1",
                            "teach: SENTENCE3",
                            "teach: RESULTS",
                            "RESULTS",
                            "screen: ADAPTIVE",
                            "overlay: TRANSLATION",
                            "translation: PROCESSING",
                            "translation: READY",
                            "overlay: NONE",
                            "False"});
    // The ordered search skips lines it was not given, so a translation error needs this check of
    // its own.
    EXPECT_EQ(run.out.find("translation: ERROR"), std::string::npos);

    // A restart welcomes the learner back with everything kept.
    for (const char* file : {"history", "cachelist", "accentdata", "voiceprint"})
        EXPECT_TRUE(std::filesystem::exists(data / "learner" / file)) << file;
    // Starts from `common` again, without `--say`, since the restart script records nothing.
    std::vector<std::string> again = common;
    for (const char* word : {"session", "--script"})
        again.emplace_back(word);
    test::WriteFile(data / "restart.script", "get runtime.screen\nget persist.intro.complete\n");
    again.push_back((data / "restart.script").string());
    test::ProgramRun restart = test::RunProgram(TAVIMO_BINARY, again, 120.0);
    EXPECT_EQ(restart.status, 0) << restart.err;
    // The first entry uses up the screen report, so the bare "WELCOME" must come from a later
    // line, the answer to `get runtime.screen`.
    ExpectInOrder(restart.out, {"screen: WELCOME", "WELCOME", "True"});
}

} // namespace
} // namespace tavimo
