#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "content/fast_db_buffered_file.h"
#include "support/test_folders.h"

namespace MERAK::LQ::Content {
namespace {

using tavimo::test::TempFolder;

// A tiny buffer, so that every read and view below crosses or moves it.
constexpr size_t kBuffer = 16;

std::string Bytes(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

TEST(FastDBBufferedFile, ReadsAtAnyOffsetWithoutMovingTheCursor) {
    TempFolder folder;
    const std::string bytes = Bytes(100);
    tavimo::test::WriteFile(folder / "f", bytes);
    FastDBBufferedFile file(folder / "f", kBuffer);
    file.Seek(40);
    for (const uint64_t at : {0, 12, 13, 60, 14, 92}) {
        uint64_t expected;
        std::memcpy(&expected, bytes.data() + at, 8);
        EXPECT_EQ(file.ReadAt<uint64_t>(at), expected) << at;
        EXPECT_EQ(file.Position(), 40u);
    }
    EXPECT_THROW(file.ReadAt<uint64_t>(93), std::runtime_error); // the file ends inside it
    // A view holds at least what was asked for, up to the buffer's size, and whatever follows
    // in the buffer; near the end of the file it holds what is left.
    for (const uint64_t at : {0, 10, 30, 29, 95}) {
        const std::span<const uint8_t> view = file.View(at, 8);
        ASSERT_GE(view.size(), std::min<size_t>(8, bytes.size() - at)) << at;
        EXPECT_EQ(std::string(view.begin(), view.end()), bytes.substr(at, view.size())) << at;
        EXPECT_EQ(file.WindowStart() + (view.data() - file.Window().data()), at);
    }
    EXPECT_LE(file.View(0, 1000).size(), kBuffer);
}

TEST(FastDBBufferedFile, ReadsSeeTheHandlesOwnWritesAndTheFileHasThemAfterFlush) {
    TempFolder folder;
    tavimo::test::WriteFile(folder / "f", Bytes(64));
    FastDBBufferedFile writer(folder / "f", kBuffer);
    writer.Own(0, 40);
    auto value = [](uint64_t at) { return 0x01020304u + static_cast<uint32_t>(at); };
    for (const uint64_t at : {20, 8, 44}) {
        writer.Seek(at);
        const uint32_t written = value(at);
        writer.Write(&written, sizeof written);
        EXPECT_EQ(writer.ReadAt<uint32_t>(at), written) << at;
    }
    // In place only inside the buffer and the owned range; anything else is left to Write.
    writer.ReadAt<uint32_t>(32); // the buffer now holds 32..47
    EXPECT_TRUE(writer.WriteInPlace<uint32_t>(36, value(36)));
    EXPECT_FALSE(writer.WriteInPlace<uint32_t>(12, value(12)));
    EXPECT_FALSE(writer.WriteInPlace<uint32_t>(40, value(40))); // held, but past the owned range
    EXPECT_EQ(writer.ReadAt<uint32_t>(36), value(36));
    writer.Flush();
    FastDBBufferedFile fresh(folder / "f", kBuffer);
    for (const uint64_t at : {20, 8, 44, 36})
        EXPECT_EQ(fresh.ReadAt<uint32_t>(at), value(at)) << at;
    // The refused write left the file as it was, and so did the writes around the bytes between.
    for (const uint64_t at : {40, 28}) {
        uint32_t untouched;
        std::memcpy(&untouched, Bytes(64).data() + at, 4);
        EXPECT_EQ(fresh.ReadAt<uint32_t>(at), untouched) << at;
    }
}

} // namespace
} // namespace MERAK::LQ::Content
