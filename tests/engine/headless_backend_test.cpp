#include "engine/backends/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <csignal>

#include "engine/clock.h"
#include "engine/frame_loop.h"

namespace tavimo::engine {
namespace {

// Asks the loop to quit on its tenth frame step and counts quit calls.
class QuitAfterTen : public Component {
public:
    int frames = 0;
    int quits = 0;

protected:
    void OnFrame() override {
        if (++frames == 10) FrameLoop::Active()->RequestQuit();
    }
    void OnQuit() override { ++quits; }
};

TEST(HeadlessBackend, UnpacedRunEndsWithOneQuitAndATerminationSignalQuits) {
    ObjectTree tree;
    ManualClock clock;
    HeadlessBackend backend;
    backend.SetPaced(false);
    {
        FrameLoop loop(tree, clock, &backend);
        auto counter = tree.CreateObject("counter").AddComponent<QuitAfterTen>();
        loop.Run();
        EXPECT_EQ(counter->frames, 10);
        EXPECT_EQ(counter->quits, 1);
        EXPECT_EQ(loop.Frame(), 10);
    }
    HeadlessBackend::QuitOnTerminationSignals();
    std::raise(SIGTERM);
    FrameLoop loop(tree, clock, &backend);
    loop.Run(); // the signal's quit request ends the first frame
    EXPECT_EQ(loop.Frame(), 1);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

} // namespace
} // namespace tavimo::engine
