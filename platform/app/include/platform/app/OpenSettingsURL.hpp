#pragma once
// `UIApplication.openSettingsURLString`: the address that, handed to
// `Application::open`, opens the system settings page of the app.
#include <string_view>

namespace platform::app {

inline constexpr std::string_view openSettingsURLString = "app-settings:";

}  // namespace platform::app
