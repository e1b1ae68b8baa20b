#pragma once

#include <cstdint>

#include "model/enum_info.h"

namespace MERAK::LQ {

// What the app shows: one full screen ("runtime.screen") and at most one overlay above it
// ("runtime.overlay"). The screen widgets watch these variables; nothing else decides visibility.
struct States {
    enum class Screens : std::int32_t {
        INTRO = 0,
        CUSTOM_PRACTICE = 1,
        CUSTOM_ENTRY = 2,
        CONFIRM_CANCEL = 3, // no code sets it; screens may still name it
        ELICITED_IMITATION = 4,
        LANGUAGE_SELECT = 5,
        ADAPTIVE = 6,
        TEACH = 7,
        STATS = 8,
        WELCOME = 9,
        CATEGORIES = 10,
        ACCOUNT = 11,
    };

    // Values 1 and 4 are not used.
    enum class Overlay : std::int32_t { NONE = 0, WORD = 2, TIP = 3, TRANSLATION = 5 };
};

inline const Common::Model::EnumInfo& DescribeEnum(States::Screens) {
    static const Common::Model::EnumInfo info("Screens", {{0, "INTRO"},
                                                          {1, "CUSTOM_PRACTICE"},
                                                          {2, "CUSTOM_ENTRY"},
                                                          {3, "CONFIRM_CANCEL"},
                                                          {4, "ELICITED_IMITATION"},
                                                          {5, "LANGUAGE_SELECT"},
                                                          {6, "ADAPTIVE"},
                                                          {7, "TEACH"},
                                                          {8, "STATS"},
                                                          {9, "WELCOME"},
                                                          {10, "CATEGORIES"},
                                                          {11, "ACCOUNT"}});
    return info;
}

inline const Common::Model::EnumInfo& DescribeEnum(States::Overlay) {
    static const Common::Model::EnumInfo info("Overlay",
                                              {{0, "NONE"}, {2, "WORD"}, {3, "TIP"}, {5, "TRANSLATION"}});
    return info;
}

} // namespace MERAK::LQ
