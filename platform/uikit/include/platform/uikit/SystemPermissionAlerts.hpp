#pragma once
// The system's permission alerts on screen: once installed, every prompt
// that a stand-in asks through platform::PermissionPrompts waits for the
// user and shows as an alert in a window of its own above the application
// (window level alert + 1), one prompt at a time, oldest first. Tapping one
// of its buttons, or `PermissionPrompts::answer(NAME, ...)`, answers it; the
// alert then goes and the next waiting prompt (if any) shows. The alert's
// view carries the identifier "SystemPermissionAlert.NAME".
// Main thread only; the state resets with the world.
//
//   SystemPermissionAlerts::install();   // the host, or a test
//   ... the app asks for notifications ...
//   ui.alertAction("Allow");
#include <string_view>

namespace platform::ui {

class SystemPermissionAlerts {
public:
    static constexpr std::string_view identifierPrefix = "SystemPermissionAlert.";

    /// Makes the prompts interactive and draws them.
    static void install();
};

}  // namespace platform::ui
