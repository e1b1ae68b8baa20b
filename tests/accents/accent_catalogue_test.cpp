/*
 * Checks how a small accents sheet becomes lookups from a word to its accents and alternates, and
 * from a dialect to its accents. Three accent rows and two lessons are loaded before each test,
 * which then queries by word, text, lesson id or dialect.
 */
#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/accents.h"
#include "accents/dialects.h"
#include "model/globals.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Common::Model::TextList;
using Strings = std::vector<std::string>;

class AccentCatalogueTest : public AccentFixture {
protected:
    void SetUp() override {
        // The base SetUp has to come first: it replaces the sheets with empty ones, so rows loaded
        // before it would be lost.
        AccentFixture::SetUp();
        // h_drop lists HOUSE twice (the second alternate loses), th_f shares THINK with th_t, and one
        // entry holds two words and is skipped.
        LoadAccents(
            "h_drop\t0.4\t0.9\thouse|house_no_h,house|house_other,hello|hello_no_h,two words|x\tes,fr\tH\n"
            "th_f\t0.4\t0.9\tthink|think_f\tfr\tF\n"
            "th_t\t0.4\t0.9\tthink|think_t,three|three_t\tde,es\tT\n");
        LoadLessons("l1\tThe house is here\nl2\tNothing to see\n");
        InitCatalogue();
    }
};

TEST_F(AccentCatalogueTest, WordsMapToTheirAccentsInEntryOrder) {
    // The sheet holds the words in lower case, while lookups and returned alternates are in upper
    // case.
    EXPECT_TRUE(Accents::WordHasAccent("HOUSE"));
    EXPECT_TRUE(Accents::WordHasAccent("HOUSE", "h_drop"));
    EXPECT_FALSE(Accents::WordHasAccent("HOUSE", "th_f"));
    EXPECT_FALSE(Accents::WordHasAccent("TWO"));
    EXPECT_FALSE(Accents::WordHasAccent("TWO WORDS"));
    EXPECT_EQ(Accents::GetWordAlternative("HOUSE", "h_drop"), "HOUSE_NO_H");
    EXPECT_EQ(Accents::GetWordAlternative("THINK", "th_f"), "THINK_F");
    EXPECT_EQ(Accents::GetWordAlternative("THINK", "th_t"), "THINK_T");
    // Duplicates are kept here, although only the first alternate of HOUSE can be looked up.
    EXPECT_EQ(Accents::PotentialAccents(Strings{"HOUSE"}), (Strings{"h_drop", "h_drop"}));
    // THINK gives th_f and th_t in row order, NOPE gives nothing and THREE gives th_t again.
    EXPECT_EQ(Accents::PotentialAccents(Strings{"THINK", "NOPE", "THREE"}),
              (Strings{"th_f", "th_t", "th_t"}));
}

TEST_F(AccentCatalogueTest, TextsAndLessonsYieldTheirPotentialAccentsWithDuplicates) {
    // HELLO once, HOUSE twice (h_drop lists it twice).
    EXPECT_EQ(Accents::PotentialAccentsFromText("Hello, house!"), (Strings{"h_drop", "h_drop", "h_drop"}));
    EXPECT_EQ(Accents::PotentialAccentsFromText("Nothing to see"), Strings{});
    // The string_view argument picks the overload that takes a lesson id. The text of l1 is "The
    // house is here", in which only HOUSE has accents.
    EXPECT_EQ(Accents::PotentialAccents(std::string_view("l1")), (Strings{"h_drop", "h_drop"}));
}

TEST_F(AccentCatalogueTest, DialectsAreListedOnceWhereFirstMet) {
    // Reading the rows in order gives es and fr from h_drop, nothing new from th_f, and de from
    // th_t.
    EXPECT_EQ(Globals::Instance().Get<TextList>("runtime.dialects"), (Strings{"es", "fr", "de"}));
    EXPECT_EQ(Dialects::AccentsOf("es"), (Strings{"h_drop", "th_t"}));
    EXPECT_EQ(Dialects::AccentsOf("fr"), (Strings{"h_drop", "th_f"}));
}

TEST_F(AccentCatalogueTest, AccentedTextUsesTheFirstCollectedAccentOfTheActiveDialects) {
    // With no dialect active the text is only normalised: punctuation goes and letters become
    // upper case.
    EXPECT_EQ(Dialects::GetAccentText("think, HOUSE!"), "THINK HOUSE");
    Dialects::SetActive("de", true);
    EXPECT_TRUE(Dialects::GetActive("de"));
    // Only th_t lists de, so THINK changes and HOUSE stays.
    EXPECT_EQ(Dialects::GetAccentText("think, HOUSE!"), "THINK_T HOUSE");
    // fr comes before de in the dialect order, so its th_f wins THINK.
    Dialects::SetActive("fr", true);
    EXPECT_EQ(Dialects::GetAccentText("think, HOUSE!"), "THINK_F HOUSE_NO_H");
    EXPECT_EQ(Dialects::GetAccentTextFromId("l1"), "THE HOUSE_NO_H IS HERE");
    // The switches live in Globals and not in the fixture, so they are turned off again here.
    Dialects::SetActive("fr", false);
    Dialects::SetActive("de", false);
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.dialects.fr.active"));
}

TEST_F(AccentCatalogueTest, AMissingAccentsSheetMakesNoAccentPossible) {
    // The second Init has to drop the entries that SetUp built, as the sheet now has no rows.
    LoadAccents("");
    InitCatalogue();
    EXPECT_FALSE(Accents::WordHasAccent("HOUSE"));
    EXPECT_EQ(Accents::PotentialAccentsFromText("house"), Strings{});
    EXPECT_EQ(Globals::Instance().Get<TextList>("runtime.dialects"), Strings{});
}

} // namespace
} // namespace MERAK::LQ::test
