#pragma once
// The process's launch arguments, as the managers ask about them.
#include <algorithm>
#include <string_view>

#include "platform/core/DeviceProfile.hpp"

namespace quorvo::managers::detail {

inline constexpr std::string_view uiTestingArgument = "--uitesting";

/// Whether `argument` is exactly one of the launch arguments.
inline bool hasLaunchArgument(std::string_view argument) {
    return platform::readDeviceProfile([argument](const platform::DeviceProfile& profile) {
        return std::find(profile.launchArguments.begin(), profile.launchArguments.end(), argument) !=
               profile.launchArguments.end();
    });
}

}  // namespace quorvo::managers::detail
