/*
 * Covers the loading of tab-separated text into keys of the shared store. The first non-empty line
 * names the columns, the second gives their types, and each later one becomes a row with its cells
 * below root.id, while the root key itself lists the row ids. The tests load short texts and read
 * the keys back; others call the colour and reference helpers directly. Malformed text must fail
 * without leaving keys behind, and the sheets built with the app must load.
 */
#include "model/tsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/globals.h"
#include "support/test_folders.h"

namespace MERAK::Common::Model {
namespace {

// Sheets load into the app's store; every test uses roots of its own.
Globals& Store() {
    return Globals::Instance();
}

// The dot added to the root keeps out neighbours whose names merely begin alike: "tsv_a.configs"
// takes in "tsv_a.configs.x" but not "tsv_a.configs2".
std::vector<std::string> KeysUnder(const std::string& root) {
    std::vector<std::string> keys;
    for (const std::string& key : Store().List()) {
        if (key == root || key.starts_with(root + ".")) keys.push_back(key);
    }
    return keys;
}

TEST(TsvTest, ValueColumnsGiveTheRowItsOwnValue) {
    TSV::LoadTSV("tsv_a.configs", "id\tvalue\nstring\tint\nsearch_phrases\t20\nrtl_languages\tar he\n");
    EXPECT_EQ(Store().Get<std::int32_t>("tsv_a.configs.search_phrases"), 20);
    EXPECT_EQ(Store().Get<std::string>("tsv_a.configs.search_phrases.id"), "search_phrases");
    // The int mark of the column does not spoil a cell that is no number: "ar he" is still there
    // as text.
    EXPECT_EQ(Store().Get<std::string>("tsv_a.configs.rtl_languages"), "ar he");
    EXPECT_EQ(Store().Get<TextList>("tsv_a.configs"), (TextList{"search_phrases", "rtl_languages"}));
    // The cell of a value column lives at the row's own key, so no key may end in ".value".
    for (const std::string& key : KeysUnder("tsv_a.configs"))
        EXPECT_FALSE(key.ends_with(".value")) << key;
}

TEST(TsvTest, CellsConvertByTheirColumnsTypeMark) {
    TSV::LoadTSV("tsv_b.accents", "id\tintended\twords\tprobability\ttint\tnote\n"
                                  "string\t[string]\t[[string]]\tfloat\tcolor\tstring\n"
                                  "es_silent_h\t HH ,, AH \thouse|house_no_h,hello\t0.4\tFF0000\t a note \n"
                                  "empty\t\t\t\t\t\n");
    // The cell is " HH ,, AH ": list entries are trimmed and the empty one between the commas is
    // dropped. The plain text cell checked below keeps its blanks.
    EXPECT_EQ(Store().Get<TextList>("tsv_b.accents.es_silent_h.intended"), (TextList{"HH", "AH"}));
    // Commas separate the inner lists and bars the texts inside them.
    EXPECT_EQ(Store().Get<TextTable>("tsv_b.accents.es_silent_h.words"),
              (TextTable{{"house", "house_no_h"}, {"hello"}}));
    EXPECT_FLOAT_EQ(Store().Get<float>("tsv_b.accents.es_silent_h.probability"), 0.4f);
    EXPECT_EQ(Store().Get<Colour>("tsv_b.accents.es_silent_h.tint"), (Colour{1, 0, 0, 1}));
    EXPECT_EQ(Store().Get<std::string>("tsv_b.accents.es_silent_h.note"), " a note ");

    // Empty cells stay in place and keep their column's kind.
    EXPECT_EQ(Store().GetRaw("tsv_b.accents.empty.note"), Value(""));
    // Looks at the raw value, because a converting read would give an empty list for a stored
    // empty text too.
    ASSERT_NE(Store().GetRaw("tsv_b.accents.empty.intended").If<std::shared_ptr<TextList>>(), nullptr);
    EXPECT_TRUE(Store().Get<TextList>("tsv_b.accents.empty.intended").empty());
    EXPECT_TRUE(Store().Get<TextTable>("tsv_b.accents.empty.words").empty());
    EXPECT_EQ(Store().Get<Colour>("tsv_b.accents.empty.tint"), (Colour{1, 0, 1, 1}));
}

TEST(TsvTest, HexColoursAreRgbOrRgbaAndAnythingElseIsMagenta) {
    const Colour magenta{1, 0, 1, 1};
    struct Case {
        std::string hex;
        Colour colour;
    };
    // The number of digits decides the layout. Up to six are read as RRGGBB with full alpha, so
    // "ff" is 0000FF, opaque blue. More are read as RRGGBBAA: "0FF00FF" is 00FF00FF, opaque green,
    // and "0000ff00" is blue with alpha 0 although its leading zeros add nothing to the number.
    // The alpha 80 is 128 of 255.
    const std::vector<Case> cases = {
        {"FF0000", {1, 0, 0, 1}},
        {"00FF0080", {0, 1, 0, 128.0f / 255.0f}},
        {"ff", {0, 0, 1, 1}},
        {"0000ff00", {0, 0, 1, 0}},
        {"0FF00FF", {0, 1, 0, 1}}, // seven digits read as RRGGBBAA
        {"FFGG00", magenta},
        {"#FF0000", magenta},
        {"", magenta},
        {"1FFFFFFFF", magenta}, // more than 32 bits
        {" FF0000", magenta},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSV::HexToColor(c.hex), c.colour) << c.hex;
}

TEST(TsvTest, RowsWithoutAnIdColumnAreNumberedByNonEmptyLine) {
    // Blank lines, carriage returns and the missing final line break must not shift the numbering:
    // the first data row gets the id -1 and the next one 0.
    TSV::LoadTSV("tsv_c.numbered", "\r\nword\tcount\r\n\r\nstring\tint\r\nfirst\t1\r\r\n\nsecond\t2");
    EXPECT_EQ(Store().Get<TextList>("tsv_c.numbered"), (TextList{"-1", "0"}));
    EXPECT_EQ(Store().Get<std::string>("tsv_c.numbered.-1.word"), "first");
    EXPECT_EQ(Store().Get<std::int32_t>("tsv_c.numbered.0.count"), 2);
}

TEST(TsvTest, ALaterRowWithTheSameIdOverwritesAndIsListedAgain) {
    TSV::LoadTSV("tsv_d.tags", "id\ten\tid\nstring\tstring\tstring\nx\tFirst\ttravel\ny\tSecond\ttravel\n");
    // The last "id" column counts.
    EXPECT_EQ(Store().Get<TextList>("tsv_d.tags"), (TextList{"travel", "travel"}));
    // Both rows have the id "travel", so the second replaces the cell "First", while the list of
    // ids keeps an entry for each row.
    EXPECT_EQ(Store().Get<std::string>("tsv_d.tags.travel.en"), "Second");
}

TEST(TsvTest, ReferenceCellsFollowTheRowTheyName) {
    // The cell es_silent_h under "@accents" stands for the key tsv_e.accents.es_silent_h, in the
    // sheet next to this one.
    TSV::LoadTSV("tsv_e.lessons",
                 "id\taccent\tother\nstring\t@accents\t@accents[string]\nl1\tes_silent_h\tnone\n");
    int heard = 0;
    static const char tag = 0;
    Store().AddListener("tsv_e.lessons.l1.accent",
                        Globals::BlindOnChange(ListenerOwner(), ListenerKey(&tag), [&] { ++heard; }), false);

    // The referred sheet loads later; the cell reads on demand.
    TSV::LoadTSV("tsv_e.accents", "id\tvalue\nstring\tstring\nes_silent_h\tSilent h\n");
    EXPECT_EQ(Store().Get<std::string>("tsv_e.lessons.l1.accent"), "Silent h");
    // How often loading notifies is left open, so only a lower bound is checked; the single write
    // below must notify exactly once.
    EXPECT_GE(heard, 1);
    const int before = heard;
    // Writes to the row referred to, not to the cell; the cell's listener has to hear of it all
    // the same.
    Store().Set("tsv_e.accents.es_silent_h", Value("Changed"));
    EXPECT_EQ(Store().Get<std::string>("tsv_e.lessons.l1.accent"), "Changed");
    EXPECT_EQ(heard, before + 1);
    // A reference mark with brackets is still a reference; a missing row reads empty.
    EXPECT_EQ(Store().Get<std::string>("tsv_e.lessons.l1.other"), "");
    // The raw value shows that the cell holds something evaluated on reading, not the text "none".
    EXPECT_TRUE(Store().GetRaw("tsv_e.lessons.l1.other").IsComposite());
}

// The last segment of the sheet's root gives way to the name after the "@": "a.b.lessons" with
// "@tags" becomes "a.b.tags.". A root of one segment has no parent, which leaves "tags.". The
// closing dot lets GetPointerID simply append the row id.
TEST(TsvTest, PointerRootsComeFromTheParentOfTheRoot) {
    EXPECT_EQ(TSV::GetPointerRoot("sheet.lessons", "@accents"), "sheet.accents.");
    EXPECT_EQ(TSV::GetPointerRoot("a.b.lessons", "@tags"), "a.b.tags.");
    EXPECT_EQ(TSV::GetPointerRoot("lessons", "@tags"), "tags.");
    EXPECT_EQ(TSV::GetPointerID("sheet.accents.", "es_silent_h"), "sheet.accents.es_silent_h");
}

TEST(TsvTest, AMalformedSheetStopsBeforeWritingAndNamesSheetAndLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "TSV: sheet tsv_f.bad, line 1: the sheet has no header line"},
        {"\n\nid\tvalue\n", "TSV: sheet tsv_f.bad, line 4: the sheet has no type line"},
        {"id\tvalue\nstring\tstring\nok\t1\n\nx\t1\textra\n",
         "TSV: sheet tsv_f.bad, line 5: the row has 3 cells but the type line only 2"},
        {"id\nstring\tstring\nx\ty\n",
         "TSV: sheet tsv_f.bad, line 3: the row has 2 cells but the header names only 1 "
         "columns"},
        {"text\tid\nstring\tstring\nonly_text\n",
         "TSV: sheet tsv_f.bad, line 3: the row has no cell in its id column"},
    };
    for (const Case& c : cases) {
        try {
            TSV::LoadTSV("tsv_f.bad", c.text);
            ADD_FAILURE() << "loaded: " << c.text;
        } catch (const SheetError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // One of the texts has a valid row before the bad one; finding no key for it either shows
        // that the whole sheet is checked before the first write.
        EXPECT_TRUE(KeysUnder("tsv_f.bad").empty()) << c.text;
    }
}

TEST(TsvTest, EveryShippedSheetLoads) {
    const std::filesystem::path folder = tavimo::test::BuiltAssets() / "Generated";
    std::size_t loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".tsv") continue;
        // A prefix of their own keeps the built sheets apart from the roots the other tests fill.
        const std::string root = "tsv_shipped." + entry.path().stem().string();
        EXPECT_NO_THROW(TSV::LoadTSV(root, tavimo::test::ReadFile(entry.path()))) << entry.path();
        EXPECT_FALSE(Store().Get<TextList>(root).empty()) << entry.path();
        ++loaded;
    }
    // Without this the test would pass on a folder that holds no sheet at all.
    EXPECT_GT(loaded, 0u);
    EXPECT_EQ(Store().Get<std::int32_t>("tsv_shipped.configs.search_phrases"), 20);
}

} // namespace
} // namespace MERAK::Common::Model
