#pragma once
// The process's launch arguments, as the managers ask about them.
#include <algorithm>
#include <string_view>

#include "platform/core/DeviceProfile.hpp"

namespace quorvo::managers::detail {

inline constexpr std::string_view uiTestingArgument = "--uitesting";

using platform::hasLaunchArgument;

}  // namespace quorvo::managers::detail
