/*
 * Checks that a senone score log is read into a table addressed by frame and senone, that a table
 * made in memory survives a trip through its own log, and that damaged or mismatched logs are
 * refused. The first and last tests put their logs together byte by byte with the helper below, so
 * they pin the layout independently of the class's own writer. The middle test joins the two sides
 * by parsing what that writer produced.
 */
#include "server/senone_scores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavimo::server {
namespace {

// A score log: the header text, the byte order mark, then each frame as written, its senone count
// first.
std::string Log(const std::string& header, std::uint32_t mark,
                const std::vector<std::vector<std::int16_t>>& frames) {
    std::string out = header;
    out.append(reinterpret_cast<const char*>(&mark), sizeof mark);
    for (const auto& frame : frames)
        out.append(reinterpret_cast<const char*>(frame.data()), frame.size() * sizeof(std::int16_t));
    return out;
}

// The 2000-character line makes this header long yet still valid. With the 5000-character header
// refused below, it brackets the reader's cap from both sides.
const std::string kHeader =
    "s3\nversion 0.1\nmdef_file " + std::string(2000, 'm') + "\nn_sen 3\nlogbase 1.000100\nendhdr\n";
constexpr std::uint32_t kMark = 0x11223344u;
// The leading 3 is the count and no score, so At(1, 2) is the fourth value of the second frame.
// 32767 and -1 catch a reader that narrows the scores or drops their sign.
const std::vector<std::vector<std::int16_t>> kFrames = {{3, 0, 120, 32767}, {3, 7, 0, -1}};

TEST(SenoneScoresTest, ReadsEveryScoreOfEveryFrame) {
    const SenoneScores scores = SenoneScores::Parse(Log(kHeader, kMark, kFrames), 3);
    EXPECT_EQ(scores.Frames(), 2);
    EXPECT_EQ(scores.Senones(), 3);
    EXPECT_EQ(scores.At(0, 0), 0);
    EXPECT_EQ(scores.At(0, 2), 32767);
    EXPECT_EQ(scores.At(1, 0), 7);
    EXPECT_EQ(scores.At(1, 2), -1);
    // A log that stops right after the mark is whole: it holds zero frames and is no error.
    EXPECT_EQ(SenoneScores::Parse(Log(kHeader, kMark, {}), 3).Frames(), 0);
}

// Scores made here reach the decoder's search as a log; it must read back as the same scores.
TEST(SenoneScoresTest, ALogReadsBackAsTheScoresItWasMadeOf) {
    const SenoneScores made(3, {0, 120, 32767, 7, 0, -1});
    const SenoneScores read = SenoneScores::Parse(made.Log(), 3);
    ASSERT_EQ(read.Frames(), 2);
    for (int frame = 0; frame < 2; ++frame)
        for (int senone = 0; senone < 3; ++senone)
            EXPECT_EQ(read.At(frame, senone), made.At(frame, senone));
    EXPECT_EQ(SenoneScores::Parse(SenoneScores(3, {}).Log(), 3).Frames(), 0);
    // Two scores cannot fill a frame of three senones.
    EXPECT_THROW(SenoneScores(3, {0, 1}), std::invalid_argument);
}

TEST(SenoneScoresTest, RefusesLogsThatAreNotWhole) {
    const std::string whole = Log(kHeader, kMark, kFrames);
    struct Fault {
        const char* name;
        std::string log;
    };
    // Each entry breaks one thing. 0x44332211 is the usual mark with its bytes reversed, and
    // dropping the last byte of the whole log leaves half a score.
    const Fault faults[] = {
        {"empty", ""},
        {"another header", "s4" + whole.substr(2)},
        {"another model", Log("s3\nn_sen 4\nendhdr\n", kMark, {{4, 0, 0, 0, 0}})},
        {"no senone count", Log("s3\nversion 0.1\nendhdr\n", kMark, kFrames)},
        {"no end of header", "s3\nn_sen 3\n"},
        {"header past its cap",
         Log("s3\nn_sen 3\nx " + std::string(5000, 'x') + "\nendhdr\n", kMark, kFrames)},
        {"no byte order mark", kHeader},
        {"half a byte order mark", kHeader + "\x44\x33"},
        {"another byte order", Log(kHeader, 0x44332211u, kFrames)},
        {"frame with fewer senones", Log(kHeader, kMark, {{3, 0, 0, 0}, {2, 0, 0, 0}})},
        {"frame cut short", whole.substr(0, whole.size() - 1)},
        {"only a frame's count", Log(kHeader, kMark, {{3}})},
    };
    for (const Fault& fault : faults)
        EXPECT_THROW(SenoneScores::Parse(fault.log, 3), std::runtime_error) << fault.name;
}

} // namespace
} // namespace tavimo::server
