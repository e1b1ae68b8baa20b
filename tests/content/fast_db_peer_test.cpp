/*
 * Checks that this code and a peer program run by mono can read each other's files. One test reads
 * what the peer wrote; the other writes the same set of files and has the peer check them. Both
 * use one set of sample values, and these have to agree with the values in the peer's source, so a
 * change on one side needs the same change on the other. Without mono the tests are skipped.
 */
#include <gtest/gtest.h>

#include "content/fast_db.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "peer_program.h"
#include "support/test_folders.h"

namespace MERAK::LQ::Content {
namespace {

namespace nrbf = tavimo::nrbf;

// The sample values of peer/nrbf_peer.cs.
FastDBMetaData SampleMeta() {
    // The offsets follow from two rows of each column: two heap slots of 8 bytes lead from 1000 to
    // 1016, two ints of 4 to 1024 and two floats of 4 to 1032.
    return {{{"key", FastDBDataType::HEAP},
             {"uses", FastDBDataType::INT},
             {"score", FastDBDataType::FLOAT},
             {"stamp", FastDBDataType::LONG}},
            {1000, 1016, 1024, 1032},
            2,
            true,
            "d41d8cd9"};
}
const char* const kKeys[] = {"APPLE", "PEAR"};

nrbf::Value ReadGraphFile(const std::filesystem::path& path) {
    const std::string bytes = tavimo::test::ReadFile(path);
    return nrbf::ReadGraph(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

class FastDBPeer : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the bodies can count on the peer
    // being there.
    void SetUp() override {
        if (!tavimo::test::PeerAvailable()) GTEST_SKIP() << "mono is not installed";
    }
};

TEST_F(FastDBPeer, ReadsTheMetadataHeapValuesAndStoreThePeerWrote) {
    const auto& folder = tavimo::test::PeerWrittenFiles();
    const FastDBMetaData meta = MetaDataFromGraph(ReadGraphFile(folder / "metadata"));
    const FastDBMetaData want = SampleMeta();
    EXPECT_EQ(meta.columns, want.columns);
    EXPECT_EQ(meta.offsets, want.offsets);
    EXPECT_EQ(meta.count, want.count);
    EXPECT_EQ(meta.initialized, want.initialized);
    EXPECT_EQ(meta.version, want.version);
    EXPECT_EQ(HeapText(ReadGraphFile(folder / "heap_text")), "héllo wörld");
    EXPECT_EQ(HeapTexts(ReadGraphFile(folder / "heap_array")), (std::vector<std::string>{"a", "", "ccc"}));
    EXPECT_EQ(HeapTexts(ReadGraphFile(folder / "heap_list")), (std::vector<std::string>{"HELLO", "WORLD"}));

    // The store is opened on a copy, so that nothing FastDB does to the file reaches the folder
    // the peer wrote.
    tavimo::test::TempFolder copy;
    std::filesystem::copy_file(folder / "history", copy / "history");
    FastDB db(copy / "history", {}, 0, "");
    // The columns, count and version passed above are empty, so all that is read below must come
    // from the file. A file that was not accepted would be replaced by a new store in state
    // INITIALIZE, and the test stops here in that case.
    ASSERT_EQ(db.state(), FastDB::State::STREAM);
    EXPECT_EQ(db.Version(), "d41d8cd9");
    for (int64_t row = 0; row < 2; ++row) {
        EXPECT_EQ(db.GetString("key", row), kKeys[row]);
        EXPECT_EQ(db.GetInt("uses", row), row + 5);
        EXPECT_EQ(db.GetFloat("score", row), row + 0.5f);
        // For row 1 this is 1 << 40, which does not fit in 32 bits, so a stamp cut to an int would
        // show.
        EXPECT_EQ(db.GetLong("stamp", row), row << 40);
    }
}

TEST_F(FastDBPeer, PeerReadsTheMetadataHeapValuesAndStoreWeWrite) {
    tavimo::test::TempFolder folder;
    tavimo::test::WriteFile(folder / "metadata", nrbf::WriteGraph(MetaDataToGraph(SampleMeta())));
    tavimo::test::WriteFile(folder / "heap_text", nrbf::WriteGraph(std::string("héllo wörld")));
    nrbf::Value array = HeapStringArray({"a", "", "ccc"});
    // Puts a null between the two texts, so the peer has to read a null element and not only
    // strings.
    std::get<nrbf::ArrayPtr>(array)->elements()[1] = nrbf::Null{};
    tavimo::test::WriteFile(folder / "heap_array", nrbf::WriteGraph(array));
    tavimo::test::WriteFile(folder / "heap_list", nrbf::WriteGraph(HeapStringList({"HELLO", "WORLD"})));
    {
        // The block ends the store's life before PeerCheck runs, so the peer opens a finished file
        // that no one here still holds.
        FastDB db(folder / "history", SampleMeta().columns, 2, "d41d8cd9");
        for (int64_t row = 0; row < 2; ++row) {
            db.Set("key", row, kKeys[row]);
            db.Set("uses", row, static_cast<int32_t>(row + 5));
            db.Set("score", row, row + 0.5f);
            db.Set("stamp", row, row << 40);
        }
        db.FinishInitialization();
    }
    auto results = tavimo::test::PeerCheck(folder.path());
    for (const char* name : {"metadata", "heap_text", "heap_array", "heap_list", "history"}) {
        EXPECT_EQ(results[name], "OK") << name;
    }
}

} // namespace
} // namespace MERAK::LQ::Content
