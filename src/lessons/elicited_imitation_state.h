#pragma once

#include <cstdint>
#include <random>

#include "model/enum_info.h"

namespace MERAK::LQ {

// The elicited-imitation assessment: two random phrases, each heard and shown briefly, hidden, and
// repeated from memory; the result is the percentage of each attempt ("runtime.ei.result"). Its
// results are shown only, never committed. Main thread only.
class ElicitedImitationState {
public:
    enum class State : std::int32_t {
        INITIAL = 0,
        INSTRUCTIONS = 1,
        PROMPT = 2,
        PROCESSING = 3,
        COMPLETE = 4
    };
    enum class Stage : std::int32_t {
        INITIAL = 0,
        INTRO = 1,
        PRESENT = 2,
        WAIT = 3,
        RECORD_AVAILABLE = 4,
        RECORDING = 5,
        PROGRESS = 6,
    };

    // INSTRUCTIONS with two phrases drawn (each preferring one with model audio).
    static void Start();
    static void Accept();
    // Back to adaptive practice: a confirmed abort on the instructions or the results, otherwise an
    // aborted lesson.
    static void Abort();
    static void StartRecording();
    static void StopRecording();
    static void BeginStage();
    static void Advance();

    // The per-frame step.
    static void Update();

    static State CurrentState();
    static Stage CurrentStage();
    // For tests: the generator of the drawn phrases.
    static void Seed(unsigned seed);
};

inline const Common::Model::EnumInfo& DescribeEnum(ElicitedImitationState::State) {
    static const Common::Model::EnumInfo info(
        "State", {{0, "INITIAL"}, {1, "INSTRUCTIONS"}, {2, "PROMPT"}, {3, "PROCESSING"}, {4, "COMPLETE"}});
    return info;
}
inline const Common::Model::EnumInfo& DescribeEnum(ElicitedImitationState::Stage) {
    static const Common::Model::EnumInfo info("Stage", {{0, "INITIAL"},
                                                        {1, "INTRO"},
                                                        {2, "PRESENT"},
                                                        {3, "WAIT"},
                                                        {4, "RECORD_AVAILABLE"},
                                                        {5, "RECORDING"},
                                                        {6, "PROGRESS"}});
    return info;
}

} // namespace MERAK::LQ
