#pragma once

#include <cstdint>
#include <string>

#include "lessons/lesson_record.h"
#include "lessons/recognition_cycle.h"
#include "model/enum_info.h"

namespace MERAK::LQ {

class RecognitionJob;

// Adaptive practice, the home screen: an endless run of lesson phrases picked by the phrase history.
// Each phrase is heard, recorded and judged; moving on marks it used, commits its result and, once
// enough phrases have passed, opens a teach lesson for a triggered accent. Main thread only.
class AdaptiveController {
public:
    using RecogntionState = MERAK::LQ::RecogntionState;
    enum class TutorialState : std::int32_t {
        NONE = 0,
        CONTROLS = 1,
        STATS = 2,
        CUSTOM = 3,
        TIP = 4,
        SETTINGS = 5
    };
    enum class LessonPart : std::int32_t {
        NONE = 0,
        POTENTIAL = 1,
        INSTRUCTIONS = 2,
        PREP_FOR_WORDS = 3,
        WORD1 = 4,
        WORD2 = 5,
        WORD3 = 6,
        LOOKING_BAD = 7,
        LOOKING_GOOD = 8,
        SENTENCE1 = 9,
        SENTENCE2 = 10,
        SENTENCE3 = 11,
        RESULTS = 12,
    };

    // Registers the per-frame step and sets the lesson part NONE; at start-up.
    static void Init();

    static void Start();
    static void Resume();
    // The next phrase from the lesson cache; its model audio plays unless autoplay is off or the
    // tutorial shows a hint.
    static void AdvanceContent();
    static void SetLesson(const std::string& lessonId);
    static void ResetPhraseResults();
    static LessonRecord::Provider CurrentDataProvider();

    static void StartRecording();
    static void StopRecording();
    static void OnRecognitionComplete(RecognitionJob& job);
    static void OnRecognitionError(RecognitionJob& job);

    // The learner moves on (see the class comment).
    static void PromptComplete();
    // "runtime.adaptive.accented_text" for the current phrase and the active dialects.
    static void RecalculatedAccentedPrompt();

    static void SuggestStats();
    static void SuggestCustom();
    static void SuggestSettings();
    static void ShowTipTutorial();
    static void StopSuggestStats();
    static void StopSuggestCustom();
    static void StopSuggestSettings();
    static void StopSuggestTips();

    // The per-frame step: one second after a completed phrase, the next one.
    static void Update();

    static const std::string& CurrentLesson();
    static RecogntionState State();
};

inline const Common::Model::EnumInfo& DescribeEnum(AdaptiveController::TutorialState) {
    static const Common::Model::EnumInfo info(
        "TutorialState",
        {{0, "NONE"}, {1, "CONTROLS"}, {2, "STATS"}, {3, "CUSTOM"}, {4, "TIP"}, {5, "SETTINGS"}});
    return info;
}
inline const Common::Model::EnumInfo& DescribeEnum(AdaptiveController::LessonPart) {
    static const Common::Model::EnumInfo info("LessonPart", {{0, "NONE"},
                                                             {1, "POTENTIAL"},
                                                             {2, "INSTRUCTIONS"},
                                                             {3, "PREP_FOR_WORDS"},
                                                             {4, "WORD1"},
                                                             {5, "WORD2"},
                                                             {6, "WORD3"},
                                                             {7, "LOOKING_BAD"},
                                                             {8, "LOOKING_GOOD"},
                                                             {9, "SENTENCE1"},
                                                             {10, "SENTENCE2"},
                                                             {11, "SENTENCE3"},
                                                             {12, "RESULTS"}});
    return info;
}

} // namespace MERAK::LQ
