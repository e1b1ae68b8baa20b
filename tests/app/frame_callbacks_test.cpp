/*
 * Turns a real frame loop by hand on a manual clock and compares the order in which callbacks ran
 * with the order expected. Recorder makes callbacks that note their name, and the loop reaches
 * them through the single shared FrameCallbacks hub. Because that hub outlives each test,
 * per-frame callbacks are added through Every, which lets TearDown remove them again.
 */
#include "app/frame_callbacks.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/object_tree.h"

namespace MERAK::Common::Utils {
namespace {

namespace engine = tavimo::engine;
using Callback = FrameCallbacks::Callback;

struct Recorder {
    std::vector<std::string> calls;
    // The tag becomes the listener key, so callbacks within one test need different tags to be
    // told apart on removal.
    Callback Make(const std::string& name, int tag) {
        return Callback(Model::ListenerOwner::Plain(this), Model::ListenerKey(tag), [this, name] { calls.push_back(name); });
    }
};

class FrameCallbacksTest : public ::testing::Test {
protected:
    engine::ManualClock clock;
    engine::FrameLoop loop{engine::ObjectTree::Instance(), clock};
    FrameCallbacks& hub = FrameCallbacks::Instance();
    Recorder recorder;
    std::vector<Callback> added;

    void Every(Callback callback) {
        hub.AddEveryFrame(callback);
        added.push_back(callback);
    }
    void TearDown() override {
        for (auto& callback : added) hub.RemoveEveryFrame(callback);
    }
};

// In frame one "every" queues "once", which still runs in that frame and queues "late". Frame two
// runs only "every", so "late" is dropped rather than postponed.
TEST_F(FrameCallbacksTest, OneShotFromPerFrameRunsSameFrameAndFromOneShotNever) {
    Callback late = recorder.Make("late", 3);
    Callback once = Callback(Model::ListenerOwner::Plain(&recorder), Model::ListenerKey(2), [&] {
        recorder.calls.push_back("once");
        hub.OnNextFrame(late);
    });
    bool first = true;
    Every(Callback(Model::ListenerOwner::Plain(&recorder), Model::ListenerKey(1), [&] {
        recorder.calls.push_back("every");
        if (first) hub.OnNextFrame(once);
        first = false;
    }));
    loop.RunFrame();
    loop.RunFrame();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"every", "once", "every"}));
}

// "a" runs, the second callback throws, and "after-failure" is not reached. The exception must not
// escape RunFrame, or the test itself would fail.
TEST_F(FrameCallbacksTest, FailureStopsTheRestOfTheListForThatFrame) {
    Callback a = recorder.Make("a", 1);
    Every(a);
    Every(Callback(Model::ListenerOwner::Plain(&recorder), Model::ListenerKey(9), [] { throw std::runtime_error("boom"); }));
    Every(recorder.Make("after-failure", 4));
    loop.RunFrame();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a"}));
}

TEST_F(FrameCallbacksTest, PauseAndQuitRunTheirListsAndRemovalTakesOneEntry) {
    Callback paused = recorder.Make("pause", 5);
    Callback quit = recorder.Make("quit", 6);
    hub.AddOnPause(paused);
    hub.AddOnQuit(quit);
    // Added twice and removed once, so one entry remains and "quit" is noted exactly once.
    hub.AddOnQuit(quit);
    hub.RemoveOnQuit(quit);
    loop.RunFrame();
    loop.Pause();
    loop.RequestQuit();
    loop.RunFrame();
    hub.RemoveOnPause(paused);
    hub.RemoveOnQuit(quit);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"pause", "quit"}));
}

}  // namespace
}  // namespace MERAK::Common::Utils
