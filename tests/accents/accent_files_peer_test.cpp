/*
 * Checks that accent statistics and voice prints can be exchanged with a peer program that runs on
 * mono. Files written by the peer are copied into the data folder and loaded, and files written
 * here are handed back to PeerCheck. The tests are skipped where the peer is not available.
 */
#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/accent_data.h"
#include "accents/accents.h"
#include "accents/voice_print.h"
#include "accents/voice_print_file.h"
#include "peer_program.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::DateTime;
using Common::Model::DateTimeKind;

// The peer's sample values (peer/nrbf_peer.cs of the object-graph tests).
constexpr std::int64_t kTicks = 637504143670000008LL;
// The count is added to the ticks so that records with different counts also differ in time: 7
// gives kTicks + 7. A count of 0 stands for an empty record.
AccentData::TimeRecord Time(std::int32_t count, DateTimeKind kind) {
    return count == 0 ? AccentData::TimeRecord{}
                      : AccentData::TimeRecord{count, DateTime{kTicks + count, kind}};
}

class AccentFilesPeerTest : public AccentFixture {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so the base SetUp and the test body do not run.
        // TearDown still does, and it does not touch data_, which is null then.
        if (!tavimo::test::PeerAvailable()) GTEST_SKIP() << "mono is not installed";
        AccentFixture::SetUp();
        LoadAccents("silent_h\t0.4\t0.9\thouse|house_no_h\tes,fr\tH\nth_fronting\t0.4\t0.9\tthink|think_th_"
                    "f\t\tTH\n");
    }

    static void CopyIn(const char* name) {
        std::filesystem::copy_file(tavimo::test::PeerWrittenFiles() / name,
                                   AccentData::FileName().parent_path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(AccentFilesPeerTest, AccentStatisticsWrittenByThePeerLoadAndSaveBackUnchanged) {
    CopyIn(AccentData::filename);
    // This has to follow the copy, because the records compared below must come from the peer's
    // file.
    InitCatalogue();
    AccentData::AccentRecord h;
    h.id = "silent_h";
    h.percent = 0.75f;
    h.coverage = 12;
    h.triggered = true;
    h.firstTriggered = Time(7, DateTimeKind::Local);
    h.lastIgnored = Time(9, DateTimeKind::Local);
    h.lastTaught = Time(9, DateTimeKind::Local);
    h.lastFixed = Time(3, DateTimeKind::Utc);
    h.dialects = {"es", "fr"};
    EXPECT_EQ(*AccentData::Get("silent_h"), h);
    // Nothing but the id is set: the peer's record for this accent holds default values.
    AccentData::AccentRecord th;
    th.id = "th_fronting";
    EXPECT_EQ(*AccentData::Get("th_fronting"), th);

    // With the copied file gone, PeerCheck can only judge what Save writes, not the peer's own
    // file.
    std::filesystem::remove(AccentData::FileName());
    ASSERT_TRUE(AccentData::Save());
    EXPECT_EQ(tavimo::test::PeerCheck(data_->path())[AccentData::filename], "OK");
}

TEST_F(AccentFilesPeerTest, VoicePrintsCrossBothWays) {
    CopyIn(VoicePrint::filename);
    VoicePrint::Load();
    std::map<std::string, VoicePrint::PersistedEntry> stored;
    // Collecting the entries by key keeps the checks independent of the order in which they are
    // listed.
    for (const VoicePrint::Entry& entry : VoicePrint::Entries())
        stored[entry.key] = *entry.persisted;
    EXPECT_EQ(stored["æ"], (VoicePrint::PersistedEntry{"æ", 0.5f, 0, 0.0f}));
    EXPECT_EQ(stored["θ"], (VoicePrint::PersistedEntry{"θ", 0.25f, 4, 0.4f}));
    EXPECT_EQ(stored["ŋ"], (VoicePrint::PersistedEntry{"ŋ", 1.0f, 11, 1.0f}));

    tavimo::test::WriteFile(VoicePrint::FileName(),
                            VoicePrintFile::Write({stored["æ"], stored["θ"], stored["ŋ"]}));
    EXPECT_EQ(tavimo::test::PeerCheck(data_->path())[VoicePrint::filename], "OK");
}

} // namespace
} // namespace MERAK::LQ::test
