#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lessons/lesson_record.h"
#include "model/enum_info.h"

namespace MERAK::LQ {

// The prompt lesson: a prompt (a lesson phrase or a typed one) recorded, heard back and opened word
// by word, with the custom-input tutorial. Its visible state is in "runtime.lesson.UI_STATE" and
// "runtime.custom.tutorial_state". Main thread only.
class LessonState {
public:
    enum class State : std::int32_t { PROMPT = 0, WORD = 1, PHONEME = 2, WORD_STACK = 3, PHONEME_STACK = 4 };
    enum class UIState : std::int32_t { PROMPT = 0, WORD = 1, PHONEME = 2 };
    enum class TutorialState : std::int32_t { NONE = 0, INPUT = 1, DEMOING = 2, ACCEPT = 3 };

    // Makes the recorder call back OnRecordingSuccess and OnRecordingError, and listens to the event
    // "DEMO_CUSTOM_INPUT_COMPLETE"; at start-up, once the recorder exists.
    static void Init();

    // "runtime.lesson.prompt" = dataKey; state PROMPT; both records cleared.
    static void SetLesson(const std::string& dataKey);
    // Clears the focused word's record, then the prompt's.
    static void ResetResults();
    // The focused word's record while a word is open, else the prompt's.
    static LessonRecord::Provider CurrentDataProvider();

    // The record button, held down and released.
    static void StartRecording();
    static void StopRecording();
    // When a recognition ends, either way: the recorder is reset, so the learner may record again.
    static void OnRecordingSuccess();
    static void OnRecordingError();

    // Opens word `index` (among the shown prompt's words) in the word overlay, with the ratings of
    // the prompt's result when it has one. An index outside the words is refused (logged).
    static void FocusWord(int index);

    static void PromptComplete();
    static void AdvanceContent();
    static void PromptAbort();
    static void WordComplete();
    static void WordAbort();
    static void GoBackToPrompt();

    // The custom-input tutorial: INPUT, then DEMOING (only from INPUT), then ACCEPT when the
    // demonstration ends (only from DEMOING); StopTutorial ends it.
    static void StartTutorial();
    static void ShowInputDemo();
    static void DemoComplete();
    static void StopTutorial();

    static State CurrentState();

private:
    static void SetState(State state);
};

inline const Common::Model::EnumInfo& DescribeEnum(LessonState::State) {
    static const Common::Model::EnumInfo info(
        "State", {{0, "PROMPT"}, {1, "WORD"}, {2, "PHONEME"}, {3, "WORD_STACK"}, {4, "PHONEME_STACK"}});
    return info;
}
inline const Common::Model::EnumInfo& DescribeEnum(LessonState::UIState) {
    static const Common::Model::EnumInfo info("UIState", {{0, "PROMPT"}, {1, "WORD"}, {2, "PHONEME"}});
    return info;
}
inline const Common::Model::EnumInfo& DescribeEnum(LessonState::TutorialState) {
    static const Common::Model::EnumInfo info("TutorialState",
                                              {{0, "NONE"}, {1, "INPUT"}, {2, "DEMOING"}, {3, "ACCEPT"}});
    return info;
}

} // namespace MERAK::LQ
