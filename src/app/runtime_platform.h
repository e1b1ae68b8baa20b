#pragma once

#include <cstdint>

#include "model/enum_info.h"

namespace MERAK::LQ {

// The platform the app runs on, as "runtime.system.platform" holds it.
enum class RuntimePlatform : std::int32_t { Unknown = 0, Linux = 1, Windows = 2, MacOS = 3, Android = 4, IPhone = 5 };

inline const Common::Model::EnumInfo& DescribeEnum(RuntimePlatform) {
    static const Common::Model::EnumInfo info(
        "RuntimePlatform", {{0, "Unknown"}, {1, "Linux"}, {2, "Windows"}, {3, "MacOS"}, {4, "Android"}, {5, "IPhone"}});
    return info;
}

// The platform this build runs on.
constexpr RuntimePlatform CurrentPlatform() {
#if defined(__linux__)
    return RuntimePlatform::Linux;
#elif defined(_WIN32)
    return RuntimePlatform::Windows;
#elif defined(__APPLE__)
    return RuntimePlatform::MacOS;
#else
    return RuntimePlatform::Unknown;
#endif
}

}  // namespace MERAK::LQ
