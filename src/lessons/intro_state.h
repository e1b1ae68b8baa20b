#pragma once

#include <cstdint>

#include "model/enum_info.h"

namespace MERAK::LQ {

// The first-run introduction: welcome, film, privacy, explanation, then the intro phrases of the
// learner's language, each presented, recorded and (at the end) committed to the statistics, so the
// voice print starts with a first picture of the learner. Only the first recognised recording is
// waited for. Main thread only.
class IntroState {
public:
    enum class State : std::int32_t {
        WELCOME = 0,
        MOVIE = 1,
        EXPLANATION = 2,
        PRIVACY = 3,
        PROMPT_INSTRUCTIONS = 4,
        PROMPT = 5,
        PROCESSING = 6,
        VOICE_PRINT = 7,
    };
    enum class Stage : std::int32_t {
        INITIAL = 0,
        TUTORIAL_LISTEN = 1,
        INTRO = 2,
        PRESENT = 3,
        TUTORIAL_RECORD = 4,
        RECORD_AVAILABLE = 5,
        RECORDING = 6,
        WAIT_FOR_FIRST_SUCCESS = 7,
        TUTORIAL_UNRECOGNIZED = 8,
        PROGRESS = 9,
    };

    // WELCOME with no phrases; registers the per-frame step the first time. At start-up.
    static void Start();
    // The next page.
    static void Accept();
    // Straight to the end, which still finishes the intro.
    static void Skip();
    static void StartRecording();
    static void StopRecording();
    // The intro phrases of "persist.settings.language", or of the row "default".
    static void GetIntros();
    static void BeginStage();
    static void PlayPompt();
    static void Advance();
    // Commits every result, in order, to the statistics.
    static void ProcessResults();
    static void Finish();

    // The per-frame step.
    static void Update();

    static State CurrentState();
    static Stage CurrentStage();
};

inline const Common::Model::EnumInfo& DescribeEnum(IntroState::State) {
    static const Common::Model::EnumInfo info("State", {{0, "WELCOME"},
                                                        {1, "MOVIE"},
                                                        {2, "EXPLANATION"},
                                                        {3, "PRIVACY"},
                                                        {4, "PROMPT_INSTRUCTIONS"},
                                                        {5, "PROMPT"},
                                                        {6, "PROCESSING"},
                                                        {7, "VOICE_PRINT"}});
    return info;
}
inline const Common::Model::EnumInfo& DescribeEnum(IntroState::Stage) {
    static const Common::Model::EnumInfo info("Stage", {{0, "INITIAL"},
                                                        {1, "TUTORIAL_LISTEN"},
                                                        {2, "INTRO"},
                                                        {3, "PRESENT"},
                                                        {4, "TUTORIAL_RECORD"},
                                                        {5, "RECORD_AVAILABLE"},
                                                        {6, "RECORDING"},
                                                        {7, "WAIT_FOR_FIRST_SUCCESS"},
                                                        {8, "TUTORIAL_UNRECOGNIZED"},
                                                        {9, "PROGRESS"}});
    return info;
}

} // namespace MERAK::LQ
