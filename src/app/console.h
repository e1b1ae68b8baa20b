#pragma once

#include <ostream>
#include <string>

#include "app/headless_app.h"
#include "engine/ui/ui_root.h"
#include "shells/shell.h"

namespace MERAK::LQ {

// The testers' console over a started app. A line is one of:
//   ? TEXT        prints the expansion of the expression TEXT
//   get KEY       prints the variable read as text
//   set KEY TEXT  writes the rest of the line (blanks kept) as a text value
//   frames N      runs N frames
//   pause, quit   raise those events (quit runs the quit callbacks; later lines are refused)
//   press NAME, release NAME, click NAME
//                 a learner's finger on the button of a shown object (a path below the screens, or
//                 the name of any shown object): down, up, or down-up-click
//   tap X Y       a tap at a point of the screen, in pixels (buttons, links of labels)
//   type NAME TEXT
//                 focuses the input field of a shown object and types the rest of the line
//   dispatch EVENT [DATA]
//                 raises a named event of the dispatcher, with a text as its data
//   show          the shown objects of the screens as an indented text tree
// The screens are built (at 720 x 1280 pixels) the first time one of these lines needs them.
//   anything else a command line for the shell, run to completion (frames run while a command
//                 that finishes later is still working)
// Results go to `out`, one per line. A line fails when it is malformed or when it logs an error;
// RunLine then returns false and the failure is written to standard error with the line's number.
class Console {
public:
    Console(HeadlessApp& app, std::ostream& out);

    bool RunLine(const std::string& line, int lineNumber);

    // A command still unfinished after this many frames fails its line (it keeps running).
    static constexpr long kMaxCommandFrames = 60 * 60;
    // Frames run after the screens are built, for them to start and show the current state.
    static constexpr long kSettleFrames = 3;

private:
    bool RunShellLine(const std::string& line);
    // The screens' root, built on first use.
    tavimo::engine::ui::UiRoot& Screens();
    // Runs a line that acts on the screens; false with `why` when it cannot.
    bool RunScreenLine(const std::string& word, const std::string& rest, std::string& why);

    HeadlessApp& app_;
    std::ostream& out_;
    std::shared_ptr<Common::Shells::Shell> shell_;
};

} // namespace MERAK::LQ
