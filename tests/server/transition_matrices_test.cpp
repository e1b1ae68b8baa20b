/*
 * Checks that TransitionMatrices turns a file of transition weights into the mean number of frames
 * each matrix lasts, and that it refuses damaged files. Matrices holds a valid file field by
 * field; a test changes one, calls Bytes() and parses the result. The weights may be raw counts or
 * chances, so each row has to be normalised by its own sum before its staying chance is used. The
 * last test loads the installed model and is skipped where there is none.
 */
#include "server/transition_matrices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavimo::server {
namespace {

// A file in parts, so each fault case changes one of them before the bytes are written.
struct Matrices {
    std::string header = "s3\nversion 1.0\nchksum0 yes\nendhdr\n";
    std::uint32_t mark = 0x11223344u;
    std::int32_t count = 2, from = 3, to = 4;
    // 2 matrices x 3 rows x 4 columns = 24. Nothing recomputes it, so changing a dimension alone
    // makes the file inconsistent.
    std::int32_t values = 24;
    std::vector<float> weights = {
        // Counts: each state stays three times as often as it moves on, so it holds for 4 frames.
        300, 100, 0, 0, /**/ 0, 300, 100, 0, /**/ 0, 0, 300, 100,
        // Chances, with a skip: 1 / (1 - 0.5), then 1 / (1 - 0.8) twice.
        0.5f, 0.4f, 0.1f, 0, /**/ 0, 0.8f, 0.2f, 0, /**/ 0, 0, 0.8f, 0.2f};
    std::string trailer = std::string(4, '\x7f'); // the checksum

    std::string Bytes() const {
        std::string out = header;
        // Writes the value's bytes in the host's order. The parameter is auto, so the argument's
        // own type decides how many bytes go out.
        auto put = [&out](auto value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
        put(mark);
        // The order is part of the format: the three dimensions come first, then their product,
        // then the weights.
        for (const std::int32_t field : {count, from, to, values})
            put(field);
        for (const float weight : weights)
            put(weight);
        return out + trailer;
    }
};

TEST(TransitionMatricesTest, GivesEachMatrixItsMeanLength) {
    const TransitionMatrices matrices = TransitionMatrices::Parse(Matrices().Bytes());
    ASSERT_EQ(matrices.Count(), 2);
    EXPECT_DOUBLE_EQ(matrices.ExpectedFrames(0), 12.0);
    // 0.8 has no exact float form, so the sum only comes near 12. The first matrix uses 300 / 400
    // = 0.75, which is exact, and can be compared more strictly.
    EXPECT_NEAR(matrices.ExpectedFrames(1), 2.0 + 5.0 + 5.0, 1e-5);
    EXPECT_THROW(matrices.ExpectedFrames(2), std::out_of_range);
    Matrices without_checksum;
    without_checksum.trailer.clear();
    EXPECT_EQ(TransitionMatrices::Parse(without_checksum.Bytes()).Count(), 2);
}

TEST(TransitionMatricesTest, RefusesEveryCutAndEveryInconsistency) {
    const std::string whole = Matrices().Bytes();
    // Cut anywhere before the values end; the checksum alone may go.
    for (std::size_t size = 0; size + 4 < whole.size(); ++size)
        EXPECT_THROW(TransitionMatrices::Parse(whole.substr(0, size)), std::runtime_error) << "cut at " << size;

    struct Fault {
        const char* name;
        std::function<void(Matrices&)> change;
    };
    const Fault faults[] = {
        {"another header", [](Matrices& m) { m.header = "s4" + m.header.substr(2); }},
        {"no end of header", [](Matrices& m) { m.header = "s3\n" + std::string(5000, ' ') + "endhdr\n"; }},
        {"other byte order", [](Matrices& m) { m.mark = 0x44332211u; }},
        {"no matrices", [](Matrices& m) { m.count = 0; }},
        {"negative count", [](Matrices& m) { m.count = -2; }},
        {"square matrices", [](Matrices& m) { m.to = 3; }},
        {"a hundred states", [](Matrices& m) { m.from = 100, m.to = 101; }},
        {"value count off", [](Matrices& m) { m.values = 23; }},
        {"value count of a huge file",
         [](Matrices& m) {
             // 2147483647 / 12 gives 178956970 matrices and 2147483640 values. The product still
             // fits 32 bits and agrees with the dimensions, so only the bytes really present can
             // expose it. In bytes the size would be four times that, more than 32 bits hold.
             m.count = std::numeric_limits<std::int32_t>::max() / 12;
             m.values = m.count * 12;
         }},
        {"bytes after the checksum", [](Matrices& m) { m.trailer += "x"; }},
        {"state never left", [](Matrices& m) { m.weights[1] = 0; }},
        {"negative weight", [](Matrices& m) { m.weights[6] = -1; }},
        {"not a number", [](Matrices& m) { m.weights[0] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite weight", [](Matrices& m) { m.weights[0] = std::numeric_limits<float>::infinity(); }},
        {"transition leading back", [](Matrices& m) { m.weights[4] = 1; }},
    };
    // Each fault changes a fresh valid file, so no earlier change can cause the refusal.
    for (const Fault& fault : faults) {
        Matrices matrices;
        fault.change(matrices);
        EXPECT_THROW(TransitionMatrices::Parse(matrices.Bytes()), std::runtime_error) << fault.name;
    }
}

TEST(TransitionMatricesTest, LoadsTheInstalledModel) {
    const std::filesystem::path file =
        std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "transition_matrices";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no acoustic model at " << file;
    const TransitionMatrices matrices = TransitionMatrices::Load(file);
    ASSERT_EQ(matrices.Count(), 42);
    // Three states of at least a frame each, and no phone a second long.
    for (int matrix = 0; matrix < matrices.Count(); ++matrix) {
        EXPECT_GE(matrices.ExpectedFrames(matrix), 3.0) << matrix;
        EXPECT_LT(matrices.ExpectedFrames(matrix), 100.0) << matrix;
    }
    // A missing file must throw as a damaged one does, not give an empty set of matrices.
    EXPECT_THROW(TransitionMatrices::Load(file.parent_path() / "no-such-file"), std::runtime_error);
}

} // namespace
} // namespace tavimo::server
