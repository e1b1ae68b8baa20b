#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/enum_info.h"

namespace MERAK::LQ {

// The outcome of testing one accent in one recorded word. Accent detection produces these while a
// recording result is built; the result only carries them to the accent statistics.
enum class AccentResultType : std::int32_t { NONE = 0, INCONLUSIVE = 1, CORRECT = 2, ACCENTED = 3 };

inline const MERAK::Common::Model::EnumInfo& DescribeEnum(AccentResultType) {
    static const MERAK::Common::Model::EnumInfo info(
        "ResultType", {{0, "NONE"}, {1, "INCONLUSIVE"}, {2, "CORRECT"}, {3, "ACCENTED"}});
    return info;
}

struct AccentResult {
    std::string id;  // accent id
    AccentResultType resultType = AccentResultType::NONE;
    float correctScore = 0.0f;
    float accentedScore = 0.0f;
};

// One inner list per examined word, in word order.
using AccentResults = std::vector<std::vector<AccentResult>>;

}  // namespace MERAK::LQ
