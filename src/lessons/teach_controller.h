#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lessons/adaptive_controller.h"
#include "lessons/lesson_record.h"
#include "lessons/recognition_cycle.h"

namespace MERAK::LQ {

class RecognitionJob;

// The teach lesson for one accent: an explanation, instructions, three words that exercise it, an
// encouragement, three practice sentences and a result page. Each word or sentence runs the recording
// cycle of adaptive practice with the teach variables; ending the lesson marks the accent taught.
// Main thread only.
class TeachController {
public:
    using RecogntionState = MERAK::LQ::RecogntionState;
    using LessonPart = AdaptiveController::LessonPart;

    // Registers the per-frame step and "runtime.teach.prompt_location"; at start-up.
    static void Init();

    // Prepares the lesson for the accent; the screen shows POTENTIAL.
    static void Teach(const std::string& accent);
    // The continue button: the next part.
    static void AcceptTeach();
    // The learner finished the current item: PROGRESS, then one second later the next part.
    static void PromptComplete();
    static void AdvanceContent();
    static void AdvanceTeachingContent();
    static void SetLesson(const std::string& text, const std::string& lessonId);
    static LessonRecord::Provider CurrentDataProvider();
    static void ResetPhraseResults();

    static void StartRecording();
    static void StopRecording();
    static void OnRecognitionComplete(RecognitionJob& job);
    static void OnRecognitionError(RecognitionJob& job);

    // Marks the accent taught, clears the lesson, wakes the background scorer and closes the screen.
    static void ExitTeach();

    // `count` indices of `size` entries: 0 to count - 1 shuffled when there are more than `count`,
    // else every index in order.
    static std::vector<int> GetRandomSubset(std::size_t size, std::size_t count, std::mt19937& random);

    // The per-frame step.
    static void Update();

    static LessonPart CurrentPart();
    static RecogntionState State();
    // For tests: the generator of the random subsets.
    static void Seed(unsigned seed);
};

} // namespace MERAK::LQ
