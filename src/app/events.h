/*
 * Holds the shared texts by which senders and listeners of dispatcher events find each other, plus
 * the one enum that travels as event data. DescribeEnum supplies the number-to-name table for that
 * enum.
 */
#pragma once

#include "model/enum_info.h"

namespace MERAK::LQ {

// Names of the events carried by the dispatcher.
struct Events {
    static constexpr const char* SCREEN_DIMENSIONS_CHANGED = "SCREEN_DIMENSIONS_CHANGED";
    static constexpr const char* SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED =
        "SCREEN_DIMENSIONS_CHANGED_1_FRAME_DELAYED";
    static constexpr const char* CONTINUE_PROMPT = "CONTINUE_PROMPT";
    static constexpr const char* RECOGNIZER_ERROR = "RECOGNIZER_ERROR";

    // The nested structs group only the C++ names. The texts carry no group prefix, so each must
    // stay unique across all groups.
    struct Adaptive {
        static constexpr const char* EXP_SHOWN = "EXP_SHOWN";
        static constexpr const char* LVL_UP_SHOWN = "LVL_UP_SHOWN";
        static constexpr const char* ADD_EXP = "ADD_EXP";
    };
    struct Tutorial {
        static constexpr const char* DEMO_CUSTOM_INPUT_COMPLETE = "DEMO_CUSTOM_INPUT_COMPLETE";
        static constexpr const char* STATS_TWEEN_COMPLETE = "STATS_TWEEN_COMPLETE";
    };
    struct Account {
        static constexpr const char* AUTHENTICATED = "AUTHENTICATED";
    };
    struct QA {
        static constexpr const char* SELECTED_DIALECT_CHANGED = "SELECTED_DIALECT_CHANGED";
        static constexpr const char* SHOW_QA_UNLOCK_INPUT = "SHOW_QA_UNLOCK_INPUT";
    };
    // The data of an input event, whose name is the key of the input field's variable.
    enum class Input { NONE = 0, RESET = 1, SELECT = 2 };
};

// The table is built on the first call and then shared by reference. Its pairs repeat the enum by
// hand, such as 1 with "RESET", so a new enumerator needs a pair here too.
inline const Common::Model::EnumInfo& DescribeEnum(Events::Input) {
    static const Common::Model::EnumInfo info("Input", {{0, "NONE"}, {1, "RESET"}, {2, "SELECT"}});
    return info;
}

} // namespace MERAK::LQ
