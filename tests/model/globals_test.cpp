/*
 * Exercises the keyed variable store: reads that create, writes that notify, listener order and
 * lifetime, delayed deletion, computed values and reads from another thread. Every test except the
 * polling one builds its own Globals, so keys such as "k" do not clash. A Probe or a small lambda
 * is registered as listener, a write or Notify starts a pass, and the recorded calls are compared
 * with the expected order. The polling test uses the shared store and must clean up after itself.
 */
#include "model/globals.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/global_polling.h"
#include "model/globals_lookup_x.h"

namespace MERAK::Common::Model {
namespace {

using OnChange = Globals::OnChange;
using BlindOnChange = Globals::BlindOnChange;

// Records what its listeners saw, in order, so that tests can check order and counts together.
struct Probe {
    std::vector<std::string> seen;
    // Null is spelled out so that a test can tell it from empty text, which is what a typed string
    // read of null gives.
    void Value_(const Value& v) {
        seen.push_back("value:" + (v.IsNull() ? "null" : Convert<std::string>(v)));
    }
    void Other(const Value& v) { seen.push_back("other:" + Convert<std::string>(v)); }
    void Blind() { seen.push_back("blind"); }
    void Int(const std::int32_t& v) { seen.push_back("int:" + std::to_string(v)); }
    // Same job as Int with another prefix: a second method makes a second, different listener on
    // the same probe.
    void Int2(const std::int32_t& v) { seen.push_back("int2:" + std::to_string(v)); }
    void Float(const float& v) { seen.push_back("float:" + Convert<std::string>(Value(v))); }

    // Each call builds a new handle, yet it can be used for removal, because handles bound to the
    // same object and method compare equal. The probe is held by plain pointer and must outlive
    // its use as a listener.
    OnChange value() { return OnChange::Bind(this, &Probe::Value_); }
    OnChange other() { return OnChange::Bind(this, &Probe::Other); }
    BlindOnChange blind() { return BlindOnChange::Bind(this, &Probe::Blind); }
    Globals::OnChangeOf<std::int32_t> integer() {
        return Globals::OnChangeOf<std::int32_t>::Bind(this, &Probe::Int);
    }
};

using Seen = std::vector<std::string>;

TEST(Globals, ReadingAMissingKeyCreatesItAndTypedReadsGiveDefaults) {
    Globals globals;
    EXPECT_EQ(globals.Get<std::int32_t>("a"), 0);
    EXPECT_EQ(globals.List(), std::vector<std::string>{"a"});
    EXPECT_TRUE(globals.Get("a").IsEmpty());
    EXPECT_TRUE(globals.GetRaw("b").IsEmpty());
    // With nothing stored, each read makes a fresh empty list. The two pointers differ, so filling
    // one would not change what the next read returns.
    auto first = globals.Get<std::shared_ptr<TextList>>("c");
    auto second = globals.Get<std::shared_ptr<TextList>>("c");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(globals.List(), (std::vector<std::string>{"a", "b", "c"}));
}

// The blind listener is registered first but still runs after the value listener. Without the
// false argument, AddListener calls the new listener at once with the current value, hence
// "value:x" before any further write.
TEST(Globals, ValueListenersRunBeforeBlindOnesAndInitCallsAtOnce) {
    Globals globals;
    Probe probe;
    globals.Set("k", "x");
    globals.AddListener("k", probe.blind(), false);
    globals.AddListener("k", probe.value());
    EXPECT_EQ(probe.seen, Seen{"value:x"});
    globals.Set("k", 5);
    EXPECT_EQ(probe.seen, (Seen{"value:x", "value:5", "blind"}));
}

// The store keeps null as null: listeners and GetRaw see it, while Get turns it into an empty
// value.
TEST(Globals, NullReachesListenersButReadsAsEmpty) {
    Globals globals;
    Probe probe;
    globals.AddListener("k", probe.value(), false);
    globals.Set("k", nullptr);
    EXPECT_EQ(probe.seen, Seen{"value:null"});
    EXPECT_TRUE(globals.Get("k").IsEmpty());
    EXPECT_TRUE(globals.GetRaw("k").IsNull());
    EXPECT_EQ(globals.Get<std::string>("k"), "");
    globals.Set("k", 0); // a literal 0 is the number, not null
    EXPECT_EQ(globals.GetRaw("k"), Value(0));
    EXPECT_EQ(probe.seen.back(), "value:0");
}

// Setting A to "outer" calls the listener, which copies it to B and then sets A to "inner". That
// inner write is stored before its notification is refused, and the error passes through the
// listener to the outer Set. So A ends as "inner" and B as "outer".
TEST(Globals, AListenerMayChangeOtherVariablesButNotItsOwn) {
    Globals globals;
    // The plus sign turns the lambda into a plain function pointer, which is what Free is given
    // here.
    globals.AddListener("A", OnChange::Free(+[](const Value&) {}), false);
    int calls = 0;
    // The address of this static gives the listener its identity, and the empty ListenerOwner ties
    // it to no object's lifetime.
    static const char tag = 0;
    globals.AddListener("A",
                        OnChange(ListenerOwner(), ListenerKey(&tag),
                                 [&](const Value& v) {
                                     ++calls;
                                     globals.Set("B", v);
                                     // Only the first call writes to A, so the later Set to
                                     // "again" can run through.
                                     if (calls == 1) globals.Set("A", "inner");
                                 }),
                        false);
    try {
        globals.Set("A", "outer");
        FAIL() << "no error";
    } catch (const ModelError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot change/notify a global variable from within a listener");
    }
    EXPECT_EQ(globals.Get<std::string>("A"), "inner");
    EXPECT_EQ(globals.Get<std::string>("B"), "outer");
    // The guard was cleared: the variable can be changed and notified again.
    globals.Set("A", "again");
    EXPECT_EQ(globals.Get<std::string>("B"), "again");
    // One call for "outer" and one for "again"; the refused inner write did not reach the
    // listener.
    EXPECT_EQ(calls, 2);
}

TEST(Globals, AFailingListenerStopsThePassAndReachesTheWriter) {
    Globals globals;
    Probe probe;
    static const char tag = 0;
    bool fail = true;
    globals.AddListener("k",
                        OnChange(ListenerOwner(), ListenerKey(&tag),
                                 [&](const Value&) {
                                     if (fail) throw std::runtime_error("listener failed");
                                 }),
                        false);
    globals.AddListener("k", probe.value(), false);
    // The value is stored before the listeners run, so it stays 1 although the pass broke off
    // before the probe. Notify then repeats the pass with the stored value.
    EXPECT_THROW(globals.Set("k", 1), std::runtime_error);
    EXPECT_TRUE(probe.seen.empty());
    EXPECT_EQ(globals.Get<std::int32_t>("k"), 1);
    fail = false;
    globals.Notify("k");
    EXPECT_EQ(probe.seen, Seen{"value:1"});
}

TEST(Globals, APassRunsOnTheListenersTakenBeforeIt) {
    Globals globals;
    Probe probe;
    static const char tag = 0;
    // Limits the edit to the first pass; otherwise the second pass would register probe.value()
    // once more.
    bool changed = false;
    globals.AddListener("k",
                        OnChange(ListenerOwner(), ListenerKey(&tag),
                                 [&](const Value&) {
                                     if (changed) return;
                                     changed = true;
                                     globals.RemoveListener("k", probe.other());
                                     globals.AddListener("k", probe.value(), false);
                                 }),
                        false);
    globals.AddListener("k", probe.other(), false);
    globals.Set("k", 1);
    EXPECT_EQ(probe.seen, Seen{"other:1"}); // removed during the pass, still called; the added one not
    globals.Set("k", 2);
    EXPECT_EQ(probe.seen, (Seen{"other:1", "value:2"}));
}

// Registering the same listener twice means two calls per write. One removal takes one of the two
// entries, so after it each probe is called once.
TEST(Globals, EqualListenersMayRepeatAndRemovalTakesTheLastOne) {
    Globals globals;
    Probe probe, another;
    globals.AddListener("k", probe.value(), false);
    globals.AddListener("k", another.value(), false);
    globals.AddListener("k", probe.value(), false);
    globals.Set("k", 1);
    EXPECT_EQ(probe.seen, (Seen{"value:1", "value:1"}));
    globals.RemoveListener("k", probe.value());
    globals.RemoveListener("k", probe.other()); // not registered: nothing happens
    probe.seen.clear();
    another.seen.clear();
    globals.Set("k", 2);
    EXPECT_EQ(probe.seen, Seen{"value:2"});
    EXPECT_EQ(another.seen, Seen{"value:2"});
}

// Registration order is int, value, float, int2, but int2 joins the int32 adapter that already
// stands at the first place. The pass therefore runs int, int2, value, float.
TEST(Globals, TypedListenersShareOneAdapterPerTypeAtTheFirstOnesPlace) {
    Globals globals;
    Probe probe;
    int evaluations = 0;
    // A composite computes its value when read, and the counter shows how often that happens.
    globals.Set("k", MakeComposite([&] {
                    ++evaluations;
                    return Value("2.5");
                }),
                false);
    globals.AddListener<std::int32_t>("k", probe.integer(), false);
    globals.AddListener("k", probe.value(), false);
    globals.AddListener<float>("k", Globals::OnChangeOf<float>::Bind(&probe, &Probe::Float), false);
    globals.AddListener<std::int32_t>("k", Globals::OnChangeOf<std::int32_t>::Bind(&probe, &Probe::Int2),
                                      false);
    // Counting starts here, so evaluations during the setup do not matter. The whole pass then
    // shares a single evaluation.
    evaluations = 0;
    globals.Notify("k");
    EXPECT_EQ(probe.seen, (Seen{"int:0", "int2:0", "value:2.5", "float:2.5"})); // "2.5" is not an int32 text
    EXPECT_EQ(evaluations, 1);

    globals.AddListener<std::int32_t>("n", probe.integer());
    // The number 2.5 converts to 2, while the text "2.5" above gave the int32 default 0.
    globals.Set("n", 2.5);
    EXPECT_EQ(probe.seen.back(), "int:2");
}

TEST(Globals, RemovingTheLastTypedListenerDropsItsAdapter) {
    Globals globals;
    Probe probe;
    globals.AddListener<std::int32_t>("k", probe.integer(), false);
    globals.AddListener<std::int32_t>("k", Globals::OnChangeOf<std::int32_t>::Bind(&probe, &Probe::Int2),
                                      false);
    // Delete reports false because listeners are left, and the variable waits for them. Removing
    // the first typed listener is not enough, since the second still uses the shared adapter.
    EXPECT_FALSE(globals.Delete("k"));
    globals.RemoveListener<std::int32_t>("k", probe.integer());
    EXPECT_EQ(globals.List(), Seen{"k"});
    globals.RemoveListener<std::int32_t>("k", Globals::OnChangeOf<std::int32_t>::Bind(&probe, &Probe::Int2));
    EXPECT_TRUE(globals.List().empty()); // the adapter went, and with it the waiting variable
    // Removing a listener from an unknown key does nothing and, unlike a read, does not create the
    // key.
    globals.RemoveListener<float>("never", Globals::OnChangeOf<float>::Bind(&probe, &Probe::Float));
    EXPECT_TRUE(globals.List().empty());
}

// Delete returns true when the variable is gone, also if it never existed. With a listener left it
// empties the value without notifying, returns false and leaves the removal to the last
// RemoveListener.
TEST(Globals, DeletionWaitsForTheLastListenerUnlessTheVariableIsWrittenAgain) {
    Globals globals;
    Probe probe;
    EXPECT_TRUE(globals.Delete("missing"));
    globals.Set("k", 1);
    globals.AddListener("k", probe.value(), false);
    EXPECT_FALSE(globals.Delete("k"));
    EXPECT_TRUE(globals.Get("k").IsEmpty());
    EXPECT_TRUE(probe.seen.empty());
    globals.RemoveListener("k", probe.value());
    EXPECT_TRUE(globals.List().empty());

    globals.AddListener("k", probe.value(), false);
    globals.Delete("k");
    // A write cancels the waiting deletion, so removing the last listener now leaves the variable
    // in place with its value 2.
    globals.Set("k", 2);
    globals.RemoveListener("k", probe.value());
    EXPECT_EQ(globals.List(), Seen{"k"});
    EXPECT_EQ(globals.Get<std::int32_t>("k"), 2);
}

TEST(Globals, ListenersOfADestroyedOwnerAreDroppedUncalled) {
    Globals globals;
    auto owner = std::make_shared<Probe>();
    std::weak_ptr<Probe> watch = owner;
    // Bound through a shared_ptr, the listener lasts only as long as its owner, unlike a Probe
    // bound by plain pointer.
    globals.AddListener("k", OnChange::Bind(owner, &Probe::Value_), false);
    globals.AddListener<std::int32_t>("k", Globals::OnChangeOf<std::int32_t>::Bind(owner, &Probe::Int),
                                      false);
    globals.Set("k", 1);
    EXPECT_EQ(owner->seen, (Seen{"value:1", "int:1"}));
    owner.reset();
    EXPECT_TRUE(watch.expired()); // the store holds its owners weakly
    globals.Set("k", 2);
    EXPECT_TRUE(globals.Delete("k")); // nothing was left to wait for
}

// A listener removed during a pass is still called in it, but one whose owner has died must not
// be, so the owner is checked right before each call and not just when the pass starts.
TEST(Globals, AnOwnerDestroyedEarlierInThePassIsNotCalled) {
    Globals globals;
    auto owner = std::make_shared<Probe>();
    std::weak_ptr<Probe> watch = owner;
    static const char tag = 0;
    globals.AddListener(
        "k", OnChange(ListenerOwner(), ListenerKey(&tag), [&](const Value&) { owner.reset(); }), false);
    // The lambda keeps only a raw pointer; the weak owner given beside it is what prevents a call
    // after the probe is gone.
    globals.AddListener("k",
                        OnChange(ListenerOwner::Weak(owner), ListenerKey(&tag),
                                 [raw = owner.get()](const Value& v) { raw->Value_(v); }),
                        false);
    globals.Set("k", 1); // would touch a destroyed probe if it were called
    EXPECT_TRUE(watch.expired());
}

// Set evaluates the composite for its listener and gives 1, the two polls give 2 and 3, and the
// final read gives 4. Writing plain text ends the polling, so the third Poll adds nothing and four
// entries remain.
TEST(Globals, PolledCompositesAreNotifiedUntilAPlainWrite) {
    Globals globals;
    Probe probe;
    int counter = 0;
    globals.AddListener("k", probe.value(), false);
    globals.Set("k", MakeComposite([&] { return Value(++counter); }));
    // The false argument keeps this composite out of polling; if it were polled, its listener
    // would add "blind" to the list.
    globals.Set("quiet", MakeComposite([] { return Value(0); }), false);
    globals.AddListener("quiet", probe.blind(), false);
    globals.Poll();
    globals.Poll();
    EXPECT_EQ(probe.seen, (Seen{"value:1", "value:2", "value:3"}));
    EXPECT_EQ(globals.Get<std::int32_t>("k"), 4); // every read evaluates again
    globals.Set("k", "plain");
    globals.Poll();
    EXPECT_EQ(probe.seen.back(), "value:plain");
    EXPECT_EQ(probe.seen.size(), 4u);
}

TEST(Globals, PeekReadsFromAnotherThreadWithoutCreating) {
    Globals globals;
    globals.Set("sheet.lessons.1.level", "3");
    globals.Set("computed", MakeComposite([] { return Value(9); }), false);
    // Starting at -1 shows that the zeros checked below really came from Peek.
    std::int32_t level = -1, missing = -1, computed = -1;
    std::thread reader([&] {
        level = globals.Peek<std::int32_t>("sheet.lessons.1.level");
        // Peek gives the type's default for an unknown key and does not create it, so List holds
        // 202 keys at the end: the two set above and 200 from the loop.
        missing = globals.Peek<std::int32_t>("sheet.lessons.2.level");
        // A composite is not evaluated by Peek, so the reader gets 0 and not 9.
        computed = globals.Peek<std::int32_t>("computed");
    });
    for (int i = 0; i < 200; ++i)
        globals.Set("runtime.busy." + std::to_string(i), i);
    // The three results may be read only after the join, as the reader thread writes them.
    reader.join();
    EXPECT_EQ(level, 3);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(computed, 0);
    EXPECT_EQ(globals.PeekValue("sheet.lessons.1.level"), Value("3"));
    EXPECT_EQ(globals.List().size(), 202u);
}

TEST(GlobalsLookupX, FindsByPatternAndPrefixAndDeletesTrees) {
    Globals globals;
    Probe probe;
    for (const char* key : {"sheet.a.x", "runtime.a", "sheet.b.x", "sheet.a.y"})
        globals.Set(key, 1);
    EXPECT_EQ(GlobalsLookupX::Find(globals, std::regex("\\.x$")), (Seen{"sheet.a.x", "sheet.b.x"}));
    EXPECT_EQ(GlobalsLookupX::StartsWith(globals, "sheet.a."), (Seen{"sheet.a.x", "sheet.a.y"}));
    globals.AddListener("sheet.a.y", probe.value(), false);
    // The result is false as soon as one variable has to wait: sheet.a.x is gone, but sheet.a.y
    // stays listed for its listener.
    EXPECT_FALSE(GlobalsLookupX::DeleteTree(globals, "sheet.a."));
    // Keys are listed in the order they were created, not sorted.
    EXPECT_EQ(globals.List(), (Seen{"runtime.a", "sheet.b.x", "sheet.a.y"}));
    // The prefix is plain text and needs no closing dot, so "sheet.b" also matches sheet.b.x.
    EXPECT_TRUE(GlobalsLookupX::DeleteTree(globals, "sheet.b"));
    EXPECT_TRUE(probe.seen.empty());
}

TEST(GlobalPolling, UpdatePollsTheAppStore) {
    int counter = 0;
    // Without a listener Set does not evaluate the composite, so the first evaluation, giving 1,
    // comes from Update.
    Globals::Instance().Set("test.polling.counter", MakeComposite([&] { return Value(++counter); }));
    Probe probe;
    Globals::Instance().AddListener("test.polling.counter", probe.value(), false);
    GlobalPolling::Update();
    EXPECT_EQ(probe.seen, Seen{"value:1"});
    // The store outlives this test, while the probe and the counter do not. Both the listener and
    // the composite must go, or a later poll would reach destroyed locals.
    Globals::Instance().RemoveListener("test.polling.counter", probe.value());
    Globals::Instance().Delete("test.polling.counter");
}

} // namespace
} // namespace MERAK::Common::Model
