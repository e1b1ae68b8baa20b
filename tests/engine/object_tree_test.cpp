/*
 * Drives an ObjectTree through a FrameLoop on a manual clock and compares the exact order of
 * lifecycle calls. Recorder components append "name:call" to the fixture's journal, so one list
 * shows how the calls of several components interleave. Enabling, disabling and destroying are
 * journalled as soon as the tree is changed, while start, frame, late and after come only from
 * RunFrame. The later tests change the tree in the middle of a frame, change scenes, quit, and
 * throw from a component.
 */
#include "engine/object_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/frame_loop.h"

namespace tavimo::engine {
namespace {

using ::testing::ElementsAre;
using Journal = std::vector<std::string>;

// Writes every lifecycle call it gets into a journal, and runs an optional action on its frame step.
class Recorder : public Component {
public:
    // Only a reference to the journal is kept, so the journal must outlive the component.
    Recorder(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    // Runs after "frame" has been noted, so the journal shows the call even when the action throws
    // or destroys the object.
    std::function<void(Recorder&)> on_frame;

protected:
    void OnStart() override { Note("start"); }
    void OnFrame() override {
        Note("frame");
        if (on_frame) on_frame(*this);
    }
    void OnLateFrame() override { Note("late"); }
    void OnAfterFrame() override { Note("after"); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnPause() override { Note("pause"); }
    void OnQuit() override { Note("quit"); }

private:
    void Note(const char* call) { journal_.push_back(name_ + ":" + call); }
    Journal& journal_;
    std::string name_;
};

struct Fixture : ::testing::Test {
    Journal journal; // first: components write into it until the tree is gone
    ObjectTree tree;
    ManualClock clock;
    // Members are destroyed in reverse order, so the loop goes before the clock and the tree it
    // refers to.
    FrameLoop loop{tree, clock};
};

using ObjectTreeTest = Fixture;

TEST_F(ObjectTreeTest, LifecycleRunsInFrameOrder) {
    auto& root = tree.CreateObject("root");
    auto a = root.AddComponent<Recorder>(journal, "a");
    root.AddChild("child").AddComponent<Recorder>(journal, "b");
    loop.RunFrame();
    loop.RunFrame();
    // Each phase runs through all components, parent before child, before the next phase begins.
    // Start comes once, in the first frame; the second frame repeats only frame, late and after.
    EXPECT_THAT(journal, ElementsAre("a:enable", "b:enable", "a:start", "b:start", "a:frame", "b:frame",
                                     "a:late", "b:late", "a:after", "b:after", "a:frame", "b:frame", "a:late",
                                     "b:late", "a:after", "b:after"));
}

TEST_F(ObjectTreeTest, ActivityOfTheHierarchyEnablesAndDisables) {
    auto& root = tree.CreateObject("root");
    auto& child = root.AddChild("child");
    auto b = child.AddComponent<Recorder>(journal, "b");
    root.SetActive(false);
    // The component's own enabled flag was not touched; an inactive ancestor is enough to make
    // this false.
    EXPECT_FALSE(b->IsActiveAndEnabled());
    loop.RunFrame(); // nothing runs below an inactive object
    // The child is already inactive through its root, so this adds no second "disable". Activating
    // the root afterwards adds nothing either, and "enable" comes only once both are active.
    child.SetActive(false);
    root.SetActive(true); // child still inactive itself
    child.SetActive(true);
    b->SetEnabled(false);
    b->SetEnabled(true);
    loop.RunFrame();
    // The three enables come from adding the component, from activating the child and from
    // SetEnabled(true). Start follows only now, because the first frame ran while the object was
    // inactive.
    EXPECT_THAT(journal, ElementsAre("b:enable", "b:disable", "b:enable", "b:disable", "b:enable", "b:start",
                                     "b:frame", "b:late", "b:after"));
    // A component added to an inactive object is enabled later, with its object.
    journal.clear();
    root.SetActive(false);
    child.AddComponent<Recorder>(journal, "c");
    root.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("b:disable", "b:enable", "c:enable"));
}

TEST_F(ObjectTreeTest, DestroyFromInsideAFrameIsSafeAndWeakHoldersSeeIt) {
    auto& root = tree.CreateObject("root");
    auto& child = root.AddChild("child");
    auto a = root.AddComponent<Recorder>(journal, "a");
    auto b = child.AddComponent<Recorder>(journal, "b");
    std::weak_ptr<Component> weak_a = a->Weak();
    std::weak_ptr<Component> weak_b = b->Weak();
    a->on_frame = [](Recorder& self) { self.Object()->Destroy(); };
    // Gives up the test's own handles; while they were held, the weak pointers could not expire.
    a.reset();
    b.reset();
    loop.RunFrame();
    // b was collected for the frame before a destroyed the object: it is skipped, not called.
    EXPECT_THAT(journal, ElementsAre("a:enable", "b:enable", "a:start", "b:start", "a:frame", "a:disable",
                                     "a:destroy", "b:disable", "b:destroy"));
    // The parent's component is disabled and destroyed before the child's, and neither gets a late
    // or after call in that frame.
    EXPECT_FALSE(IsAlive(weak_a));
    EXPECT_TRUE(weak_b.expired()); // released at the end of the frame
    EXPECT_EQ(tree.Find("root"), nullptr);
    EXPECT_TRUE(tree.Roots().empty());
}

TEST_F(ObjectTreeTest, FindByNameAndSceneChangesKeepOnlyKeptObjects) {
    auto& kept = tree.CreateObject("SceneManagerHelperEvents");
    tree.KeepAcrossScenes(kept);
    auto& screen = tree.CreateObject("screen");
    auto& panel = screen.AddChild("panel");
    panel.AddChild("button").SetActive(false);
    auto recorder = screen.AddComponent<Recorder>(journal, "s");
    // An inactive object is still found, and by name alone at any depth, while FindChild also
    // takes a path with slashes.
    EXPECT_EQ(tree.Find("button"), panel.FindChild("button"));
    EXPECT_EQ(screen.FindChild("panel/button"), tree.Find("button"));
    EXPECT_EQ(screen.FindChild("panel/missing"), nullptr);
    EXPECT_EQ(tree.Find("missing"), nullptr);

    tree.ChangeScene();
    // No frame has run yet: the scene change itself disables and destroys the components.
    EXPECT_THAT(journal, ElementsAre("s:enable", "s:disable", "s:destroy"));
    EXPECT_EQ(tree.Find("screen"), nullptr);
    EXPECT_EQ(tree.Find("SceneManagerHelperEvents"), &kept);
    loop.RunFrame();
    EXPECT_EQ(recorder->Object(), nullptr); // the object is gone; a held component does not dangle
}

TEST_F(ObjectTreeTest, PauseAndQuitReachEveryLiveComponent) {
    auto& root = tree.CreateObject("root");
    root.AddComponent<Recorder>(journal, "a");
    auto& hidden = tree.CreateObject("hidden");
    hidden.AddComponent<Recorder>(journal, "b");
    hidden.SetActive(false);
    // Drops the enable and disable entries of the setup, so that only pause and quit remain to be
    // compared.
    journal.clear();
    loop.Pause();
    loop.RequestQuit();
    // The second request must not send quit again; the journal below holds one quit per component.
    loop.RequestQuit();
    loop.RunFrame(); // no frames after quitting
    EXPECT_TRUE(loop.QuitRequested());
    // "b" sits on an inactive object and is still told, unlike with the frame calls.
    EXPECT_THAT(journal, ElementsAre("a:pause", "b:pause", "a:quit", "b:quit"));
}

TEST_F(ObjectTreeTest, AThrowingComponentDoesNotStopTheOthers) {
    auto& root = tree.CreateObject("root");
    auto a = root.AddComponent<Recorder>(journal, "a");
    root.AddComponent<Recorder>(journal, "b");
    a->on_frame = [](Recorder&) { throw std::runtime_error("broken"); };
    loop.RunFrame();
    // The throw ends only that one call: "a" still gets its late and after calls in the same
    // frame.
    EXPECT_THAT(journal, ElementsAre("a:enable", "b:enable", "a:start", "b:start", "a:frame", "b:frame",
                                     "a:late", "b:late", "a:after", "b:after"));
}

} // namespace
} // namespace tavimo::engine
