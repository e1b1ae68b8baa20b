/*
 * Routes a button press to one of three lesson controllers and remembers the choice in a static
 * until the release. The memory matters because the screen may change while the button is held:
 * after a press on ADAPTIVE and a switch to TEACH, the release still stops the adaptive recording.
 */
#include "lessons/record_button.h"

#include <string>

#include "lessons/adaptive_controller.h"
#include "lessons/lesson_state.h"
#include "lessons/teach_controller.h"
#include "model/globals.h"

namespace MERAK::LQ {

namespace {

enum class Target { NONE, PROMPT, ADAPTIVE, TEACH };

Target& Pressed() {
    static Target target = Target::NONE;
    return target;
}

Target OnScreen() {
    // A word opened on top of a prompt records on its own, whichever screen is below it.
    if (LessonState::CurrentState() == LessonState::State::WORD_STACK) return Target::PROMPT;
    std::string screen = Common::Model::Globals::Instance().Get<std::string>("runtime.screen");
    if (screen == "ADAPTIVE") return Target::ADAPTIVE;
    if (screen == "TEACH") return Target::TEACH;
    // Any other screen name counts as the prompt lesson, so a press never stores NONE.
    return Target::PROMPT;
}

} // namespace

void LessonRecordButton::Press() {
    Pressed() = OnScreen();
    switch (Pressed()) {
    case Target::ADAPTIVE:
        AdaptiveController::StartRecording();
        break;
    case Target::TEACH:
        TeachController::StartRecording();
        break;
    default:
        LessonState::StartRecording();
        break;
    }
}

void LessonRecordButton::Release() {
    Target target = Pressed();
    // Cleared before the call, so a further release without a new press finds NONE and does
    // nothing.
    Pressed() = Target::NONE;
    switch (target) {
    case Target::ADAPTIVE:
        AdaptiveController::StopRecording();
        break;
    case Target::TEACH:
        TeachController::StopRecording();
        break;
    case Target::PROMPT:
        LessonState::StopRecording();
        break;
    case Target::NONE:
        break;
    }
}

} // namespace MERAK::LQ
