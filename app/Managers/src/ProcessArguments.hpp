#pragma once
// The process's launch arguments, as the managers ask about them.
#include <algorithm>
#include <string_view>

#include "platform/core/DeviceProfile.hpp"

namespace quorvo::managers::detail {

inline constexpr std::string_view uiTestingArgument = "--uitesting";

/// Whether `argument` is exactly one of the launch arguments.
inline bool hasLaunchArgument(std::string_view argument) {
    const auto arguments = platform::deviceProfile().launchArguments;
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

}  // namespace quorvo::managers::detail
