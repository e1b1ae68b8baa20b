/*
 * Plays a learner's actions against the headless app, taking one line at a time from a script or
 * from standard input. Waiting, taking a picture and recording are handled here, and other lines
 * go to the console. A recording line finds the text on display, obtains samples for it and feeds
 * them to the microphone backend while the record button is held. Listeners print the watched
 * variables as they change, which makes the output a log of the run. The microphone and the
 * listeners are put in place before start-up. A failed line doesn't end the run, but makes the
 * exit code 1.
 */
#include "cli/session_command.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/console.h"
#include "cli/app_options.h"
#include "cli/session_voice.h"
#include "engine/audio/microphone.h"
#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/log.h"
#include "engine/object_tree.h"
#include "engine/ui/ui_root.h"
#include "lessons/record_button.h"
#include "model/globals.h"
#include "model/vars.h"
#include "views/app_screens.h"

namespace tavimo::cli {
namespace {

using MERAK::Common::Model::Globals;
using MERAK::Common::Model::Vars;

// An empty script means that lines come from standard input. The say flag is only checked against
// wavDir, since speaking is what happens without a folder.
struct SessionArgs {
    std::string script;
    std::string wavDir;
    bool say = false;
};

// The variables whose changes a session prints, with the label of each line.
const std::pair<const char*, const char*> kWatched[] = {
    {"runtime.screen", "screen"},
    {"runtime.overlay", "overlay"},
    {"pronunciation.RECORDING_STATE", "recorder"},
    {"runtime.intro.state", "intro"},
    {"runtime.intro.stage", "intro stage"},
    {"runtime.ei.state", "assessment"},
    {"runtime.ei.stage", "assessment stage"},
    {"runtime.adaptive.recognition_state", "adaptive"},
    {"runtime.adaptive.summary", "adaptive score"},
    {"runtime.adaptive.tutorial_state", "hint"},
    {"runtime.tutorial.stats_state", "statistics tour"},
    {"runtime.teach.lesson_part", "teach"},
    {"runtime.teach.recognition_state", "teach recording"},
    {"runtime.teach.summary", "teach score"},
    {"runtime.custom.UI_STATE", "custom input"},
    {"runtime.lesson_translation.state", "translation"},
    {"runtime.lesson_translation.text", "translated"},
};

void Print(const std::string& label, const std::string& value) {
    std::cout << label << ": " << value << "\n";
}

// Registers one printing listener for each watched variable, plus separate ones for the prompts,
// whose text needs its own handling.
void Watch() {
    Globals& globals = Globals::Instance();
    for (const auto& [key, label] : kWatched) {
        // The listener outlives this loop, so it captures its own string copy of the label.
        std::string name = label;
        globals.AddListener(
            key,
            Globals::OnChange(MERAK::Common::Model::ListenerOwner(), MERAK::Common::Model::ListenerKey(),
                              [name](const MERAK::Common::Model::Value& value) {
                                  Print(name, MERAK::Common::Model::Convert<std::string>(value));
                              }),
            false);
    }
    // The prompts: the adaptive phrase (by its sheet row), the teach item and a typed phrase.
    globals.AddListener(Vars::Lesson::PROMPT,
                        Globals::OnChangeOf<std::string>(
                            MERAK::Common::Model::ListenerOwner(), MERAK::Common::Model::ListenerKey(),
                            [](const std::string& row) {
                                // The variable holds the key of a sheet row, not the words, so the
                                // text is looked up under that key with .text added.
                                Print("prompt", Globals::Instance().Get<std::string>(row + ".text"));
                            }),
                        false);
    globals.AddListener("runtime.teach.prompt.text",
                        Globals::OnChangeOf<std::string>(
                            MERAK::Common::Model::ListenerOwner(), MERAK::Common::Model::ListenerKey(),
                            [](const std::string& text) { Print("teach prompt", text); }),
                        false);
}

// The text the learner reads on the screen shown now.
std::string ShownPrompt() {
    Globals& globals = Globals::Instance();
    std::string screen = globals.Get<std::string>("runtime.screen");
    auto lessonText = [&](const std::string& id) {
        return globals.Get<std::string>("sheet.lessons." + id + ".text");
    };
    // The overlay is tested first because it can be open over a screen, and the learner then reads
    // the focused word instead of that screen's prompt.
    if (globals.Get<std::string>("runtime.overlay") == "WORD")
        return globals.Get<std::string>("runtime.lesson.focused_word.text");
    if (screen == "TEACH") return globals.Get<std::string>("runtime.teach.prompt.text");
    // The intro and the assessment store a lesson id; an id of 12 is read from
    // sheet.lessons.12.text.
    if (screen == "INTRO") return lessonText(globals.Get<std::string>(Vars::Intro::ID));
    if (screen == "ELICITED_IMITATION")
        return lessonText(globals.Get<std::string>(Vars::ElicitedImitation::ID));
    // Other screens use the lesson prompt, which takes two lookups: the first gives the row key,
    // the second the text in that row.
    return globals.Get<std::string>(globals.Get<std::string>(Vars::Lesson::PROMPT) + ".text");
}

// Carries out script lines one by one. It keeps references to the app, the microphone and the
// voice, so these must outlive it, and its console drives the same app.
class Session {
public:
    Session(MERAK::LQ::HeadlessApp& app, SessionMicrophone& microphone, SessionVoice& voice)
        : app_(app), microphone_(microphone), voice_(voice), console_(app, std::cout) {}

    // Returns false when the line could not be carried out, after printing the reason with the
    // line number for the verbs handled here. The caller decides whether to go on.
    bool RunLine(const std::string& line, int number) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "wait") {
            double seconds = 0;
            // A missing or unreadable number, a negative one and one above 600 are all refused
            // before any frame runs.
            if (!(words >> seconds) || seconds < 0 || seconds > 600) {
                std::cerr << "session: line " << number << ": wait takes a number of seconds (at most 600)\n";
                return false;
            }
            Wait(seconds);
            return true;
        }
        if (verb == "screenshot") {
            std::string file;
            words >> file;
            if (file.empty()) {
                std::cerr << "session: line " << number << ": usage: screenshot FILE.png\n";
                return false;
            }
            Screenshot(file);
            return true;
        }
        // The whole line is passed on, not just the verb, so the console can parse its own
        // arguments. Blank lines go there too.
        if (verb != "record") return console_.RunLine(line, number);
        std::string accent;
        words >> accent;
        return Record(accent, number);
    }

private:
    // Runs frames until the engine time has moved on by `seconds` (the lessons' pauses are timed).
    void Wait(double seconds) {
        // The deadline is in engine time, so the number of frames it takes is not fixed. Quitting
        // ends the wait early.
        double until = app_.Loop().Time() + seconds;
        while (app_.Loop().Time() < until && !app_.Quitted()) {
            app_.Loop().Http().WaitForActivity(1.0 / 60);
            app_.RunFrames(1);
        }
    }

    // Draws the screens as they are now (built at 720 x 1280 on first use, as the console builds them).
    void Screenshot(const std::string& file) {
        // Screens that a console line has already built are reused, so the picture shows their
        // present state.
        engine::ui::UiRoot* root = engine::ui::UiRoot::Find(engine::ObjectTree::Instance());
        if (!root) {
            root = &MERAK::LQ::views::BuildAppScreens(engine::ObjectTree::Instance(), kWidth, kHeight);
            app_.RunFrames(MERAK::LQ::Console::kSettleFrames);
        }
        // These frames run for a reused root as well, so that changes made by the preceding line
        // can settle before drawing.
        app_.RunFrames(MERAK::LQ::Console::kSettleFrames);
        engine::OffscreenCanvas canvas(kWidth, kHeight);
        canvas.Render(*root);
        canvas.SavePng(file);
        std::cout << "screenshot: " << file << "\n";
    }
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 1280;

    // Holds the record button while the recording is heard, then lets the recognition finish.
    bool Record(const std::string& accent, int number) {
        // The prompt is read before the button is pressed, because recording may change what is on
        // display.
        std::string text = ShownPrompt();
        std::string error;
        std::vector<float> samples = voice_.Next(text, accent, error);
        // Nothing has been pressed yet, so a failure to get samples leaves the recorder as it was.
        if (samples.empty()) {
            std::cerr << "session: line " << number << ": " << error << "\n";
            return false;
        }
        std::cout << "record: \"" << text << "\"" << (accent.empty() ? "" : " with " + accent) << "\n";
        // The intro and the assessment have record buttons of their own.
        std::string screen = Globals::Instance().Get<std::string>("runtime.screen");
        // The name becomes the front of a console command: on INTRO, intro gives
        // intro_start_recording and later intro_stop_recording. An empty name means the shared
        // lesson button is used.
        std::string own = screen == "INTRO" ? "intro" : screen == "ELICITED_IMITATION" ? "ei" : "";
        if (own.empty())
            MERAK::LQ::LessonRecordButton::Press();
        else if (!console_.RunLine(own + "_start_recording", number))
            return false;
        // Samples are handed over only once the recorder has been started, so the beginning of the
        // speech falls inside the recording.
        microphone_.Say(std::move(samples));
        while (!microphone_.Done() && !app_.Quitted())
            app_.RunFrames(1);
        // Ten more frames run with the button still held, so the release doesn't directly follow
        // the last samples.
        app_.RunFrames(10);
        if (own.empty())
            MERAK::LQ::LessonRecordButton::Release();
        else if (!console_.RunLine(own + "_stop_recording", number))
            return false;
        // At least four frames run before an idle connection ends the loop, since the request may
        // not have been sent in the first ones. The loop stops after 3000 frames at the latest.
        // The return value tells that the recording was played, not how it was recognised.
        for (int frame = 0; frame < kRecognitionFrames && !app_.Quitted(); ++frame) {
            app_.Loop().Http().WaitForActivity(0.01);
            app_.RunFrames(1);
            if (app_.Loop().Http().InFlight() == 0 && frame > 2) break;
        }
        return true;
    }

    static constexpr int kRecognitionFrames = 3000;

    MERAK::LQ::HeadlessApp& app_;
    SessionMicrophone& microphone_;
    SessionVoice& voice_;
    MERAK::LQ::Console console_;
};

int RunSession(const CommonOptions& common, const SessionArgs& args) {
    // Contradictory options and a missing folder give exit code 2, while failures after this point
    // give 1.
    if (!args.wavDir.empty() && args.say) {
        std::cerr << "session: choose one of --wav-dir DIR and --say\n";
        return 2;
    }
    if (!args.wavDir.empty() && !std::filesystem::is_directory(args.wavDir)) {
        std::cerr << "session: " << args.wavDir << " is not a folder\n";
        return 2;
    }
    auto microphone = std::make_unique<SessionMicrophone>();
    // Ownership moves to the global microphone below, so this reference is kept to feed samples
    // later. It is valid only while that backend stays installed.
    SessionMicrophone& heard = *microphone;
    engine::audio::Microphone::Instance().SetBackend(std::move(microphone));
    SessionVoice voice(args.wavDir);

    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    options.pacedFrames = false;
    MERAK::LQ::HeadlessApp app(options);
    // Listening begins before start-up so that the changes start-up makes are printed too.
    Watch();
    if (!app.Start()) {
        std::cerr << "session: start-up failed (see the errors above)\n";
        return 1;
    }
    app.RunFrames(1);
    Session session(app, heard, voice);
    bool ok = true;
    int number = 0;
    // Numbers lines from 1 and runs each one even after an earlier failure. Flushing after each
    // line lets a program that reads the output through a pipe see the results before it sends the
    // next line.
    auto run = [&](const std::string& line) {
        ok = session.RunLine(line, ++number) && ok;
        std::cout.flush();
    };
    std::string line;
    if (!args.script.empty()) {
        std::ifstream script(args.script);
        if (!script) {
            std::cerr << "session: cannot read the script " << args.script << "\n";
            return 1;
        }
        // Quitting is tested before reading, so no further line is taken from the input once the
        // app has quit.
        while (!app.Quitted() && std::getline(script, line))
            run(line);
    } else {
        while (!app.Quitted() && std::getline(std::cin, line))
            run(line);
    }
    app.Quit();
    return ok ? 0 : 1;
}

} // namespace

void AddSessionCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    // Shared with the callback, which runs during parsing after this function has returned. The
    // two references it captures must still be alive then.
    auto args = std::make_shared<SessionArgs>();
    CLI::App* command =
        app.add_subcommand("session", "run the app headless through a script of a learner's actions");
    command->add_option("--script", args->script, "a file of console lines and record [ACCENT] lines");
    command->add_option("--wav-dir", args->wavDir, "recordings to play, one per record line, in name order");
    command->add_flag("--say", args->say, "speak each prompt with the synthesiser (the default)");
    command->callback([&common, &exit_code, args] {
        // An exception from anywhere in the run becomes a message and exit code 1, instead of
        // passing out through the option parser.
        try {
            exit_code = RunSession(common, *args);
        } catch (const std::exception& failure) {
            std::cerr << "session: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

} // namespace tavimo::cli
