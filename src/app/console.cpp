/*
 * Runs one line of console text and reports whether it worked. RunLine picks a handler by the
 * first word: expressions, variables, frames, pause and quit are dealt with on the spot, screen
 * words go to RunScreenLine, and the remaining lines go to the shell through RunShellLine. Results
 * go to the given stream, failures with their line number to standard error. A line fails if its
 * handler rejects it, if a standard exception reaches RunLine, or if an error is logged while it
 * runs.
 */
#include "app/console.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <vector>

#include "engine/log.h"
#include "engine/object_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_tree_text.h"
#include "model/dispatcher.h"
#include "model/expressions.h"
#include "model/globals.h"
#include "views/app_screens.h"

namespace MERAK::LQ {
namespace {

namespace engine = tavimo::engine;
using Common::Model::Globals;

std::string Trim(const std::string& text) {
    // A carriage return is trimmed like a blank, so a line read from a file with CRLF endings
    // still matches the plain command words.
    std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Counts the failures logged while it lives, whichever part of the app logs them.
class FailureCounter {
public:
    FailureCounter() {
        handle_ = engine::AddLogReceiver([this](engine::LogType type, const std::string&) {
            if (type == engine::LogType::Error || type == engine::LogType::Exception ||
                type == engine::LogType::Assert) {
                ++failures;
            }
        });
    }
    ~FailureCounter() { engine::RemoveLogReceiver(handle_); }
    // The log receiver holds this object's address, and a copy would remove the same handle a
    // second time.
    FailureCounter(const FailureCounter&) = delete;
    FailureCounter& operator=(const FailureCounter&) = delete;
    int failures = 0;

private:
    int handle_;
};

// The word after the first one, and the rest of the line after that word's first blank.
void SplitFirst(const std::string& text, std::string& word, std::string& rest) {
    // Cuts at the first blank only: "a  b" gives "a" and " b". Without a blank the whole text is
    // the word and the rest is empty.
    std::size_t blank = text.find(' ');
    word = text.substr(0, blank);
    rest = blank == std::string::npos ? "" : text.substr(blank + 1);
}

bool IsScreenVerb(const std::string& word) {
    return word == "press" || word == "release" || word == "click" || word == "tap" || word == "drag" ||
           word == "wheel" || word == "type" || word == "dispatch" || word == "show";
}

// A whole number of pixels, or no value.
std::optional<float> Pixels(const std::string& text) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12" passes, while "12px", "12.5", "+12", "-3" and a
    // value too large for a long do not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return static_cast<float>(value);
}

// The blank-separated words of a line.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string rest = text;
    while (!rest.empty()) {
        std::string word;
        // The rest is both input and output here. This works because SplitFirst sets the word
        // before it overwrites the rest. Repeated blanks yield empty words, which are skipped
        // below.
        SplitFirst(rest, word, rest);
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

// A whole number of wheel notches, either sign, or no value.
std::optional<float> Notches(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<float>(value);
}

} // namespace

// The stream is not copied, so it must outlive the console. One shell serves all lines.
Console::Console(HeadlessApp& app, std::ostream& out)
    : app_(app), out_(out), shell_(Common::Shells::Shell::Create()) {}

bool Console::RunLine(const std::string& rawLine, int lineNumber) {
    std::string line = Trim(rawLine);
    // An empty line succeeds even after the app has quit, because this check comes first.
    if (line.empty()) return true;
    auto fail = [&](const std::string& why) {
        std::cerr << "console: line " << lineNumber << ": " << why << "\n";
        return false;
    };
    if (app_.Quitted()) return fail("the app has quit");

    // Counting starts before the line is run, so an error that is logged without an exception
    // still fails it.
    FailureCounter counter;
    std::string word, rest;
    SplitFirst(line, word, rest);
    try {
        if (word == "?") {
            out_ << Common::Model::Expressions::Instance().Evaluate(rest) << "\n";
        } else if (line[0] == '?') {
            out_ << Common::Model::Expressions::Instance().Evaluate(line.substr(1)) << "\n";
        } else if (word == "get") {
            if (rest.empty() || rest.find(' ') != std::string::npos) return fail("usage: get KEY");
            out_ << Globals::Instance().Get<std::string>(rest) << "\n";
        } else if (word == "set") {
            // The value keeps its blanks as typed: take it from the line before trimming its end.
            std::string untrimmed = rawLine.substr(rawLine.find_first_not_of(" \t"));
            if (!untrimmed.empty() && untrimmed.back() == '\r') untrimmed.pop_back();
            std::string key, value, ignored;
            SplitFirst(untrimmed, ignored, rest);
            // Only blanks before the key are dropped. For "set  name  a b " the key is "name" and
            // the value " a b ", since just one blank separates them. "set name" stores an empty
            // text.
            rest.erase(0, rest.find_first_not_of(' '));
            SplitFirst(rest, key, value);
            if (key.empty()) return fail("usage: set KEY TEXT");
            Globals::Instance().Set(key, value);
        } else if (word == "frames") {
            long count = 0;
            auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
            if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() || count < 0) {
                return fail("usage: frames N (a whole number, 0 or more)");
            }
            app_.RunFrames(count);
        } else if (IsScreenVerb(word)) {
            std::string why;
            if (!RunScreenLine(word, rest, why)) return fail(why);
        } else if (line == "pause") {
            // Pause and quit are compared with the whole line, so "quit now" goes to the shell
            // instead.
            app_.Pause();
        } else if (line == "quit") {
            app_.Quit();
        } else if (!RunShellLine(line)) {
            return fail("the command did not finish within " + std::to_string(kMaxCommandFrames) + " frames");
        }
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
    if (counter.failures > 0) return fail("failed (see the errors above)");
    return true;
}

tavimo::engine::ui::UiRoot& Console::Screens() {
    // An existing root is reused, so the screens are built and given their settling frames only
    // when none is found.
    if (auto* root = engine::ui::UiRoot::Find(engine::ObjectTree::Instance())) return *root;
    engine::ui::UiRoot& root = views::BuildAppScreens(engine::ObjectTree::Instance(), 720, 1280);
    // Frames for the screens to start and show the current state.
    app_.RunFrames(kSettleFrames);
    return root;
}

bool Console::RunScreenLine(const std::string& word, const std::string& rest, std::string& why) {
    if (word == "show") {
        out_ << engine::ui::ShownTreeText(*Screens().Object());
        return true;
    }
    if (word == "dispatch") {
        // Dispatching does not call Screens(), so an event sent before another screen word has
        // needed them does not cause them to be built.
        std::string event, data;
        SplitFirst(rest, event, data);
        // The comma sets the message first and then returns false; the lines below use the same
        // form.
        if (event.empty()) return why = "usage: dispatch EVENT [DATA]", false;
        if (data.empty())
            Common::Model::Dispatcher::Instance().Dispatch(event);
        else
            Common::Model::Dispatcher::Instance().Dispatch(event, data);
        return true;
    }
    engine::ui::UiRoot& root = Screens();
    if (word == "tap") {
        std::string x, y;
        SplitFirst(rest, x, y);
        auto px = Pixels(x), py = Pixels(y);
        // Y is everything after the first blank, so "tap 10 20 30" is refused because "20 30" is
        // not a number.
        if (!px || !py) return why = "usage: tap X Y (pixels, whole numbers)", false;
        root.Tap({*px, *py});
        return true;
    }
    if (word == "drag") {
        std::vector<std::string> words = Words(rest);
        std::vector<float> at;
        for (const std::string& w : words)
            if (auto p = Pixels(w)) at.push_back(*p);
        // Both counts are needed: "drag 1 2 x 3 4" holds four numbers but five words.
        if (words.size() != 4 || at.size() != 4)
            return why = "usage: drag X1 Y1 X2 Y2 (pixels, whole numbers)", false;
        root.Drag({at[0], at[1]}, {at[2], at[3]});
        return true;
    }
    if (word == "wheel") {
        std::vector<std::string> words = Words(rest);
        std::optional<float> px, py, notches;
        // With a wrong number of words all three values stay empty, so the one check below covers
        // that case too.
        if (words.size() == 3) px = Pixels(words[0]), py = Pixels(words[1]), notches = Notches(words[2]);
        if (!px || !py || !notches)
            return why = "usage: wheel X Y NOTCHES (pixels; whole notches, positive towards the end)", false;
        root.Wheel({*px, *py}, *notches);
        return true;
    }
    std::string name, text;
    if (word == "type") {
        SplitFirst(rest, name, text);
    } else {
        // Outside "type" the whole rest is the name, which may therefore contain blanks.
        name = rest;
    }
    if (name.empty()) return why = "usage: " + word + (word == "type" ? " NAME TEXT" : " NAME"), false;
    root.UpdateLayout();
    engine::GameObject* object = engine::ui::FindShown(*root.Object(), name);
    if (object == nullptr) return why = "no shown object " + name, false;
    if (word == "type") {
        auto input = object->GetComponent<engine::ui::InputField>();
        if (!input) return why = name + " is not an input field", false;
        input->Focus();
        input->Type(text);
        return true;
    }
    auto button = object->GetComponent<engine::ui::Button>();
    if (!button || !button->Enabled()) return why = name + " is not a button", false;
    // A click is a press, a release and then the click itself. Press and release also work alone,
    // so a button can be held across lines, as in "press NAME", "frames 30", "release NAME".
    if (word == "press" || word == "click") button->Press();
    if (word == "release" || word == "click") button->Release();
    if (word == "click") button->Click();
    return true;
}

bool Console::RunShellLine(const std::string& line) {
    shell_->Run(line);
    // A command that ends within Run costs no frames. Otherwise the app advances one frame at a
    // time until the command ends, the limit is reached or the app quits.
    for (long frame = 0; shell_->InCommand() && frame < kMaxCommandFrames && !app_.Quitted(); ++frame) {
        app_.RunFrames(1);
    }
    return !shell_->InCommand();
}

} // namespace MERAK::LQ
