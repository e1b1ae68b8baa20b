#pragma once

#include <functional>
#include <string>

namespace MERAK::LQ {

// What the lessons ask of the screen controller, which sits above them: start-up installs the
// controller's operations here. A step that was never installed fails with a message naming it, so a
// lesson never moves on silently without its screen.
struct ScreenSteps {
    using Step = std::function<void()>;
    using TextStep = std::function<void(const std::string&)>;

    Step onLessonComplete; // Controller.OnLessonComplete
    Step onLessonAbort;    // Controller.OnLessonAbort
    Step onAbortConfirmed; // Controller.OnAbortConfirmed
    Step onIntroComplete;  // Controller.OnIntroComplete
    Step openLanguageMenu; // Controller.OpenLanguageMenu
    Step closeTeach;       // Controller.CloseTeach
    TextStep openTeach;    // Controller.OpenTeach(accent id)
    TextStep showCustom;   // Controller.ShowCustom(phrase)
    // "runtime.overlay" = the overlay named by its member name (NONE, WORD), reported to analytics
    // when it opens one.
    TextStep showOverlay;
    TextStep reportAchievement;  // an analytics achievement, by its text
    Step reportTutorialComplete; // the first-run introduction was completed

    // The installed steps; Install replaces them all.
    static ScreenSteps& Installed();
    static void Install(ScreenSteps steps);

    // Runs a step, throwing std::runtime_error("the screen step <name> is not installed") when absent.
    static void Run(const Step& step, const char* name);
    static void Run(const TextStep& step, const char* name, const std::string& argument);
};

} // namespace MERAK::LQ
