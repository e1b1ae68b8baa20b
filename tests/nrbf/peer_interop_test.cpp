/*
 * Checks that our reader and writer agree with the peer program in both directions, on three
 * sample graphs. One test reads what the peer wrote and compares it with the samples; the other
 * two write files into a fresh folder, run the peer's check there and expect OK for each name. The
 * file names link the two programs, since results are looked up by them.
 */
#include <gtest/gtest.h>

#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "peer_program.h"
#include "stored_graph_samples.h"
#include "support/test_folders.h"

namespace tavimo::nrbf {
namespace {

using namespace samples;

Value ReadGraphFile(const std::filesystem::path& path) {
    const std::string bytes = test::ReadFile(path);
    return ReadGraph(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

class PeerInterop : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so the tests below don't start
        // an absent peer.
        if (!test::PeerAvailable()) GTEST_SKIP() << "mono is not installed";
    }
};

TEST_F(PeerInterop, ReadsTheStoredGraphsThePeerWrote) {
    const auto& folder = test::PeerWrittenFiles();
    EXPECT_EQ(AccentsFromGraph(ReadGraphFile(folder / "accentdata")), Accents());
    EXPECT_EQ(VoiceFromGraph(ReadGraphFile(folder / "voiceprint")), Voice());
    EXPECT_EQ(CacheFromGraph(ReadGraphFile(folder / "cachelist")), Cache());
}

TEST_F(PeerInterop, PeerReadsTheStoredGraphsWeWrite) {
    test::TempFolder folder;
    test::WriteFile(folder / "accentdata", WriteGraph(AccentsToGraph(Accents())));
    test::WriteFile(folder / "voiceprint", WriteGraph(VoiceToGraph(Voice())));
    test::WriteFile(folder / "cachelist", WriteGraph(CacheToGraph(Cache())));
    // Not const because operator[] inserts an empty string for a name the peer did not report;
    // that differs from OK, so a missing line fails the test.
    auto results = test::PeerCheck(folder.path());
    for (const char* name : {"accentdata", "voiceprint", "cachelist"})
        EXPECT_EQ(results[name], "OK") << name;
}

// Our writer must also reproduce the peer's own shapes (list capacity padding, null runs,
// negative ids of value types), not only the ones our mappings build.
TEST_F(PeerInterop, PeerReadsItsOwnGraphsAfterWeRewriteThem) {
    test::TempFolder folder;
    for (const char* name : {"accentdata", "voiceprint", "cachelist"}) {
        // Goes from bytes to Value and back without the sample mappings, so the writer has to cope
        // with shapes our mappings never build.
        test::WriteFile(folder / name, WriteGraph(ReadGraphFile(test::PeerWrittenFiles() / name)));
    }
    auto results = test::PeerCheck(folder.path());
    for (const char* name : {"accentdata", "voiceprint", "cachelist"})
        EXPECT_EQ(results[name], "OK") << name;
}

} // namespace
} // namespace tavimo::nrbf
