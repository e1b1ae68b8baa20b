/*
 * Checks the exact text a ProgressBar writes, both to a terminal and elsewhere. Captured supplies
 * an in-memory stream and a clock moved by hand, and RunBatch plays a whole job against them, with
 * a note in the middle, so elapsed and remaining times can be predicted.
 */
#include "engine/progress_bar.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace tavimo::engine {
namespace {

// What a bar wrote into memory, on a clock that moves one second per item.
struct Captured {
    char* data = nullptr;
    std::size_t size = 0;
    // Must be declared after data and size: their initialisers would otherwise overwrite what
    // open_memstream stored through the pointers.
    std::FILE* out = open_memstream(&data, &size);
    double now = 0;

    ~Captured() {
        // Closing comes first because it may still update the buffer pointer that is then freed.
        if (out) std::fclose(out);
        std::free(data);
    }
    std::string Text() {
        // The stream brings data and size up to date only on a flush or close.
        std::fflush(out);
        return std::string(data, size);
    }
    ProgressBar Bar(std::size_t total, bool terminal) {
        // The clock captures this object, so it must stay in place and outlive the bar.
        return ProgressBar("content", total, out, terminal, [this] { return now; });
    }
};

void RunBatch(Captured& captured, ProgressBar& bar, std::size_t total) {
    for (std::size_t done = 0; done < total; ++done) {
        bar.Update(done);
        if (done == 1) bar.Note("content: cannot make Generated/x");
        captured.now += 1.0;
    }
    bar.Update(total);
    bar.Finish();
}

TEST(ProgressBarTest, OffATerminalOneLineAtTheEndAndNoFrames) {
    Captured captured;
    ProgressBar bar = captured.Bar(4, /*terminal=*/false);
    RunBatch(captured, bar, 4);
    EXPECT_EQ(captured.Text(), "content: cannot make Generated/x\ncontent: 4/4 done in 4.0 s\n");
}

TEST(ProgressBarTest, OnATerminalTheBarIsRedrawnInPlace) {
    Captured captured;
    ProgressBar bar = captured.Bar(4, /*terminal=*/true);
    RunBatch(captured, bar, 4);
    const std::string text = captured.Text();
    EXPECT_EQ(text.rfind("\r[>", 0), 0u) << text;
    EXPECT_NE(text.find("0/4   0%  estimating"), std::string::npos) << text;
    // One item took one second, so the three left are estimated at 3 s.
    EXPECT_NE(text.find("1/4  25%  about 3s left"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncontent: cannot make Generated/x\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[==============================] 4/4 100%  done"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST(ProgressBarTest, NothingToDoDrawsNothing) {
    for (bool terminal : {false, true}) {
        Captured captured;
        ProgressBar bar = captured.Bar(0, terminal);
        // With a total of 0 the loop is skipped, but Update(0) and Finish still run and must stay
        // silent.
        RunBatch(captured, bar, 0);
        EXPECT_EQ(captured.Text(), "") << terminal;
    }
}

} // namespace
} // namespace tavimo::engine
