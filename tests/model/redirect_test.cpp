/*
 * Exercises three ways in which a key of the shared Globals store gets its content from elsewhere:
 * a redirect from another key, a composite computed from input keys, and a dispatched event. The
 * tests write keys, let a Probe listener collect what arrives, and compare the collected texts in
 * order. The store outlives a single test, so each test uses key names of its own and removes the
 * listeners it registered. Weak pointers show when a redirect or evaluator is released.
 */
#include "model/redirect.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/composite_evaluator.h"
#include "model/dispatcher.h"

namespace MERAK::Common::Model {
namespace {

// The listener is bound to this object's address, so a Probe must stay in place until it is
// removed. The tests hand RemoveListener a fresh listener(), which relies on two bindings of the
// same object and method counting as equal.
struct Probe {
    std::vector<std::string> seen;
    void Seen(const Value& v) { seen.push_back(Convert<std::string>(v)); }
    Globals::OnChange listener() { return Globals::OnChange::Bind(this, &Probe::Seen); }
};

TEST(Redirect, MirrorsTheSourceUntilTheTargetIsWritten) {
    Globals& globals = Globals::Instance();
    globals.Set("test.redirect.X", 1);
    auto redirect = Redirect::Create("test.redirect.X", "test.redirect.Y");
    std::weak_ptr<Redirect> watch = redirect;
    // Gives up the test's own reference; from here on only the registered listeners can keep the
    // redirect alive.
    redirect.reset();
    Probe probe;
    globals.AddListener("test.redirect.Y", probe.listener());
    globals.Set("test.redirect.X", 2);
    // "1" arrives on registration, because AddListener calls at once with the current value; "2"
    // comes from the write to X.
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(globals.Get<std::int32_t>("test.redirect.Y"), 2);
    ASSERT_FALSE(watch.expired()); // alive through its listeners

    globals.Set("test.redirect.Y", 5);
    // Y was overwritten with 5 just before, so this 3 must no longer travel from X to Y, and the
    // probe ends with "5".
    globals.Set("test.redirect.X", 3);
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"1", "2", "5"}));
    EXPECT_EQ(globals.Get<std::int32_t>("test.redirect.Y"), 5);
    EXPECT_TRUE(watch.expired());
    globals.RemoveListener("test.redirect.Y", probe.listener());
}

// Reading X asks the redirect from Y to X, which reads Y; that asks the redirect from X to Y,
// which reads X and so enters the first redirect again. The error therefore names the pair from Y
// to X when X was the key read.
TEST(Redirect, ACycleFailsTheReadNamingThePairWhoseProviderWasReentered) {
    Globals& globals = Globals::Instance();
    Redirect::Create("test.loop.X", "test.loop.Y");
    Redirect::Create("test.loop.Y", "test.loop.X");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"test.loop.X", "There is an infinite redirect loop including from: test.loop.Y to: test.loop.X"},
        {"test.loop.Y", "There is an infinite redirect loop including from: test.loop.X to: test.loop.Y"},
    };
    for (int round = 0; round < 2; ++round) { // the flags were cleared: the same error again
        for (const auto& [key, message] : cases) {
            try {
                globals.Get(key);
                ADD_FAILURE() << "no error reading " << key;
            } catch (const ModelError& error) {
                EXPECT_EQ(std::string(error.what()), message);
            }
        }
    }
    // Writing a key of the cycle ends its redirect; the other key's write then ends the other.
    globals.Set("test.loop.Y", 0);
    globals.Set("test.loop.X", 0);
    // Neither key is served by a redirect any more, so this read returns the plain 0 instead of
    // throwing.
    EXPECT_EQ(globals.Get<std::int32_t>("test.loop.Y"), 0);
}

TEST(CompositeEvaluator, RecomputesForItsInputsUntilOverwritten) {
    Globals& globals = Globals::Instance();
    globals.Set("test.composite.language", "en");
    auto evaluator = CompositeEvaluator::Create(
        "test.composite.can_translate", MakeComposite([] {
            return Value(Globals::Instance().Get<std::string>("test.composite.language") != "en");
        }),
        {"test.composite.language"});
    std::weak_ptr<CompositeEvaluator> watch = evaluator;
    evaluator.reset();
    Probe probe;
    globals.AddListener("test.composite.can_translate", probe.listener());
    globals.Set("test.composite.language", "ar");
    // "en" != "en" gives "False" on registration; the change to "ar" makes the evaluator compute
    // "True".
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"False", "True"}));

    globals.Set("test.composite.can_translate", "fixed");
    // If the evaluator were still active, going back to "en" would add a second "False" after
    // "fixed".
    globals.Set("test.composite.language", "en");
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"False", "True", "fixed"}));
    EXPECT_TRUE(watch.expired());
    globals.RemoveListener("test.composite.can_translate", probe.listener());
}

TEST(Dispatcher, CallsTheListenersOnceAndLeavesNoValue) {
    Dispatcher& dispatcher = Dispatcher::Instance();
    const std::string key = dispatcher.EventKey("CONTINUE_PROMPT");
    // The middle part must be an upper-case hexadecimal number without a leading zero, so "0"
    // alone would not match.
    EXPECT_TRUE(std::regex_match(key, std::regex("events\\.[1-9A-F][0-9A-F]*\\.CONTINUE_PROMPT"))) << key;
    Probe probe, late;
    dispatcher.AddListener("CONTINUE_PROMPT", probe.listener());
    EXPECT_TRUE(probe.seen.empty()); // never called at once
    dispatcher.Dispatch("CONTINUE_PROMPT", "go");
    // Joins after the dispatch and must hear nothing, since the event leaves no value to deliver
    // to newcomers.
    dispatcher.AddListener("CONTINUE_PROMPT", late.listener());
    EXPECT_EQ(probe.seen, std::vector<std::string>{"go"});
    EXPECT_TRUE(late.seen.empty());
    EXPECT_TRUE(Globals::Instance().Get(key).IsEmpty());
    dispatcher.RemoveListener("CONTINUE_PROMPT", probe.listener());
    dispatcher.RemoveListener("CONTINUE_PROMPT", late.listener());
    // With both listeners gone, the event's key must not linger in the store's list.
    for (const auto& live : Globals::Instance().List())
        EXPECT_NE(live, key);
}

TEST(Dispatcher, DispatchingAgainFromAListenerFailsAndStillClearsTheEvent) {
    Dispatcher& dispatcher = Dispatcher::Instance();
    // Only the address matters: it serves as the listener's identity, and being static it stays
    // valid for the whole run.
    static const char tag = 0;
    Globals::BlindOnChange again(ListenerOwner(), ListenerKey(&tag),
                                 [] { Dispatcher::Instance().Dispatch("AGAIN"); });
    dispatcher.AddListener("AGAIN", again);
    // The listener dispatches the same event from inside this call; the ModelError of the inner
    // dispatch must come out of the outer one.
    EXPECT_THROW(dispatcher.Dispatch("AGAIN", 1), ModelError);
    dispatcher.RemoveListener("AGAIN", again);
    for (const auto& live : Globals::Instance().List())
        EXPECT_NE(live, dispatcher.EventKey("AGAIN"));
}

} // namespace
} // namespace MERAK::Common::Model
