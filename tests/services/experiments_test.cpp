/*
 * Drives the experiment code from text to applied sheet cells, first through the hash, parser and
 * merge on their own, then through whole refreshes. A refresh picks one variant per experiment,
 * merges the base data with the matching patches and writes the result into the Globals sheets,
 * where the tests read it back. The base fixture lays out shipped files in a temporary folder, and
 * the derived ones add a loopback store that serves downloads. Globals, Resources and
 * PreferenceStore are shared by the whole process, so the fixture sets its starting values before
 * each test.
 */
#include "services/experiments/ab_testing.h"

#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "engine/preference_store.h"
#include "engine/resources.h"
#include "model/globals.h"
#include "services/deep_links.h"
#include "services/experiments/experiment_helper.h"
#include "services/experiments/static_data_helper.h"
#include "services/experiments/tsv_parser.h"
#include "services/loopback_server.h"
#include "services/service_fixture.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Plonket::ExperimentHelper;
using tavimo::test::LoopbackServer;
using tavimo::test::WriteFile;

// The rows are uneven on purpose: colour ends in a carriage return and has a date, while speed
// leaves the date out. Slow weighs 0, so speed can only give fast unless a variant is forced,
// whereas colour is split evenly between red and blue.
constexpr const char* kTwoExperiments =
    "[experiments]\nid\tcanUpdate\tdeployedDate\ncolour\tTrue\t2026-01-01\r\nspeed\tTrue\n\n"
    "[variants]\nid\tid@[experiments]\tweight\tvalue\nred\tcolour\t50\tr\nblue\tcolour\t50\tb\n"
    "slow\tspeed\t0\ts\nfast\tspeed\t10\tf\n";

class ExperimentsTest : public tavimo::test::ServiceTest {
protected:
    // Every shipped source gives search_phrases its own number: blue 30, red 31, fast 40. A test
    // can therefore tell from this one cell which patch was applied last. The values in Globals
    // are reset here because an earlier test in the same process may have changed them.
    ExperimentsTest() {
        WriteFile(assets / "PlonketSettings.json",
                  R"({"CustomerID":"cust","AppID":"desk","PathForLocalFiles":"Plonket"})");
        WriteFile(assets / "Plonket" / "deployed.tsv", kTwoExperiments);
        WriteFile(assets / "Plonket" / "base_static_data.tsv", "[configs]\nid\tvalue\nsearch_phrases\t20\n");
        WriteFile(assets / "Plonket" / "colour_blue_patch.tsv",
                  "[configs]\nsearch_phrases\tvalue\t30\nnew_row\tvalue\tadded\n");
        WriteFile(assets / "Plonket" / "colour_red_patch.tsv", "[configs]\nsearch_phrases\tvalue\t31\n");
        WriteFile(assets / "Plonket" / "speed_fast_patch.tsv",
                  "[configs]\nsearch_phrases\tvalue\t40\nspeed\tvalue\tfast\n");
        WriteFile(assets / "Plonket" / "english_language_patch.tsv", "[strings]\nhello\ten\tHello!\n");
        tavimo::engine::Resources::Instance().SetRoot(assets.path());
        auto& globals = Globals::Instance();
        globals.Set("env.plonket_url", "");
        globals.Set("env.plonketDefFile", "");
        globals.Set(DeepLinkData::Persist::AB_TESTS, "");
        globals.Set(ABTesting::KEY, "ab");
        // This stands for the sheet as it was before any experiment touched it. The last step of
        // the restore test expects this 20 back once no file mentions the cell.
        globals.Set("sheet.configs.search_phrases.value", "20");
        setenv("LANG", "en_GB.UTF-8", 1);
    }
    std::string Cell(const std::string& key) { return Globals::Instance().Get<std::string>("sheet." + key); }

    tavimo::test::TempFolder assets;
};

// The weights add up to 100, so the hash modulo 100 falls in the first half for "ab" (23 is below
// 50) and in the second for "b" (98). Changing the hash would move users to other variants, which
// is why its exact value is pinned.
TEST_F(ExperimentsTest, TheHashOfTheKeyChoosesByWeight) {
    EXPECT_EQ(ExperimentHelper::Hash("ab"), 3723u);
    Plonket::Model::ABTestVO test;
    test.id = "t";
    test.variants = {{{"first"}, "", 50}, {{"second"}, "", 50}};
    EXPECT_EQ(ExperimentHelper::getABTestSegment(test, "ab")->id, "first"); // r = 3723 mod 100 = 23
    EXPECT_EQ(ExperimentHelper::getABTestSegment(test, "b")->id, "second"); // r = 98
}

// A bad row costs only itself: e2 goes because "maybe" is no boolean, b because it points at the
// unknown e9, and c because "zero" is no number. That leaves e1 with variant a, and e3 with d
// alone.
TEST_F(ExperimentsTest, TheParserBuildsVariantListsAndSkipsContentErrors) {
    auto model = Plonket::TSVParser::parse("[experiments]\nid\tcanUpdate\ne1\tTrue\ne2\tmaybe\ne3\tfalse\n["
                                           "variants]\nid\tid@[experiments]\tweight\tvalue\n"
                                           "a\te1\t1\tx\nb\te9\t1\ty\nc\te3\tzero\tz\nd\te3\t0\tw\n");
    ASSERT_TRUE(model);
    ASSERT_EQ(model->idString.size(), 2u);
    EXPECT_EQ(model->Test("e1").variants.size(), 1u);
    EXPECT_FALSE(model->Test("e3").canUpdate);
    EXPECT_EQ(model->experimentById.at(2), "e3");
    // e3's only usable variant weighs 0: no choice, no crash.
    EXPECT_FALSE(ExperimentHelper::getABTestSegment(model->Test("e3"), "ab"));
    // These two fail as a whole instead of losing a row: the first has no section to put its row
    // in, and the second holds the byte 0xFF, which never occurs in UTF-8.
    EXPECT_FALSE(Plonket::TSVParser::parse("no section here\n"));
    EXPECT_FALSE(Plonket::TSVParser::parse(std::string("[experiments]\nid\xff\n")));
}

TEST_F(ExperimentsTest, PatchesApplyInOrderAndTheLanguagePatchWins) {
    // The stray blanks and capitals must not reach the file names, so the names below come out
    // trimmed and in lower case.
    ExperimentHelper::Segments chosen = {{" Colour", "Blue "}, {"speed", "fast"}};
    std::vector<std::string> names = Plonket::StaticDataHelper::FileNames(chosen, "English");
    EXPECT_EQ(names, (std::vector<std::string>{"base_static_data.tsv", "colour_blue_patch.tsv",
                                               "speed_fast_patch.tsv", "english_language_patch.tsv"}));
    Plonket::StaticDataHelper merged;
    // The base text is a table with a header row, while each patch line names a row, a column and
    // a value. Later merges overwrite earlier ones cell by cell, so search_phrases goes from 20 to
    // 30 to 40, and new_row survives because the later patches do not mention it.
    merged.Merge(names[0], "[configs]\nid\tvalue\nsearch_phrases\t20\n");
    merged.Merge(names[1], "[configs]\nsearch_phrases\tvalue\t30\nnew_row\tvalue\tadded\n");
    merged.Merge(names[2], "[configs]\nsearch_phrases\tvalue\t40\n");
    merged.Merge(names[3], "[strings]\nhello\ten\tHello!\n");
    const auto& items = merged.itemsMap();
    EXPECT_EQ(items.at("configs.search_phrases.value"), "40");
    EXPECT_EQ(items.at("configs.search_phrases.id"), "search_phrases");
    EXPECT_EQ(items.at("configs.new_row.value"), "added");
    EXPECT_EQ(items.at("strings.hello.en"), "Hello!");
}

TEST_F(ExperimentsTest, ShippedDataAppliesOfflineAndARefreshRestoresWhatItNoLongerPatches) {
    // Decoded, this reads "colour : blue". Forcing blue makes the outcome independent of the hash,
    // and speed adds fast by its weights.
    Globals::Instance().Set(DeepLinkData::Persist::AB_TESTS, "colour%20%3A%20blue");
    ABTesting::Refresh();
    EXPECT_EQ(Cell("configs.search_phrases.value"), "40"); // blue, then fast
    EXPECT_EQ(Cell("configs.new_row.value"), "added");
    EXPECT_EQ(tavimo::engine::PreferenceStore::Instance().GetString("abtests"), "-colour.blue-speed.fast");

    // Speed is gone from the experiments, so its patch no longer applies: search_phrases falls
    // back from 40 to blue's 30, and the configs.speed.value cell that only that patch had created
    // must disappear instead of staying behind.
    WriteFile(assets / "Plonket" / "deployed.tsv",
              "[experiments]\nid\tcanUpdate\ncolour\tTrue\n[variants]\nid\tid@[experiments]\tweight\tvalue\n"
              "blue\tcolour\t1\tb\n");
    ABTesting::Refresh();
    EXPECT_EQ(Cell("configs.search_phrases.value"), "30");
    auto live = Globals::Instance().List(); // the cell did not exist before the experiments
    EXPECT_EQ(std::find(live.begin(), live.end(), "sheet.configs.speed.value"), live.end());

    // With no experiments and an empty base table, nothing supplies search_phrases any more. The
    // 20 must come from the value saved before the first refresh.
    WriteFile(assets / "Plonket" / "deployed.tsv", "[experiments]\nid\tcanUpdate\n");
    WriteFile(assets / "Plonket" / "base_static_data.tsv", "[configs]\nid\tvalue\n");
    ABTesting::Refresh();
    EXPECT_EQ(Cell("configs.search_phrases.value"), "20");
}

TEST_F(ExperimentsTest, AForcedVariantWinsAndAFixedExperimentKeepsItsSegment) {
    Globals::Instance().Set(DeepLinkData::Persist::AB_TESTS, "colour%20%3A%20red");
    ABTesting::Refresh();
    EXPECT_EQ(ExperimentHelper::ActiveABTests()[0], (std::pair<std::string, std::string>{"colour", "red"}));

    // Both variants are still on offer, but canUpdate is now False, so the segment chosen by the
    // first refresh has to be kept. The link's list is emptied as well, so that it does not ask
    // for red again.
    WriteFile(assets / "Plonket" / "deployed.tsv",
              "[experiments]\nid\tcanUpdate\ncolour\tFalse\n[variants]\nid\tid@[experiments]\tweight\tvalue\n"
              "red\tcolour\t50\tr\nblue\tcolour\t50\tb\n");
    Globals::Instance().Set(DeepLinkData::Persist::AB_TESTS, "");
    ABTesting::Refresh(); // the hash would say blue; the remembered red stays
    EXPECT_EQ(ExperimentHelper::ActiveABTests()[0].second, "red");
}

TEST_F(ExperimentsTest, ForcedIdsWithSeparatorsReadBackWhole) {
    // The stored form is "-experiment.variant" for each pair, so dashes and dots inside an id
    // would split it in the wrong place unless escaped. The percent sign needs escaping too: an id
    // that is literally "%2D" would otherwise read back as "-".
    const ExperimentHelper::Segments ids = {
        {"colour", "red"},   {"ab-test", "v.2"},   {"v1.2-beta", "x-y.z"}, {"100%", "%2D"},
        {"-lead", "trail."}, {"a%2Eb", "50% off"}, {"é-ü", "日本.語"},
    };
    // The preferences outlive a single test, and the comparison below is for the exact list, so a
    // pair left over from elsewhere would break it.
    ExperimentHelper::clearForcedSegments();
    for (const auto& [experiment, variant] : ids)
        ExperimentHelper::forceABTestSegment(experiment, variant);
    auto& preferences = tavimo::engine::PreferenceStore::Instance();
    EXPECT_EQ(ExperimentHelper::FromSegmentText(preferences.GetString(ExperimentHelper::FORCED_ABTESTS)),
              ids);

    // Lists stored before ids were escaped, with a lone "%" or a dot in the variant, read as they did.
    EXPECT_EQ(
        ExperimentHelper::FromSegmentText("-colour.blue-speed.v.2-pct.100%-odd.%4"),
        (ExperimentHelper::Segments{{"colour", "blue"}, {"speed", "v.2"}, {"pct", "100%"}, {"odd", "%4"}}));
    ExperimentHelper::clearForcedSegments();
}

class ExperimentDownloadTest : public ExperimentsTest {
protected:
    // The paths are built from the CustomerID and AppID in the settings file. Base 21 and blue 50
    // differ from every shipped number, so a cell shows whether the store or the shipped files
    // supplied it. No language patch is served, which leaves one download that fails in each
    // refresh.
    void Serve(LoopbackServer& store) {
        store.On("/cust/desk/remote.tsv",
                 LoopbackServer::Reply{
                     200,
                     "[experiments]\nid\tcanUpdate\ncolour\tTrue\n[variants]\nid\tid@[experiments]\t"
                     "weight\tvalue\nblue\tcolour\t1\tb\n",
                     "text/tab-separated-values"});
        store.On("/cust/desk/base_static_data.tsv",
                 LoopbackServer::Reply{200, "[configs]\nid\tvalue\nsearch_phrases\t21\n"});
        store.On("/cust/desk/colour_blue_patch.tsv",
                 LoopbackServer::Reply{200, "[configs]\nsearch_phrases\tvalue\t50\n"});
        Globals::Instance().Set("env.plonket_url", store.Url("/"));
        Globals::Instance().Set("env.plonketDefFile", "remote");
    }
    // A refresh as an app link starts it, run until its downloads are in.
    void RefreshFromLink() {
        ABTesting::Refresh();
        // A failed ASSERT here leaves only this helper, and the calling test carries on with its
        // own checks.
        ASSERT_TRUE(RunUntil([] { return !ABTesting::Refreshing(); }));
    }
};

TEST_F(ExperimentDownloadTest, DownloadsApplyAndAreCachedForTheNextOfflineStart) {
    {
        LoopbackServer store;
        Serve(store);
        RefreshFromLink();
        EXPECT_EQ(Cell("configs.search_phrases.value"), "50");
        EXPECT_TRUE(std::filesystem::exists(folder / "plonket" / "remote.tsv"));
        EXPECT_TRUE(std::filesystem::exists(folder / "plonket" / "colour_blue_patch.tsv"));
        EXPECT_FALSE(store.Requests("/cust/desk/english_language_patch.tsv").empty());
    }
    // The inner scope has destroyed the server, so this refresh can get its 50 only from the files
    // cached by the first one; the shipped patches would give 40.
    RefreshFromLink(); // the store is gone
    EXPECT_EQ(Cell("configs.search_phrases.value"), "50");
}

// A missing patch is an error in the log, except the placeholder variance experiment's, which has none.
TEST_F(ExperimentDownloadTest, OnlyTheVarianceExperimentsMissingPatchGoesUnreported) {
    LoopbackServer store;
    Serve(store);
    store.On("/cust/desk/remote.tsv",
             LoopbackServer::Reply{200,
                                   "[experiments]\nid\tcanUpdate\nmock\tTrue\n[variants]\nid\tid@["
                                   "experiments]\tweight\tvalue\nvariance_12\tmock\t1\tv\n",
                                   "text/tab-separated-values"});
    RefreshFromLink();
    // Without proof that the patch was requested, the missing log line below would also pass if
    // nobody had ever tried to load it. The language patch, equally absent, shows that such
    // failures are still logged.
    ASSERT_FALSE(store.Requests("/cust/desk/mock_variance_12_patch.tsv").empty()) << AllLog();
    EXPECT_TRUE(LogLinesWith("We are unable to load the patch file: " +
                             store.Url("/cust/desk/mock_variance_12_patch.tsv"))
                    .empty())
        << AllLog();
    EXPECT_FALSE(LogLinesWith("We are unable to load the patch file: " +
                              store.Url("/cust/desk/english_language_patch.tsv"))
                     .empty())
        << AllLog();
}

// Holds a handler of the store until opened; opens at the latest when it goes, before the store.
class Gate {
public:
    ~Gate() { Open(); }
    void Open() {
        // Setting a promise twice throws, and Open runs again from the destructor after a test has
        // opened the gate itself, so the flag lets only the first call through.
        if (!open_) promise_.set_value();
        open_ = true;
    }
    std::shared_future<void> Opened() const { return opened_; }

private:
    std::promise<void> promise_;
    // It is initialised from promise_ and must stay declared after it. Being shared, the future
    // can be copied into a handler and waited on by several requests.
    std::shared_future<void> opened_ = promise_.get_future().share();
    bool open_ = false;
};

TEST_F(ExperimentDownloadTest, StartUpWaitsForTheStoreAndALinksRefreshDoesNot) {
    LoopbackServer store;
    Serve(store);
    // Init returns only when the downloads are applied, so the 50 is there without running a
    // single frame.
    ABTesting::Init();
    EXPECT_FALSE(ABTesting::Refreshing());
    EXPECT_EQ(Cell("configs.search_phrases.value"), "50");

    // The store now holds back its patch: frames go on, and the sheets keep the last application.
    const std::string patch = "/cust/desk/colour_blue_patch.tsv";
    auto gated = [&store, &patch](const Gate& gate, const std::string& value) {
        store.On(patch, [opened = gate.Opened(), value](const LoopbackServer::Request&) {
            opened.wait();
            return LoopbackServer::Reply{200, "[configs]\nsearch_phrases\tvalue\t" + value + "\n"};
        });
    };
    // Declared after the store, the gate is destroyed first. If an assertion ends the test early,
    // the waiting handler is released before the server shuts down.
    Gate first;
    gated(first, "60");
    ABTesting::Refresh();
    RunFrames(3);
    EXPECT_TRUE(ABTesting::Refreshing());
    EXPECT_EQ(Cell("configs.search_phrases.value"), "50");
    first.Open();
    ASSERT_TRUE(RunUntil([] { return !ABTesting::Refreshing(); }));
    EXPECT_EQ(Cell("configs.search_phrases.value"), "60");

    // A newer refresh replaces one still under way, which then never applies.
    Gate second;
    gated(second, "70");
    ABTesting::Refresh();
    // Init made the first request for the patch and the gated refresh the second, so a third means
    // that the newest refresh is now held at its gate.
    ASSERT_TRUE(RunUntil([&] { return store.Requests(patch).size() >= 3; }));
    Globals::Instance().Set("env.plonket_url", "");
    ABTesting::Refresh(); // the shipped files: nothing to wait for
    EXPECT_FALSE(ABTesting::Refreshing());
    EXPECT_EQ(Cell("configs.search_phrases.value"), "40");
    // The late reply carrying 70 arrives only now, and the frames give it a chance to be applied
    // wrongly. The cell must keep the 40 of the shipped fast patch, which is applied after
    // colour's patch whichever colour was chosen.
    second.Open();
    RunFrames(5);
    EXPECT_EQ(Cell("configs.search_phrases.value"), "40");
}

struct HostileDownload {
    const char* name;
    LoopbackServer::Reply reply;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. It shows the case by name in place of the raw bytes of the object.
void PrintTo(const HostileDownload& c, std::ostream* out) {
    *out << c.name;
}

class HostileDownloadTest : public ExperimentDownloadTest,
                            public ::testing::WithParamInterface<HostileDownload> {};

TEST_P(HostileDownloadTest, AFileThatFailsItsCheckIsNotAppliedAndTheShippedOneIs) {
    LoopbackServer store;
    Serve(store);
    // These replace the good replies set by Serve. The shipped file has two experiments and the
    // served one only colour, so a count of 2 shows which was used.
    store.On("/cust/desk/remote.tsv", GetParam().reply);
    store.On("/cust/desk/colour_blue_patch.tsv", GetParam().reply);
    RefreshFromLink();
    // The shipped experiments chose colour and speed; the shipped patches then applied.
    EXPECT_EQ(ExperimentHelper::ActiveABTests().size(), 2u);
    EXPECT_FALSE(LogLinesWith("Could't load the file: " + store.Url("/cust/desk/remote.tsv")).empty())
        << AllLog();
    EXPECT_FALSE(std::filesystem::exists(folder / "plonket" / "remote.tsv"));
}

// NotText passes its length, 14 characters of header and newline plus 3 bytes, because the string
// would otherwise end at the zero byte. TooLarge starts with a valid section, so its size of just
// over 5 MiB is what sets it apart.
INSTANTIATE_TEST_SUITE_P(
    Replies, HostileDownloadTest,
    ::testing::Values(
        HostileDownload{"NotSections", {200, "garbage before any section\n"}},
        HostileDownload{"NotText", {200, std::string("[experiments]\n\xff\xfe\x00", 17)}},
        HostileDownload{"TooLarge", {200, "[experiments]\n" + std::string(5 * 1024 * 1024, 'a')}},
        HostileDownload{"Missing", {404, "no"}},
        HostileDownload{"Redirected", {302, "", "text/plain", {{"Location", "ftp://127.0.0.1/x.tsv"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExperimentDownloadTest, ASelfSignedStoreIsNotTrustedAndPlainHttpOnlyReachesLoopback) {
    LoopbackServer store(true);
    Serve(store);
    RefreshFromLink();
    EXPECT_EQ(ExperimentHelper::ActiveABTests().size(), 2u); // the shipped experiments
    EXPECT_FALSE(
        LogLinesWith("Could't load the file: " + store.Url("/cust/desk/remote.tsv") + " due to").empty())
        << AllLog();

    // The address is refused before any fetch, yet the refresh must still come to an end, since
    // RefreshFromLink waits for that.
    Globals::Instance().Set("env.plonket_url", "http://files.example.org/");
    RefreshFromLink();
    EXPECT_FALSE(LogLinesWith("(only https addresses are fetched)").empty());
}

} // namespace
} // namespace MERAK::LQ
