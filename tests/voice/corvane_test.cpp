/*
 * Checks how a sentence is cut into tokens and how each token yields a source form, stripped of
 * outer punctuation, and an upper-case key for matching. A replacement lookup can change a key
 * before it is split at hyphens and again for every part. The expansion must end even when a
 * replacement contains its own key.
 */
#include <map>

#include <gtest/gtest.h>

#include "voice/corvane.h"

namespace MERAK::SRQ::VoiceRecognition {
namespace {

using Keys = std::vector<std::string>;

// The returned function owns the table, so it can outlive the argument. nullopt means no
// replacement, which differs from replacing with an empty string.
Corvane::Replacements Table(std::map<std::string, std::string> table) {
    return [table = std::move(table)](const std::string& key) -> std::optional<std::string> {
        auto found = table.find(key);
        if (found == table.end()) return std::nullopt;
        return found->second;
    };
}

TEST(Corvane, KeysAndSourcesOfAMixedSentence) {
    const char* text = "Mr. Smith's well-known U.S. office!";
    // In keys, hyphens and inner periods become spaces, so one token such as U.S. stays one entry,
    // "U S".
    EXPECT_EQ(Corvane::GetKey(text, true, nullptr), (Keys{"MR", "SMITH'S", "WELL KNOWN", "U S", "OFFICE"}));
    EXPECT_EQ(Corvane::GetKey(text, false, nullptr), (Keys{"Mr", "Smith's", "well-known", "U.S", "office"}));
    // The lookup uses the stripped, upper-case form: "Mr." is found as MR.
    EXPECT_EQ(Corvane::GetKey(text, true, Table({{"MR", "MISTER"}}))[0], "MISTER");
}

TEST(Corvane, TokensKeepWhatMattersForPronunciation) {
    struct Case {
        const char* token;
        const char* source;
        const char* key;
    } cases[] = {
        {"Hello,", "Hello", "HELLO"}, {"U.S.A.", "U.S.A", "U S A"}, {"3.5", "3.5", "3.5"},
        {"$5", "$5", "$5"},           {"#1!", "#1", "#1"},          {"?!...", "", ""},
        {"--a--b--", "a--b", "A B"},  {"straße", "straße", "STRASSE"}, {"«Café»", "Café", "CAFÉ"},
        {"e.g", "e.g", "E G"},        {".5", "5", "5"},
    };
    for (const Case& c : cases) {
        // A period between digits stays, as in 3.5, but a leading one is trimmed, so .5 becomes 5.
        // Pure punctuation leaves both forms empty.
        Corvane::Token token = Corvane::GetTokenRecursive(c.token, nullptr);
        EXPECT_EQ(token.source, c.source) << c.token;
        EXPECT_EQ(token.corvane, c.key) << c.token;
    }
}

TEST(Corvane, TabsAndLineFeedsSeparateButCarriageReturnsStayInsideATokenUnlessAtAnEdge) {
    EXPECT_EQ(Corvane::GetKey("one\ttwo\nthree", true, nullptr), (Keys{"ONE", "TWO", "THREE"}));
    EXPECT_EQ(Corvane::GetKey("a\rb c\r", true, nullptr), (Keys{"A\rB", "C"}));
    EXPECT_EQ(Corvane::GetTranscript("  well-known   fact ", true, nullptr), "WELL KNOWN FACT");
}

TEST(Corvane, ReplacementComesBeforeSplittingAndAgainForEachPart) {
    auto table = Table({{"E-MAIL", "EMAIL"}, {"CO-OP", "CO-OPERATIVE"}, {"CO", "COMPANY"}, {"OPERATIVE", "OP"}});
    EXPECT_EQ(Corvane::GetTokenRecursive("e-mail", table).corvane, "EMAIL");
    // CO-OP becomes CO-OPERATIVE, is split, and then CO gives COMPANY and OPERATIVE gives OP.
    EXPECT_EQ(Corvane::GetTokenRecursive("co-op", table).corvane, "COMPANY OP");
}

TEST(Corvane, AReplacementThatReintroducesItsSeparatorEnds) {
    for (const char* value : {"A-A", "A-A-A-A-A-A-A-A-A-A-A-A"}) {
        // A turns into A-A, whose parts are A again. The exact result is left open; it must only
        // be finite, non-empty and made of the same letters.
        std::string key = Corvane::GetTokenRecursive("a", Table({{"A", value}})).corvane;
        EXPECT_FALSE(key.empty());
        EXPECT_LT(key.size(), 10000u);
        EXPECT_EQ(key.find_first_not_of("A- "), std::string::npos);
    }
}

}  // namespace
}  // namespace MERAK::SRQ::VoiceRecognition
