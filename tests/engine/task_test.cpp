/*
 * Checks tasks, which are coroutines resumed by a FrameLoop. Starting a task runs it at once up to
 * its first wait, and later frames continue it when the awaited frame or engine time has come. The
 * tests move a manual clock and count steps to see exactly when a task runs, and watch a local's
 * destructor to see when it is torn down. They also cover cancelling, exceptions, the end of a
 * loop, and CallbackHost, a component that forwards frame events to plain functions and owns
 * tasks.
 */
#include "engine/task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/callback_host.h"
#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/log.h"

namespace tavimo::engine {
namespace {

using ::testing::ElementsAre;
using Journal = std::vector<std::string>;

struct TaskTest : ::testing::Test {
    Journal journal; // first: components write into it until the tree is gone
    ObjectTree tree;
    ManualClock clock;
    FrameLoop loop{tree, clock};

    // Runs one frame at the given engine time.
    void FrameAt(double seconds) {
        // The clock moves first, so the waits checked in this frame see the new time.
        clock.Set(seconds);
        loop.RunFrame();
    }
};

// Notes its steps with the frame they ran in.
Task Steps(Journal& journal, FrameLoop& loop) {
    // The coroutine keeps its parameters as references, so the journal and the loop must outlive
    // the task.
    journal.push_back("begin@" + std::to_string(loop.Frame()));
    co_await NextFrame();
    journal.push_back("next@" + std::to_string(loop.Frame()));
    // Counted from the moment the task gets here: reached at 0.1, it is due at 0.6, so the frame
    // at 0.5 passes it by.
    co_await Seconds(0.5);
    journal.push_back("half@" + std::to_string(loop.Frame()));
    co_await Seconds(0);
    journal.push_back("zero@" + std::to_string(loop.Frame()));
}

TEST_F(TaskTest, ResumesOnLaterFramesByFrameAndEngineTime) {
    FrameAt(0.0);
    TaskHandle handle = loop.Tasks().Start(Steps(journal, loop));
    EXPECT_THAT(journal, ElementsAre("begin@1")); // runs at once up to its first wait
    FrameAt(0.1);                                 // frame 2: next frame
    FrameAt(0.5);                                 // 0.4 s later: too early
    FrameAt(0.6);                                 // frame 4: half a second passed
    EXPECT_FALSE(handle.Done());
    FrameAt(0.6); // frame 5: a zero wait still waits for a later frame
    EXPECT_THAT(journal, ElementsAre("begin@1", "next@2", "half@4", "zero@5"));
    EXPECT_TRUE(handle.Done());
    // A finished task is no longer counted, although the handle still exists.
    EXPECT_EQ(loop.Tasks().Count(), 0u);
}

// Counts frames in a destructor-observed local so cancellation shows that locals were destroyed.
struct Flag {
    // Points to the test's own variable, which must still exist when the task is torn down.
    bool* destroyed;
    ~Flag() { *destroyed = true; }
};

Task Forever(int& steps, bool& destroyed) {
    // Lives in the coroutine's frame. The loop below never ends, so only destroying the frame can
    // run its destructor.
    Flag flag{&destroyed};
    for (;;) {
        ++steps;
        co_await NextFrame();
    }
}

// The handle comes by reference because it is assigned only after Start returns. Start already
// runs the body up to the first wait, so the handle may be used only after that wait.
Task CancelsItself(TaskHandle& self, int& steps) {
    co_await NextFrame();
    ++steps;
    // A coroutine cannot be destroyed while its code is running, so it goes on to the next wait
    // and is not resumed from there.
    self.Cancel();
    co_await NextFrame();
    ++steps;
}

TEST_F(TaskTest, CancelEndsATaskAndDestroysItsLocals) {
    int steps = 0;
    bool destroyed = false;
    TaskHandle handle = loop.Tasks().Start(Forever(steps, destroyed));
    FrameAt(0.0);
    FrameAt(0.0);
    // One step at the start and one in each of the two frames; the clock stands still, so
    // NextFrame does not depend on time.
    EXPECT_EQ(steps, 3);
    handle.Cancel();
    // The locals are gone as soon as Cancel returns, without waiting for another frame.
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(handle.Done());
    handle.Cancel(); // harmless twice
    FrameAt(0.0);
    EXPECT_EQ(steps, 3);

    int self_steps = 0;
    TaskHandle self;
    self = loop.Tasks().Start(CancelsItself(self, self_steps));
    FrameAt(0.0);
    // The first frame made the task cancel itself; this one shows that it is not resumed.
    FrameAt(0.0);
    EXPECT_EQ(self_steps, 1);
    EXPECT_TRUE(self.Done());
}

Task Throws(int& steps) {
    ++steps;
    co_await NextFrame();
    throw std::runtime_error("task broke");
}

TEST_F(TaskTest, AnExceptionIsLoggedAndEndsTheTask) {
    std::vector<std::string> lines;
    int receiver = AddLogReceiver([&](LogType type, const std::string& line) {
        if (type == LogType::Exception) lines.push_back(line);
    });
    int steps = 0;
    TaskHandle handle = loop.Tasks().Start(Throws(steps));
    FrameAt(0.0);
    // The receiver refers to the local list, so it is removed before that goes out of scope.
    RemoveLogReceiver(receiver);
    EXPECT_TRUE(handle.Done());
    EXPECT_THAT(lines, ElementsAre("Task failed: task broke"));
}

TEST_F(TaskTest, EndingALoopEndsItsTasksAndAnUnstartedTaskLeaksNothing) {
    int steps = 0;
    bool destroyed = false;
    {
        ObjectTree other_tree;
        auto first = std::make_unique<FrameLoop>(other_tree, clock);
        // Made later, so this loop is the active one and must stay so when the first ends.
        FrameLoop second(other_tree, clock);
        first->Tasks().Start(Forever(steps, destroyed));
        first.reset(); // loops may end out of order: the active one stays right
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(FrameLoop::Active(), &second);
    }
    // With both inner loops gone, the fixture's loop is the active one again.
    EXPECT_EQ(FrameLoop::Active(), &loop);
    bool unstarted_destroyed = false;
    { Task never = Forever(steps, unstarted_destroyed); }
    // Only the first task's start counted: the one never started did not enter its body.
    EXPECT_EQ(steps, 1);
}

Task NoteEachFrame(Journal& journal) {
    for (;;) {
        journal.push_back("task");
        co_await NextFrame();
    }
}

// A component that notes its own frame steps beside the host's.
class Plain : public Component {
public:
    explicit Plain(Journal& journal) : journal_(journal) {}

protected:
    // Gives the host's forwarded calls something to be ordered against.
    void OnFrame() override { journal_.push_back("component"); }
    void OnAfterFrame() override { journal_.push_back("component after"); }

private:
    Journal& journal_;
};

TEST_F(TaskTest, CallbackHostForwardsAfterOtherComponentsAndOwnsItsTasks) {
    auto& hidden = tree.CreateObject("SceneManagerHelperEvents");
    tree.KeepAcrossScenes(hidden);
    auto host = hidden.AddComponent<CallbackHost>();
    // Added after the host, yet its steps come first in the journal, so the order does not follow
    // from creation.
    tree.CreateObject("screen").AddComponent<Plain>(journal);
    // Registered first, so the next callback runs only if the exception is held back from it.
    host->AddFrame([&] { throw std::runtime_error("first fails"); });
    host->AddFrame([&] { journal.push_back("every frame"); });
    host->AddAfterFrame([&] { journal.push_back("after frame"); });
    host->AddPause([&] { journal.push_back("pause"); });
    host->AddQuit([&] { journal.push_back("quit"); });
    TaskHandle task = host->StartTask(NoteEachFrame(journal));
    FrameAt(0.0);
    // The first "task" comes from StartTask itself. The last comes from the frame, which resumes
    // tasks after the after-frame calls.
    EXPECT_THAT(journal,
                ElementsAre("task", "component", "every frame", "component after", "after frame", "task"));

    journal.clear();
    loop.Pause();
    // The host ends with its object and takes its task along. The frame and quit callbacks stay
    // silent from here on, so only the pause, sent before, is in the journal beside the other
    // component's steps.
    hidden.Destroy();
    FrameAt(0.0);
    EXPECT_TRUE(task.Done());
    loop.RequestQuit();
    EXPECT_THAT(journal, ElementsAre("pause", "component", "component after"));
}

} // namespace
} // namespace tavimo::engine
