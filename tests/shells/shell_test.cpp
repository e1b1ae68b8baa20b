/*
 * Tiny commands note what they did in a shared journal, and the tests feed script lines to a
 * shell, then compare that journal and the captured log messages with expected text. The fixture
 * registers the commands once per process and empties the journal and the list of waiting commands
 * before each test, because both outlive a single test. Commands that take arguments describe them
 * in a nested struct and write to the journal only after parsing, so an empty journal proves that
 * parsing stopped the command. One command parks itself in the waiting list, which lets a test
 * decide when the shell may go on.
 */
#include "shells/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "shells/shell_command.h"

namespace MERAK::Common::Shells {
namespace {

using tavimo::engine::LogType;

// What the test commands did, in order.
std::vector<std::string>& Journal() {
    // One instance serves the whole process, so entries would leak into the next test if SetUp did
    // not clear it.
    static std::vector<std::string> journal;
    return journal;
}

// Joins with commas and no blanks: {"a", "b"} gives "a,b". An empty list gives "", which the mixed
// command shows as "[]".
std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ",") + word;
    return text;
}

class ShowTasks : public ShellCommand {
public:
    struct MyArgs {
        bool show = false;
        static std::vector<ShellArg<MyArgs>> ShellArgs() { return {Arg(&MyArgs::show, "show", 0)}; }
    };

protected:
    void Exec(const std::vector<std::string>& args) override {
        MyArgs parsed = ArgParse<MyArgs>(args);
        Journal().push_back(std::string("show_tasks ") + (parsed.show ? "true" : "false"));
    }
};

// Checks binding by position with a text and a flag: for "show_dialect es true", "es" goes to
// position 0 (dialect) and "true" to position 1 (show).
class ShowDialect : public ShellCommand {
public:
    struct MyArgs {
        bool show = false;
        std::string dialect;
        // Declared out of position order: positions, not declaration order, bind the words.
        static std::vector<ShellArg<MyArgs>> ShellArgs() {
            return {Arg(&MyArgs::show, "show", 1), Arg(&MyArgs::dialect, "dialect", 0)};
        }
    };

protected:
    void Exec(const std::vector<std::string>& args) override {
        MyArgs parsed = ArgParse<MyArgs>(args);
        Journal().push_back("show_dialect " + parsed.dialect + " " + (parsed.show ? "true" : "false"));
    }
};

// The values leave a gap on purpose of the check: ADAPTIVE must arrive as 6, which an index into
// the list of names (2) would not give.
enum class Screens { NONE = 0, INTRO = 1, ADAPTIVE = 6 };

// Covers the remaining kinds of argument in one command: a number, a fraction, an enumeration, a
// list that takes the words left over, and a field that no word may reach.
class Mixed : public ShellCommand {
public:
    struct MyArgs {
        std::int32_t count = 0;
        float ratio = 0;
        Screens screen = Screens::NONE;
        std::vector<std::string> rest;
        // Declared below with position -1, so no word binds to it; the tests expect this default,
        // 7, to survive each parse.
        int ignored = 7;
        static std::vector<ShellArg<MyArgs>> ShellArgs() {
            return {Arg(&MyArgs::count, "count", 0), Arg(&MyArgs::ratio, "ratio", 1),
                    EnumArg(&MyArgs::screen, "screen", 2, "Screens",
                            {{"NONE", 0}, {"INTRO", 1}, {"ADAPTIVE", 6}}),
                    Arg(&MyArgs::rest, "rest", 3), Arg(&MyArgs::ignored, "ignored", -1)};
        }
    };

protected:
    void Exec(const std::vector<std::string>& args) override {
        MyArgs parsed = ArgParse<MyArgs>(args);
        // std::to_string writes a float with six decimals, so 2.5 shows up as "2.500000" in the
        // expected lines. The enumeration is printed as its number.
        Journal().push_back("mixed " + std::to_string(parsed.count) + " " + std::to_string(parsed.ratio) +
                            " " + std::to_string(static_cast<int>(parsed.screen)) + " [" + Join(parsed.rest) +
                            "] " + std::to_string(parsed.ignored));
    }
};

// A list at position 0 takes all the words after the command name and may stay empty: a bare
// "echo" leaves "echo " in the journal, with the trailing blank.
class Echo : public ShellCommand {
public:
    struct MyArgs {
        std::vector<std::string> words;
        static std::vector<ShellArg<MyArgs>> ShellArgs() { return {Arg(&MyArgs::words, "words", 0)}; }
    };

protected:
    void Exec(const std::vector<std::string>& args) override {
        Journal().push_back("echo " + Join(ArgParse<MyArgs>(args).words));
    }
};

// Its positions 0 and 2 leave a gap at 1. The test gives it two words for its two fields, and
// expects the parse to fail on the positions before the journal is written.
class BadPositions : public ShellCommand {
public:
    struct MyArgs {
        std::string a;
        std::string b;
        static std::vector<ShellArg<MyArgs>> ShellArgs() {
            return {Arg(&MyArgs::a, "a", 0), Arg(&MyArgs::b, "b", 2)};
        }
    };

protected:
    void Exec(const std::vector<std::string>& args) override {
        ArgParse<MyArgs>(args);
        Journal().push_back("bad_positions ran");
    }
};

// Parses no words at all, which no shell line can produce.
class ParseNothing : public ShellCommand {
protected:
    // With an empty list there is no command name to report either, which is why the expected log
    // calls the command "unknown".
    void Exec(const std::vector<std::string>&) override { ArgParse<ShowTasks::MyArgs>({}); }
};

// Throws an ordinary exception from its work; the test expects its text to be logged unchanged and
// the following lines to run.
class Fail : public ShellCommand {
protected:
    void Exec(const std::vector<std::string>&) override { throw std::runtime_error("the work broke"); }
};

// Finishes later: the test releases it.
std::vector<std::shared_ptr<ShellCommand>>& Pending() {
    // These are owning pointers: a command left here stays alive, and with it the shell it holds,
    // until the list is cleared.
    static std::vector<std::shared_ptr<ShellCommand>> pending;
    return pending;
}

class Later : public ShellCommand {
protected:
    void Exec(const std::vector<std::string>&) override {
        // Retaining has to happen before Exec returns, or the command would count as finished and
        // the next line would start. The pointer stored afterwards lets the test call Release
        // later.
        Retain();
        Pending().push_back(shared_from_this());
        Journal().push_back("later started");
    }
};

// Retains and releases within its own work: it finishes like a plain command.
class RetainRelease : public ShellCommand {
protected:
    void Exec(const std::vector<std::string>&) override {
        Retain();
        Release();
        Journal().push_back("retain_release");
    }
};

// Has no link to ShellCommand, yet an entry for it compiles, so the refusal has to come from
// RegisterAll at run time.
class NotACommand {};

void RegisterTestCommands() {
    // The initialiser of a static local runs once, however many tests call this function; a second
    // registration would be reported as duplicate names. The order matters too: the registration
    // test expects show_tasks to be the first name listed.
    static bool registered = [] {
        Shell::RegisterAll({CommandEntry::Of<ShowTasks>("show_tasks"),
                            CommandEntry::Of<ShowDialect>("show_dialect"), CommandEntry::Of<Mixed>("mixed"),
                            CommandEntry::Of<Echo>("echo"), CommandEntry::Of<BadPositions>("bad_positions"),
                            CommandEntry::Of<Fail>("fail"), CommandEntry::Of<ParseNothing>("parse_nothing"),
                            CommandEntry::Of<Later>("later"),
                            CommandEntry::Of<RetainRelease>("retain_release"),
                            CommandEntry{"null_factory", [] { return std::shared_ptr<ShellCommand>(); }}});
        return true;
    }();
    (void)registered;
}

// GoogleTest builds a new fixture object for each test, so logs_ starts empty, while the journal,
// the waiting list and the registered commands belong to the process.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestCommands();
        Journal().clear();
        Pending().clear();
        tavimo::engine::SetStderrThreshold(LogType::Exception);
        // The receiver captures this fixture, so it must be removed in TearDown, before the object
        // goes.
        receiver_ = tavimo::engine::AddLogReceiver([this](LogType type, const std::string& message) {
            logs_.push_back({type, message});
        });
    }
    void TearDown() override {
        tavimo::engine::RemoveLogReceiver(receiver_);
        // Drops commands that a test left waiting, so that neither they nor their shells reach
        // into the next test.
        Pending().clear();
    }

    // Keeps the order of the log but drops the types; tests that care about a type look into logs_
    // directly.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const auto& [type, message] : logs_)
            messages.push_back(message);
        return messages;
    }

    std::vector<std::pair<LogType, std::string>> logs_;
    // Handle from AddLogReceiver, needed to remove the receiver again.
    int receiver_ = 0;
};

TEST_F(ShellTest, BindsWordsToTypedArgumentsByPosition) {
    struct Case {
        std::string line;
        std::string done;
    };
    // Covers letter case of booleans, runs of blanks, a plus sign and an exponent (1e2 is 100).
    // The enumeration takes a name or a number, and the number need not belong to a name: 9 is
    // passed on as 9.
    const std::vector<Case> cases = {
        {"show_tasks true", "show_tasks true"},
        {"show_tasks True", "show_tasks true"},
        {"show_tasks FALSE", "show_tasks false"},
        {"show_dialect es true", "show_dialect es true"},
        {"  show_dialect   pt_br    false  ", "show_dialect pt_br false"},
        {"mixed -3 2.5 ADAPTIVE a b", "mixed -3 2.500000 6 [a,b] 7"},
        {"mixed +4 1e2 1", "mixed 4 100.000000 1 [] 7"},
        {"mixed 0 0 9", "mixed 0 0.000000 9 [] 7"},
        {"echo", "echo "},
        {"echo one two three", "echo one,two,three"},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test and not once per row, so each row has to start from an empty
        // journal and log itself.
        Journal().clear();
        logs_.clear();
        Shell::RunInNewShell(c.line);
        EXPECT_EQ(Journal(), std::vector<std::string>{c.done}) << c.line;
        EXPECT_TRUE(logs_.empty()) << c.line << ": " << (logs_.empty() ? "" : logs_.front().second);
    }
}

TEST_F(ShellTest, ArgumentErrorsStopTheCommandAndLogBothMessages) {
    struct Case {
        std::string line;
        std::string failure;
        std::string error; // empty: Error is not set for this failure
    };
    // Start of the text logged as an exception; each row adds the command name, a line break and
    // the reason.
    const std::string failed = "SHELL ARGPARSE ERROR: running command: ";
    // Each row holds a line, the exception text and the error text. 2147483648 is one more than
    // the largest 32-bit int, so it must be refused and not wrapped around.
    const std::vector<Case> cases = {
        {"show_tasks", failed + "show_tasks\nSHELL ARGPARSE: Too few args supplied",
         "SHELL ARGPARSE: Too few args supplied to show_tasks"},
        {"show_tasks true false", failed + "show_tasks\nToo many args supplied",
         "SHELL ARGPARSE: Too many args supplied to show_tasks"},
        {"show_tasks yes",
         failed + "show_tasks\nIncompatible type for arg show cannot convert \"yes\" to bool",
         "SHELL ARGPARSE: Incompatible type for arg show cannot convert \"yes\" to bool running show_tasks"},
        // Tabs do not separate words.
        {"show_tasks true\tfalse",
         failed + "show_tasks\nIncompatible type for arg show cannot convert \"true\tfalse\" to bool",
         "SHELL ARGPARSE: Incompatible type for arg show cannot convert \"true\tfalse\" to bool running "
         "show_tasks"},
        {"mixed 2147483648 1 NONE",
         failed + "mixed\nIncompatible type for arg count cannot convert \"2147483648\" to int",
         "SHELL ARGPARSE: Incompatible type for arg count cannot convert \"2147483648\" to int running "
         "mixed"},
        {"mixed 1 nan NONE",
         failed + "mixed\nIncompatible type for arg ratio cannot convert \"nan\" to float",
         "SHELL ARGPARSE: Incompatible type for arg ratio cannot convert \"nan\" to float running mixed"},
        // Enumeration names must match in letter case.
        {"mixed 1 1 adaptive",
         failed + "mixed\nIncompatible type for arg screen cannot convert \"adaptive\" to Screens",
         "SHELL ARGPARSE: Incompatible type for arg screen cannot convert \"adaptive\" to Screens running "
         "mixed"},
        {"parse_nothing", failed + "unknown\nSHELL ARGPARSE: Can't pass empty string array",
         "SHELL ARGPARSE: Can't pass empty string array"},
        {"bad_positions x y",
         failed + "bad_positions\nArg object attributes have bad positional contraits. They must be "
                  "1,2,3...n found: "
                  "0 and 2",
         ""},
    };
    for (const Case& c : cases) {
        Journal().clear();
        logs_.clear();
        Shell::RunInNewShell(c.line);
        EXPECT_TRUE(Journal().empty()) << c.line;
        // The whole log is compared, so the order counts: the exception comes first, then the
        // error where one is expected, and nothing else.
        std::vector<std::pair<LogType, std::string>> expected = {{LogType::Exception, c.failure}};
        if (!c.error.empty()) expected.emplace_back(LogType::Error, c.error);
        EXPECT_EQ(logs_, expected) << c.line;
    }
}

TEST_F(ShellTest, RunsEveryLineAndSkipsUnknownOrBrokenCommands) {
    std::shared_ptr<Shell> shell = Shell::Create();
    int completed = 0;
    Shell* completed_shell = nullptr;
    shell->AddOnComplete([&] { ++completed; });
    shell->AddOnCompleteShell([&](Shell& s) { completed_shell = &s; });

    // Seven lines, two of them blank. The blank ones leave no trace, the three bad ones log one
    // message each, and "echo third" still runs after them.
    shell->Run("echo first\n\n   \nno_such_command 1 2\nfail\nnull_factory\n  echo third  ");

    EXPECT_EQ(Journal(), (std::vector<std::string>{"echo first", "echo third"}));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "SHELL: Bad command or file name no_such_command", "the work broke",
                  "SHELL: null_factory does not implemenet ShellCommand. This is either a mistake or a "
                  "clever abuse of the system."}));
    EXPECT_EQ(logs_[0].first, LogType::Error);
    EXPECT_EQ(logs_[2].first, LogType::Warning);
    // Completion is reported once for the whole script, not per line and not per failure.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(completed_shell, shell.get());

    // An empty script completes at once.
    shell->Run("");
    EXPECT_EQ(completed, 2);
}

TEST_F(ShellTest, ScriptsOfACollectionRunInOrder) {
    // Both lines of the first script must run before the second script begins.
    Shell::Create()->Run(std::vector<std::string>{"echo a\necho b", "echo c"});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"echo a", "echo b", "echo c"}));
}

TEST_F(ShellTest, ARetainedCommandHoldsBackTheLinesBehindIt) {
    int completed = 0;
    std::weak_ptr<Shell> watched;
    {
        std::shared_ptr<Shell> shell = Shell::Create();
        // A weak pointer observes the shell without keeping it alive, so the checks below show who
        // else owns it.
        watched = shell;
        shell->AddOnComplete([&] { ++completed; });
        shell->Run("echo before\nlater\necho after");
        // Run has returned while "later" is still unfinished: the shell counts as busy and "echo
        // after" is the one line left in its queue.
        EXPECT_TRUE(shell->InCommand());
        EXPECT_EQ(shell->QueuedLines(), 1u);
    }
    // The waiting command keeps its shell alive although its starter let go of it.
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"echo before", "later started"}));
    EXPECT_EQ(completed, 0);

    // Moves ownership from the list to this local pointer. Otherwise the list would still hold the
    // command at the end, and the check that the shell is gone would fail.
    std::shared_ptr<ShellCommand> later = Pending().front();
    Pending().clear();
    // The rest of the script runs inside this call, so the journal and the counter can be checked
    // right after it.
    later->Release();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"echo before", "later started", "echo after"}));
    EXPECT_EQ(completed, 1);
    // Releasing twice does not run anything again.
    later->Release();
    EXPECT_EQ(completed, 1);
    // Drops the test's last hold on the command; the shell must go with it, which rules out an
    // ownership cycle between the two.
    later.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(logs_.empty());
}

TEST_F(ShellTest, ReleaseDuringItsOwnWorkFinishesNormally) {
    // The command writes its entry after calling Release, so this order also shows that Release
    // does not start the next line while Exec is still running.
    Shell::RunInNewShell("retain_release\necho next");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"retain_release", "echo next"}));
}

TEST_F(ShellTest, CompletionCallbacksCanBeRemovedAndMayQueueMoreLines) {
    std::shared_ptr<Shell> shell = Shell::Create();
    int removed_calls = 0;
    int handle = shell->AddOnComplete([&] { ++removed_calls; });
    shell->RemoveOnComplete(handle);
    bool queued = false;
    // Run is called here from within a completion callback. The added line ends in another
    // completion, so without the flag the callback would queue lines for ever. Capturing by
    // reference also keeps the callback from owning its own shell.
    shell->AddOnComplete([&] {
        if (queued) return;
        queued = true;
        shell->Run("echo from_callback");
    });
    shell->Run("echo first");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"echo first", "echo from_callback"}));
    EXPECT_EQ(removed_calls, 0);
}

TEST_F(ShellTest, LongScriptsRunWithoutDeepeningTheStack) {
    std::string script;
    // If each finished line started the next from inside its own call, 20000 lines would nest
    // thousands of calls deep and could exhaust the stack.
    for (int i = 0; i < 20000; ++i)
        script += "show_tasks true\n";
    Shell::RunInNewShell(script);
    EXPECT_EQ(Journal().size(), 20000u);
}

TEST_F(ShellTest, RegistrationKeepsTheFirstBindingAndRefusesOtherTypes) {
    // Both entries must be refused. Registrations last for the whole process, so replacing "echo"
    // by Fail here would also change the command for other tests.
    Shell::RegisterAll({CommandEntry::Of<Fail>("echo"), CommandEntry::Of<NotACommand>("not_a_command")});
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "SHELL: All commands must have unique names. Trying to register multiple copies of: echo",
                  "SHELL: Cannot register command: not_a_command All commands must extend ShellCommand. This "
                  "_could_ "
                  "be a security thing, as we may want some commands to be dev-only."}));
    std::vector<std::string> names = Shell::GetCommands();
    EXPECT_EQ(std::count(names.begin(), names.end(), "echo"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "not_a_command"), 0);
    EXPECT_EQ(names.front(), "show_tasks");

    // Forgets the registration messages, so that the last check sees only what the run itself
    // logs.
    logs_.clear();
    // Shows the refusals in use: "echo" still runs its first type, and the refused name is as
    // unknown as one never registered.
    Shell::RunInNewShell("echo still_echo\nnot_a_command");
    EXPECT_EQ(Journal(), std::vector<std::string>{"echo still_echo"});
    EXPECT_EQ(Messages(), std::vector<std::string>{"SHELL: Bad command or file name not_a_command"});
}

} // namespace
} // namespace MERAK::Common::Shells
