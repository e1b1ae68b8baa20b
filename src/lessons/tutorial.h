#pragma once

#include <cstdint>

#include "model/enum_info.h"

namespace MERAK::LQ {

// The hints that introduce the other screens after the first, second and third completed phrases,
// the guided tour of the statistics screen and the start of the custom-input demonstration. Its
// flags are persisted (TutorialPersisted) and never cleared. Main thread only.
class Tutorial {
public:
    enum class StatsState : std::int32_t {
        NONE = 0,
        PROGRESS = 1,
        TWEEN_TO_VOICE_PRINT = 2,
        VOICE_PRINT = 3,
        TWEEN_TO_TIPS = 4,
        TIPS = 5,
    };

    // Listens to "STATS_TWEEN_COMPLETE". (Start-up registers the persisted flags.)
    static void Init();

    // For every new adaptive phrase: true when a hint is shown now (adaptive practice then plays no
    // model audio).
    static bool Advancing();
    static void SuggestStats();
    static void SuggestCustom();
    static void SuggestSettings();
    static void SuggestTips();

    // Also starts the guided tour (PROGRESS) while it has never ended.
    static void OpeningStats();
    static void OpeningCustom();
    static void OpeningSettings();
    static void OpeningTip();
    static void FinishCustomTutorial();

    static void OnStatsProgressShown();
    static void OnStatsVoicePrintShown();
    static void OnStatsTipsShown();
    static void ConfirmStatsFlowShown();
    static void OnStatsTweenComplete();
};

inline const Common::Model::EnumInfo& DescribeEnum(Tutorial::StatsState) {
    static const Common::Model::EnumInfo info("StatsState", {{0, "NONE"},
                                                             {1, "PROGRESS"},
                                                             {2, "TWEEN_TO_VOICE_PRINT"},
                                                             {3, "VOICE_PRINT"},
                                                             {4, "TWEEN_TO_TIPS"},
                                                             {5, "TIPS"}});
    return info;
}

} // namespace MERAK::LQ
