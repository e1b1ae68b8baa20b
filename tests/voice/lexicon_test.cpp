/*
 * Checks how pronunciations are parsed and looked up, first on a ten-line dictionary and then on
 * the built one. The small dictionary fixes the rules for separators, line ends, alternates and
 * missing keys. The built one is walked entry by entry, which shows that the file's order suits
 * the search. The last test goes through the shared instance, which depends on the resource root
 * being set first.
 */
#include "voice/lexicon.h"

#include <gtest/gtest.h>

#include "engine/resources.h"
#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

using Pronunciations = std::vector<std::vector<std::string>>;

// A small dictionary in the shipped order, with alternates, CR and CRLF line ends and bad lines.
const char kDictionary[] = "ABLE  EY1 B AH0 L\n"
                           "HELLO  HH AH0 L OW1\r\n"
                           "HELLO\tHH EH0 L OW1\r"
                           "\n"
                           "I'M  AY1 M\n"
                           "I'M  AH0 M\n"
                           "I'M  AY0 M\n"
                           "KEYONLY\n"
                           "READ  R EH1 D\n"
                           "ZEBRA  Z IY1 B R AH0\n";

TEST(LexiconTest, FindsEveryPronunciationPrimaryFirst) {
    const Lexicon lexicon(kDictionary);
    // The one skipped line is KEYONLY, which has a key and no phonemes. The lone "\r" and the "\n"
    // after it join into a single CRLF, so they do not make a blank line.
    EXPECT_EQ(lexicon.SkippedLines(), 1u);
    struct Case {
        std::string key;
        std::optional<Pronunciations> expected;
    };
    const Case cases[] = {
        {"HELLO", Pronunciations{{"HH", "AH0", "L", "OW1"}, {"HH", "EH0", "L", "OW1"}}},
        {"I'M", Pronunciations{{"AY1", "M"}, {"AH0", "M"}, {"AY0", "M"}}},
        {"ABLE", Pronunciations{{"EY1", "B", "AH0", "L"}}},
        {"ZEBRA", Pronunciations{{"Z", "IY1", "B", "R", "AH0"}}},
        {"AARDVARK", std::nullopt}, // sorts before every entry
        {"ZZZ", std::nullopt},      // after every entry
        {"KEYONLY", std::nullopt},
        {"hello", std::nullopt}, // keys are exact
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lexicon.SearchForPhonemes(c.key), c.expected) << c.key;
    }
    // Phonemes come back as the dictionary spells them, so the stress digit in EH1 stays. An
    // unknown key gives an empty list here, where SearchForPhonemes gives nullopt.
    EXPECT_EQ(lexicon.GetArpPhones("READ"), (std::vector<std::string>{"R", "EH1", "D"}));
    EXPECT_TRUE(lexicon.GetArpPhones("MISSING").empty());
}

TEST(LexiconTest, VerifiesKeysAndTexts) {
    const Lexicon lexicon(kDictionary);
    EXPECT_TRUE(lexicon.Verify(std::vector<std::string>{}));
    EXPECT_TRUE(lexicon.Verify(std::vector<std::string>{"HELLO", "I'M"}));
    EXPECT_FALSE(lexicon.Verify(std::vector<std::string>{"HELLO", "WORLD"}));
    EXPECT_TRUE(lexicon.Verify("  HELLO   ZEBRA "));
    EXPECT_TRUE(lexicon.Verify(""));
    // One unknown word is enough to fail the whole text, and "Hello" is unknown because case
    // counts.
    EXPECT_FALSE(lexicon.Verify("HELLO Hello"));
}

// The shipped dictionary must be sorted the way the lookup searches it: every line is found, and
// the run found for a key is exactly its adjacent lines.
TEST(LexiconTest, BuiltLexiconFindsEveryEntry) {
    const std::string text = tavimo::test::ReadFile(tavimo::test::BuiltAssets() / "lexicon");
    const Lexicon lexicon(text);
    const auto& entries = lexicon.Entries();
    // Guards the loop below, which would pass without checking anything if the file were empty or
    // cut short.
    ASSERT_GT(entries.size(), 100000u);
    EXPECT_EQ(lexicon.SkippedLines(), 0u);
    std::size_t i = 0;
    while (i < entries.size()) {
        std::size_t end = i;
        // Finds the run of adjacent lines with the same key. If a key's lines were split into two
        // runs, the count found by the lookup could not match both end - i values.
        while (end < entries.size() && entries[end].key == entries[i].key)
            ++end;
        const auto found = lexicon.SearchForPhonemes(entries[i].key);
        ASSERT_TRUE(found.has_value()) << entries[i].key;
        ASSERT_EQ(found->size(), end - i) << entries[i].key;
        EXPECT_EQ(found->front(), Lexicon::SplitPhonemes(entries[i].phonemes)) << entries[i].key;
        i = end;
    }
    EXPECT_EQ(lexicon.GetArpPhones("HELLO"), (std::vector<std::string>{"HH", "AH", "L", "OW"}));
    EXPECT_TRUE(lexicon.SearchForPhonemes("I'M").has_value());
    EXPECT_FALSE(lexicon.SearchForPhonemes("'BOUT").has_value()); // no word key has edge punctuation
}

TEST(LexiconTest, InstanceLoadsTheLexiconResource) {
    // The root has to be set before Lexicon::Instance() is used, since the shared lexicon takes
    // its text from the resources.
    tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
    EXPECT_TRUE(Lexicon::Instance().Verify("HOW ARE YOU TODAY"));
    EXPECT_FALSE(Lexicon::Instance().GetIpaPhones("HELLO").empty());
}

} // namespace
} // namespace MERAK::LQ
