/*
 * Tests the export of a learner's data folder to JSON, its import into another folder, and the
 * dump of single files. WriteLearnerFolder makes a sound folder, ExportDataFolder turns it into a
 * document, and the import tests change one value in a copy of that document or hand
 * ParseDataExport a text of their own. A refused import has to throw std::runtime_error and leave
 * the target folder as it was, which is why those tests look at the folder after each case. The
 * last two tests read stores that are cut short or written by the peer program.
 */
#include <gtest/gtest.h>

#include "cli/data_command.h"

#include "accents/accent_data_file.h"
#include "accents/voice_print_file.h"
#include "content/cached_lessons_data.h"
#include "content/fast_db.h"
#include "nrbf/collections.h"
#include "nrbf/graph_writer.h"
#include "peer_program.h"
#include "support/test_folders.h"

namespace tavimo::cli {
namespace {

using Json = nlohmann::ordered_json;
using test::TempFolder;
namespace content = MERAK::LQ::Content;

// The order of the records matters to the tests below, which reach them by index: h is item 0 and
// θ item 1 of the voice print, and es_h is item 0 of the accent data.
void WriteLearnerFolder(const std::filesystem::path& folder) {
    test::WriteFile(folder / "voiceprint",
                    MERAK::LQ::VoicePrintFile::Write({{"h", 0.75f, 4, 0.4f}, {"θ", 0.5f, 0, 0.0f}}));
    MERAK::LQ::AccentData::AccentRecord record;
    record.id = "es_h";
    record.percent = 0.25f;
    record.coverage = 3;
    test::WriteFile(folder / "accentdata", MERAK::LQ::AccentDataFile::Write({record}));
    content::CachedLessonsData cache;
    cache.main.SetScore("general_0001", 0.5f);
    test::WriteFile(folder / "cachelist", content::CachedLessonsFile::Write(cache));
    // Two rows of four columns, with three cells left unset: uses in row 0, score and words in row
    // 1. Export and import therefore have to carry unset cells as well as set ones.
    content::FastDB db(folder / "history",
                       {{"key", content::FastDBDataType::HEAP},
                        {"uses", content::FastDBDataType::INT},
                        {"score", content::FastDBDataType::FLOAT},
                        {"words", content::FastDBDataType::HEAP}},
                       2, "digest");
    db.Set("key", 0, "HELLO");
    db.Set("key", 1, "WORLD");
    db.Set("uses", 1, int32_t{4});
    db.Set("score", 0, 0.5f);
    db.SetHeap("words", 0, content::HeapStringList({"HELLO", "THERE"}));
    db.FinishInitialization();
    db.Dispose();
    test::WriteFile(
        folder / "preferences",
        R"({"format": "tavimo-preferences", "version": 1, "entries": {"PERSISTENCE": {"text": "x"}}})");
    // The token's text is a marker: the export test searches the whole dumped document for it, so
    // it would be found under whatever key it turned up.
    test::WriteFile(folder / "secrets",
                    R"({"format": "tavimo-secrets", "version": 1, "secrets": {"token": "do-not-export"}})");
}

TEST(DataCommand, ExportAndImportMoveEveryLearnerFileButTheSecrets) {
    TempFolder from, to;
    WriteLearnerFolder(from.path());
    const Json exported = ExportDataFolder(from.path());
    EXPECT_EQ(exported.dump().find("do-not-export"), std::string::npos);
    EXPECT_EQ(exported["files"].size(), 5u); // accentdata, voiceprint, cachelist, history, preferences

    ImportDataFolder(exported, to.path());
    EXPECT_EQ(test::ReadFile(to / "voiceprint"), test::ReadFile(from / "voiceprint"));
    EXPECT_FALSE(std::filesystem::exists(to / "secrets"));
    // Only the voice print is compared byte for byte. The other files are compared by exporting
    // the new folder again, which asks for equal content rather than equal bytes.
    EXPECT_EQ(ExportDataFolder(to.path()), exported);
    // Opened with no columns and no rows of its own, so what is read below can come only from the
    // imported file. The unset words cell of row 1 must come back as no value, not as an empty
    // list.
    content::FastDB db(to / "history", {}, 0, "");
    EXPECT_EQ(db.state(), content::FastDB::State::STREAM);
    EXPECT_EQ(db.GetString("key", 1), "WORLD");
    EXPECT_EQ(db.GetInt("uses", 1), 4);
    EXPECT_EQ(db.GetStrings("words", 0), (std::vector<std::string>{"HELLO", "THERE"}));
    EXPECT_EQ(db.GetString("words", 1), std::nullopt);
}

TEST(DataCommand, ImportRejectsUnsoundDocumentsAndReplacesNothing) {
    TempFolder from, to;
    WriteLearnerFolder(from.path());
    const Json good = ExportDataFolder(from.path());
    test::WriteFile(to / "voiceprint", "the learner's current file");
    std::vector<std::pair<const char*, Json>> cases;
    // Each case starts again from the good document, except "format not a text", which puts a
    // number over the format already changed. Each is thus wrong in one place, and the rest would
    // import.
    Json bad = good;
    bad["files"]["../outside"] = Json::object();
    cases.emplace_back("unknown file", bad);
    bad = good;
    bad["files"]["cachelist"] = good["files"]["voiceprint"];
    cases.emplace_back("wrong root class", bad);
    bad = good;
    bad["files"]["history"]["rows"][1]["uses"] = "four";
    cases.emplace_back("bad history row", bad);
    bad = good;
    bad["files"]["voiceprint"]["members"]["_size"] = 1.5;
    cases.emplace_back("bad graph value", bad);
    bad = good;
    bad["format"] = "something else";
    cases.emplace_back("wrong format", bad);
    bad["format"] = 3;
    cases.emplace_back("format not a text", bad);
    bad = good;
    bad["files"]["preferences"]["format"] = Json::array();
    cases.emplace_back("preferences format not a text", bad);
    for (const auto& [name, document] : cases) {
        // The type of the exception counts: the JSON library's own errors derive from
        // std::exception but not from std::runtime_error, so one that escaped from reading a
        // number or an array as text would fail here.
        EXPECT_THROW(ImportDataFolder(document, to.path()), std::runtime_error) << name;
        EXPECT_EQ(test::ReadFile(to / "voiceprint"), "the learner's current file") << name;
        EXPECT_FALSE(std::filesystem::exists(to / "history")) << name;
    }
}

// Sound JSON and sound graphs, but values the app's loaders refuse at start: imported, they would
// cost the learner the whole file at the next start.
TEST(DataCommand, ImportRefusesWhatTheLoadersRefuseAtStart) {
    TempFolder from, to;
    WriteLearnerFolder(from.path());
    const Json good = ExportDataFolder(from.path());
    test::WriteFile(to / "voiceprint", "the learner's current file");
    struct Case {
        const char* pointer;
        Json value;
        const char* message;
    };
    const std::string entry = "/files/voiceprint/members/_items/items/";
    const std::string record = "/files/accentdata/members/KeyValuePairs/items/0/members/value/members/";
    // The values have the right JSON type but lie out of range or do not suit their entry. The
    // score 1e39 is a finite double, yet above the largest float, about 3.4e38, so it cannot be
    // held as the float that a score is.
    const Case cases[] = {
        {"0/members/attempts", -5, "voiceprint: the voice print record of h holds values out of range"},
        {"0/members/accuracy", 7.5, "voiceprint: the voice print record of h"},
        {"1/members/coverage", -0.5, "voiceprint: the voice print record of θ"},
        {"percent", 1.5, "accentdata: the accent record of es_h holds values out of range"},
        {"coverage", -1, "accentdata: the accent record of es_h"},
        {"/files/preferences/entries/PERSISTENCE", {{"int", "x"}}, "preferences: entry \"PERSISTENCE\""},
        {"/files/preferences/version", 2, "preferences: unknown version"},
        {"/files/cachelist/members/main/members/lessons/members/_items/items/0/members/score", 1e39,
         "cachelist: a cached lesson's score is not a number"},
    };
    for (const Case& c : cases) {
        // A pointer with a leading slash is complete; others get the prefix their message calls
        // for. "0/members/attempts" with a voiceprint message goes behind entry, and "percent"
        // with an accentdata message behind record.
        const std::string pointer =
            c.pointer[0] == '/'
                ? c.pointer
                : (std::string(c.message).starts_with("voiceprint") ? entry : record) + c.pointer;
        Json bad = good;
        bad.at(Json::json_pointer(pointer)) = c.value; // at(): the fixture must have the member
        try {
            ImportDataFolder(bad, to.path());
            ADD_FAILURE() << pointer << " was imported";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(test::ReadFile(to / "voiceprint"), "the learner's current file") << pointer;
        EXPECT_FALSE(std::filesystem::exists(to / "history")) << pointer;
    }
}

// A preferences entry nested n levels deep, as a hostile export would carry it.
std::string NestedPreferences(int levels) {
    // The arrays sit inside four objects, the document, files, preferences and entries, which the
    // four closing braces end. With 3 levels the value of k is [[[]]].
    return R"({"format": "tavimo-data-export", "version": 1, "files": {"preferences": )"
           R"({"format": "tavimo-preferences", "version": 1, "entries": {"k": )" +
           std::string(levels, '[') + std::string(levels, ']') + "}}}}";
}

// Bounds hold while the import is read, before anything is written: no stack exhausted by deep
// nesting, no file swollen by it (40,000 levels once became a preferences file of 3.2 GB).
TEST(DataCommand, ImportBoundsNestingAndSizeBeforeWritingAnything) {
    TempFolder to;
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // The 150 levels stay below the general bound of 200 even with the four objects around them,
    // so this case has to be refused by the preferences themselves. The last text is only spaces,
    // which is no JSON either, so its message shows that size is judged before syntax.
    const Case cases[] = {
        {"100,000 levels", NestedPreferences(100000), "nested deeper than 200 levels"},
        {"40,000 levels", NestedPreferences(40000), "nested deeper than 200 levels"},
        {"deeper than preferences hold", NestedPreferences(150), "preferences: "},
        {"larger than an export", std::string(kMaxExportBytes + 1, ' '), "more than an export holds"},
    };
    for (const Case& c : cases) {
        try {
            ImportDataFolder(ParseDataExport(c.text, "export.json"), to.path());
            ADD_FAILURE() << c.name << " was imported";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.name << ": " << error.what();
        }
        EXPECT_TRUE(std::filesystem::is_empty(to.path())) << c.name;
    }
}

// Cut anywhere short of its end, a store is an error that names the file, never a store of fewer
// rows than its count (an export of it could not be imported back).
TEST(DataCommand, DumpAndExportRefuseACutStoreNamingIt) {
    TempFolder from, cut;
    WriteLearnerFolder(from.path());
    const std::string whole = test::ReadFile(from / "history");
    // Tries each length from one byte to one short of the whole. The store is the only file in the
    // folder, so an export has nothing else to fail on.
    for (std::size_t length = 1; length < whole.size(); ++length) {
        test::WriteFile(cut / "history", whole.substr(0, length));
        for (int exporting = 0; exporting < 2; ++exporting) {
            try {
                if (exporting) {
                    ExportDataFolder(cut.path());
                } else {
                    DumpDataFile(cut / "history");
                }
                ADD_FAILURE() << "a store cut at " << length << " bytes was read";
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find((cut / "history").string()), std::string::npos)
                    << length << ": " << error.what();
            }
        }
    }
    // The uncut store still gives its two rows, so the refusals above come from the cutting.
    EXPECT_EQ(DumpDataFile(from / "history")["rows"].size(), 2u);
}

TEST(DataCommand, DumpShowsTheStoreThePeerWrote) {
    if (!test::PeerAvailable()) GTEST_SKIP() << "mono is not installed";
    const Json dump = DumpDataFile(test::PeerWrittenFiles() / "history");
    EXPECT_EQ(dump["metadata"]["version"], "d41d8cd9");
    ASSERT_EQ(dump["rows"].size(), 2u);
    EXPECT_EQ(dump["rows"][1]["key"], "PEAR");
    EXPECT_EQ(dump["rows"][1]["uses"], 6);
    EXPECT_EQ(dump["rows"][0]["score"], 0.5);
    const Json accents = DumpDataFile(test::PeerWrittenFiles() / "accentdata");
    // In .NET type names a plus sign joins a nested class to the class around it.
    EXPECT_NE(accents.dump().find("MERAK.LQ.AccentData+AccentRecord"), std::string::npos);
    EXPECT_THROW(DumpDataFile(test::PeerWrittenFiles() / "missing"), std::runtime_error);
}

} // namespace
} // namespace tavimo::cli
