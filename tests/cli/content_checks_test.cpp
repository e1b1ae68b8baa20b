/*
 * Runs the content checks over a small set of sheets held in memory, then over the built assets.
 * Each fixture test starts from SoundContent, may edit or drop a sheet, and hands the map to
 * Check, which writes it to a temporary folder, points the shared Resources there and runs
 * ContentChecks with a small lexicon and phoneme table. The untouched set must give no problems,
 * so a problem in an edited set comes from the edit. The last test uses the shipped lexicon and
 * table and sets the resource root itself.
 */
#include "cli/content_checks.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/collation.h"
#include "engine/resources.h"
#include "support/test_folders.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::cli {
namespace {

using MERAK::LQ::Lexicon;
using MERAK::LQ::PhonemeConverter;

// A small content set that passes every check; each case below breaks one thing in it.
std::map<std::string, std::string> SoundContent() {
    return {
        {"configs", "id\tvalue\nstring\tstring\ncustom_input_demo\tHello there\nrated_phonemes\th,ð\n"
                    "search_phrases\t20\nadaptive_phrase_achievement_count\t100\nrtl_languages\tar\n"},
        {"strings", "id\ten\tar\nstring\tstring\tstring\ni_speak\tI speak English\tأتحدث العربية\n"
                    "languages\tEnglish\tالعربية\n"},
        {"lessons", "id\ttext\ttags\tlevel\tlocked\nstring\tstring\t[string]\tint\tbool\n"
                    "a_0001\tHello there!\thotel\t1\tfalse\n"
                    "a_0002\tThis house is there.\t\t2\tfalse\n"
                    "a_0003\tI need help.\thotel\t1\ttrue\n"
                    "a_0004\tI need this.\t\t1\tfalse\n"},
        {"common_words", "id\tvalue\nstring\tstring\nHELLO\thello\n"},
        {"tags", "id\ten\nstring\tstring\nhotel\tHotel\n"},
        {"accents", "id\tintended\tmistakes\tprobability\tdecay\twords\tdialects\tpractice\ttitle\tdescription\n"
                    "string\t[string]\t[string]\tfloat\tfloat\t[[string]]\t[string]\t[string]\tstring\tstring\n"
                    "en_silent_h\tHH\t\t0.4\t0.9\thouse|house_no_h,hello|hello_no_h,help|help_no_h\ten\t"
                    "a_0001,a_0002,a_0003\tSay the H\tBreathe out before the vowel.\n"},
        {"intros", "id\tlessons\nstring\t[string]\nen\ta_0002\ndefault\ta_0001,a_0004\n"},
        {"replacements", "id\tvalue\nstring\tstring\nHI\tHELLO\n"},
        {"dialects", "id\tstring_language\ttranslation_language\tintro_video\nstring\tstring\tstring\tstring\n"
                     "en\ten\t\tintro_en\nar\tar\tar\tintro_ar\n"},
    };
}

Lexicon SmallLexicon() {
    // Covers the words of the lessons, the demo phrase and the replacement, with an alternate each
    // for HELLO, HELP and HOUSE. HELPP, HOUSE_NO_X, WORLD and HOWDY must stay out, since cases
    // below expect them to be reported as not in the lexicon.
    std::vector<std::string> lines = {
        "HELLO  HH AH L OW", "HELLO_NO_H  AH L OW", "HELP  HH EH L P", "HELP_NO_H  EH L P", "HOUSE  HH AW S",
        "HOUSE_NO_H  AW S",  "I  AY",               "IS  IH Z",        "NEED  N IY D",      "THERE  DH EH R",
        "THIS  DH IH S",
    };
    // Compares the keys alone, cutting each line at its first space, so the phones have no part in
    // the order. That order is CultureLess's, which need not be the one the lines are written in
    // above.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return engine::CultureLess(a.substr(0, a.find(' ')), b.substr(0, b.find(' ')));
    });
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return Lexicon(text);
}

// Built on the first call and kept until the program ends, so the reference stays good for later
// tests. It holds h and ð, the two rated phonemes of SoundContent, and no q, which one case rates
// instead.
const PhonemeConverter& SmallTable() {
    static const PhonemeConverter table("HH\th\nDH\tð\nAH\tʌ\n");
    return table;
}

class ContentChecksTest : public ::testing::Test {
protected:
    // A sheet named lessons becomes Generated/lessons.tsv. Files are overwritten but not removed,
    // so within one test a sheet dropped from the map is missing on disk only if no earlier call
    // wrote it.
    std::vector<ContentProblem> Check(const std::map<std::string, std::string>& sheets) {
        std::filesystem::create_directories(folder_ / "Generated");
        for (const auto& [name, text] : sheets) test::WriteFile(folder_ / ("Generated/" + name + ".tsv"), text);
        engine::Resources::Instance().SetRoot(folder_.path());
        return ContentChecks(lexicon_, SmallTable()).Run();
    }

    test::TempFolder folder_;
    Lexicon lexicon_ = SmallLexicon();
};

std::string Describe(const std::vector<ContentProblem>& problems) {
    std::string text;
    for (const ContentProblem& problem : problems) text += FormatProblem(problem) + "\n";
    return text;
}

TEST_F(ContentChecksTest, SoundContentHasNoProblems) {
    std::vector<ContentProblem> problems = Check(SoundContent());
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

// Sheet, row and column of the expected problem must match exactly. Only the first place where the
// text to replace occurs is changed, so it carries enough of its surroundings to hit the right
// row: hotel with level 1 and true finds a_0003, while hotel alone would find a_0001.
struct Fault {
    const char* what;
    const char* sheet;
    const char* from;  // replaced once in the sheet's text
    const char* to;
    ContentProblem expected;  // message: a part of the message
};

TEST_F(ContentChecksTest, EachFaultIsReportedWithItsSheetRowAndColumn) {
    // Rows are named by line and id for most data rows, by the line alone for the names and types
    // lines, by the key alone for configs and the absent default intro, and not at all when the
    // whole sheet is at fault. The probability changed to "most" comes twice with different
    // messages, so one run has to report both the range and the type.
    const Fault faults[] = {
        {"unknown word", "lessons", "I need help.", "I need helpp.",
         {"lessons", "line 5 (a_0003)", "text", "HELPP is not in the lexicon"}},
        {"ids out of order", "lessons", "a_0002\t", "a_0000\t",
         {"lessons", "line 4 (a_0000)", "id", "does not sort after a_0001"}},
        {"duplicate id", "lessons", "a_0004\t", "a_0003\t",
         {"lessons", "line 6 (a_0003)", "id", "used by an earlier row"}},
        {"unknown tag", "lessons", "hotel\t1\ttrue", "spa\t1\ttrue",
         {"lessons", "line 5 (a_0003)", "tags", "spa is not a row of the tags sheet"}},
        {"level out of range", "lessons", "\t2\t", "\t7\t", {"lessons", "line 4 (a_0002)", "level", "0 to 5"}},
        {"alternate missing", "accents", "house_no_h", "house_no_x",
         {"accents", "line 3 (en_silent_h)", "words", "HOUSE_NO_X is not in the lexicon"}},
        {"alternate is the word itself", "accents", "help|help_no_h", "help|help",
         {"accents", "line 3 (en_silent_h)", "words", "sounds like the word HELP itself"}},
        {"too few word groups", "accents", ",help|help_no_h", "", {"accents", "line 3 (en_silent_h)", "words", "three"}},
        {"probability not a number", "accents", "\t0.4\t", "\tmost\t",
         {"accents", "line 3 (en_silent_h)", "probability", "between 0 and 1"}},
        {"practice lesson missing", "accents", "a_0003\t", "a_0009\t",
         {"accents", "line 3 (en_silent_h)", "practice", "a_0009 does not exist"}},
        {"practice without the accent's words", "accents", "a_0003\t", "a_0004\t",
         {"accents", "line 3 (en_silent_h)", "practice", "a_0004 holds none of the accent's words"}},
        {"unknown dialect", "accents", "\ten\ta_", "\tfr\ta_",
         {"accents", "line 3 (en_silent_h)", "dialects", "fr is not a row of the dialects sheet"}},
        {"intro lesson missing", "intros", "a_0001,a_0004", "a_0001,a_0005",
         {"intros", "line 4 (default)", "lessons", "a_0005 does not exist"}},
        {"no default intro", "intros", "default\t", "es\t", {"intros", "default", "", "fallback row default"}},
        {"empty string", "strings", "\tالعربية", "\t", {"strings", "line 4 (languages)", "ar", "missing"}},
        {"config not an integer", "configs", "search_phrases\t20", "search_phrases\ttwenty",
         {"configs", "search_phrases", "value", "positive integer"}},
        {"config row missing", "configs", "rtl_languages\tar\n", "", {"configs", "rtl_languages", "value", "missing"}},
        {"rated phoneme outside the inventory", "configs", "h,ð", "h,q",
         {"configs", "rated_phonemes", "value", "q is not in the phoneme inventory"}},
        {"demo phrase with an unknown word", "configs", "Hello there", "Hello world",
         {"configs", "custom_input_demo", "value", "WORLD is not in the lexicon"}},
        {"interface language without a column", "dialects", "ar\tar\tar", "ar\tfa\tar",
         {"dialects", "line 4 (ar)", "string_language", "fa is not a column of the strings sheet"}},
        {"replacement with an unknown word", "replacements", "HI\tHELLO", "HI\tHOWDY",
         {"replacements", "line 3 (HI)", "value", "HOWDY is not in the lexicon"}},
        {"lower-case replacement id", "replacements", "HI\t", "hi\t",
         {"replacements", "line 3 (hi)", "id", "upper case"}},
        {"list column typed as text", "lessons", "string\t[string]\tint", "string\tstring\tint",
         {"lessons", "line 2", "tags", "a list"}},
        // The type line declares what each column holds, and every cell must fit it.
        {"unknown type mark", "lessons", "string\tstring\t[string]", "wat\tstring\t[string]",
         {"lessons", "line 2", "id", "\"wat\" is no known type"}},
        {"level declared of no known type", "lessons", "[string]\tint\tbool", "[string]\twat\tbool",
         {"lessons", "line 2", "level", "\"wat\" is no known type"}},
        {"text under int", "lessons", "\t2\t", "\ttwo\t",
         {"lessons", "line 4 (a_0002)", "level", "\"two\" does not read as int"}},
        {"text under float", "accents", "\t0.4\t", "\tmost\t",
         {"accents", "line 3 (en_silent_h)", "probability", "\"most\" does not read as float"}},
        {"text under bool", "lessons", "\t1\ttrue", "\t1\tyes",
         {"lessons", "line 5 (a_0003)", "locked", "\"yes\" does not read as bool"}},
        {"empty int cell", "lessons", "\t2\t", "\t\t", {"lessons", "line 4 (a_0002)", "level", "empty"}},
        {"list of ints holding a word", "intros", "string\t[string]", "string\t[int]",
         {"intros", "line 3 (en)", "lessons", "the item \"a_0002\" does not read as int"}},
        {"text under color", "dialects", "string\tstring\tstring\tstring", "string\tstring\tstring\tcolor",
         {"dialects", "line 3 (en)", "intro_video", "\"intro_en\" is no colour"}},
        {"reference to no sheet", "dialects", "string\tstring\tstring\tstring", "string\tstring\tstring\t@films",
         {"dialects", "line 2", "intro_video", "refers to films, which is no sheet"}},
        {"duplicated column name", "tags", "id\ten\n", "id\tid\n",
         {"tags", "line 1", "id", "used by an earlier column"}},
        {"column without a type mark", "tags", "id\ten\nstring\tstring\n", "id\ten\nstring\n",
         {"tags", "line 2", "en", "no type mark"}},
        {"sheet without a types line", "tags", "id\ten\nstring\tstring\nhotel\tHotel\n", "id\ten\n",
         {"tags", "", "", "header line and a types line"}},
    };
    for (const Fault& fault : faults) {
        std::map<std::string, std::string> sheets = SoundContent();
        std::string& text = sheets.at(fault.sheet);
        std::size_t at = text.find(fault.from);
        // A case whose text is no longer in the sheet stops here with its name; otherwise replace
        // would throw std::out_of_range at npos.
        ASSERT_NE(at, std::string::npos) << fault.what;
        text.replace(at, std::string(fault.from).size(), fault.to);

        std::vector<ContentProblem> problems = Check(sheets);
        // Looks for the expected problem among possibly several, because one edit can break more
        // than one rule: renaming a_0002 to a_0000 spoils the order of ids and also leaves the
        // accent's practice and the en intro pointing at no lesson.
        bool found = std::any_of(problems.begin(), problems.end(), [&](const ContentProblem& problem) {
            return problem.sheet == fault.expected.sheet && problem.row == fault.expected.row &&
                   problem.column == fault.expected.column &&
                   problem.message.find(fault.expected.message) != std::string::npos;
        });
        EXPECT_TRUE(found) << fault.what << ": expected " << FormatProblem(fault.expected) << "\ngot:\n"
                           << Describe(problems);
    }
}

TEST_F(ContentChecksTest, MissingSheetStopsTheChecksWithOneProblem) {
    std::map<std::string, std::string> sheets = SoundContent();
    // Dropped before this test's only Check call, so the file never reaches the folder. The one
    // problem expected leaves no room for others that would follow from it, such as the accent's
    // dialect en not being found.
    sheets.erase("dialects");
    std::vector<ContentProblem> problems = Check(sheets);
    ASSERT_EQ(problems.size(), 1u) << Describe(problems);
    EXPECT_EQ(problems[0].sheet, "dialects");
    EXPECT_NE(problems[0].message.find("Generated/dialects is missing"), std::string::npos);
}

TEST(ShippedContent, PassesEveryCheck) {
    // Set before anything is read, as the root left by an earlier test could be its temporary
    // folder.
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    const Lexicon& lexicon = Lexicon::Instance();
    ASSERT_FALSE(lexicon.Entries().empty());
    std::vector<ContentProblem> problems = ContentChecks(lexicon, PhonemeConverter::Instance()).Run();
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

}  // namespace
}  // namespace tavimo::cli
