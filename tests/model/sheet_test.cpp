/*
 * Checks the typed accessors that find a sheet row by its id and read its cells from the shared
 * Globals store. Small tab-separated sheets are loaded once under the roots the accessors use, and
 * the tests then read them through the accessors or through the keys these return. Since the tests
 * share the loaded rows, one that changes a cell has to put it back.
 */
#include "model/sheet.h"

#include <gtest/gtest.h>

#include "model/globals.h"
#include "model/tsv.h"

namespace MERAK::Common::Model {
namespace {

// The accessors read the real sheet roots of the app's store; this fixture loads small sheets there.
class SheetTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. In each text the first line names the
    // columns, the second gives their types and the rest are rows.
    static void SetUpTestSuite() {
        TSV::LoadTSV(std::string(Sheet::lessons), "id\ttext\ttags\tlevel\tlocked\n"
                                                  "string\tstring\t[string]\tint\tbool\n"
                                                  "airport_0001\tpassport\tairport, travel\t0\tfalse\n"
                                                  "bank_0001\tloan\tbanking\t2\tTrue\n");
        // The mistakes cell is left empty on purpose, and the words cell holds a single inner
        // list, whose parts are separated by a bar.
        TSV::LoadTSV(std::string(Sheet::accents),
                     "id\tintended\tmistakes\tprobability\tdecay\twords\tdialects\tpractice\n"
                     "string\t[string]\t[string]\tfloat\tfloat\t[[string]]\t[string]\t[string]\n"
                     "es_silent_h\tHH\t\t0.4\t0.9\thouse|house_no_h\tes,pt\tairport_0001\n");
        TSV::LoadTSV(std::string(Sheet::intros), "id\tlessons\nstring\t[string]\n"
                                                 "default\tairport_0001\nes\tbank_0001,airport_0001\n");
        TSV::LoadTSV(std::string(Sheet::common_words), "id\tvalue\nstring\tstring\nTHE\tthe\n");
        TSV::LoadTSV(std::string(Sheet::dialects),
                     "id\tstring_language\ttranslation_language\tintro_video\n"
                     "string\tstring\tstring\tstring\npt_br\tpt\tpt-BR\tintro_pt\n");
        TSV::LoadTSV(std::string(Sheet::configs), "id\tvalue\nstring\tstring\nsearch_phrases\t20\n");
    }
};

TEST_F(SheetTest, LessonAccessorsReadTypedCells) {
    EXPECT_TRUE(Sheet::Lessons::Exists("bank_0001"));
    EXPECT_FALSE(Sheet::Lessons::Exists("bank_9999"));
    EXPECT_EQ(Sheet::Lessons::Text("airport_0001"), "passport");
    // The cell reads "airport, travel"; the blank after the comma is not part of the second tag.
    EXPECT_EQ(Sheet::Lessons::Tags("airport_0001"), (TextList{"airport", "travel"}));
    EXPECT_FALSE(Sheet::Lessons::Locked("airport_0001"));
    EXPECT_TRUE(Sheet::Lessons::Locked("bank_0001"));
    // In a row's provider "this" stands for the row, so "this.level" reads the level cell of
    // bank_0001.
    EXPECT_EQ(Sheet::Lessons::Get("bank_0001")->Get<std::int32_t>("this.level"), 2);
    // The column is typed string, so the cell holds the text "20" and becomes a number only in
    // this read.
    EXPECT_EQ(Sheet::Configs()->Get<std::int32_t>("this.search_phrases"), 20);
    // Nothing is cached: a later change is read.
    Globals::Instance().Set("sheet.lessons.airport_0001.text", Value("boarding pass"));
    EXPECT_EQ(Sheet::Lessons::Text("airport_0001"), "boarding pass");
    // The sheets are not loaded again between tests, so the original text is restored for the
    // others.
    Globals::Instance().Set("sheet.lessons.airport_0001.text", Value("passport"));
}

TEST_F(SheetTest, AccentDialectAndWordAccessorsReadTheirColumns) {
    EXPECT_EQ(Sheet::Accents::Intended("es_silent_h"), TextList{"HH"});
    // An empty list cell gives a list without entries, not a list with one empty text.
    EXPECT_TRUE(Sheet::Accents::Mistakes("es_silent_h").empty());
    EXPECT_EQ(Sheet::Accents::Practice("es_silent_h"), TextList{"airport_0001"});
    EXPECT_EQ(Sheet::Accents::Dialects("es_silent_h"), (TextList{"es", "pt"}));
    // The sheet has no column for a native language; this accessor returns the dialects column as
    // well.
    EXPECT_EQ(Sheet::Accents::NativeLanguage("es_silent_h"), (TextList{"es", "pt"}));
    EXPECT_FLOAT_EQ(Sheet::Accents::Probability("es_silent_h"), 0.4f);
    EXPECT_FLOAT_EQ(Sheet::Accents::Decay("es_silent_h"), 0.9f);
    EXPECT_EQ(Sheet::Accents::Words("es_silent_h"), (TextTable{{"house", "house_no_h"}}));
    EXPECT_EQ(Sheet::CommonWords::Get("THE"), "the");
    EXPECT_EQ(Sheet::Dialects::SystemLanguage("pt_br"), "pt");
    EXPECT_EQ(Sheet::Dialects::TranslationLanguage("pt_br"), "pt-BR");
    EXPECT_EQ(Sheet::Dialects::IntroVideo("pt_br"), "intro_pt");
    // An unknown id reads as empty text and raises no error.
    EXPECT_EQ(Sheet::Dialects::IntroVideo("nowhere"), "");
}

TEST_F(SheetTest, IntrosFallBackToTheDefaultRow) {
    Sheet::IntroSelector spanish = Sheet::Intros::Get("es");
    // A selector returns keys, not cell contents; the value takes a further read from the store,
    // as on the next line.
    EXPECT_EQ(spanish.Lessons(), "sheet.intros.es.lessons");
    EXPECT_EQ(Globals::Instance().Get<std::string>(spanish.Id()), "es");
    // "fr" has no row, so the selector points at the row named "default".
    Sheet::IntroSelector other = Sheet::Intros::Get("fr");
    EXPECT_EQ(other.Root(), "sheet.intros.default");
    EXPECT_EQ(Globals::Instance().Get<TextList>(other.Lessons()), TextList{"airport_0001"});
}

} // namespace
} // namespace MERAK::Common::Model
