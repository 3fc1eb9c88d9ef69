#pragma once
// Where the launch came from when a notification opened the app before the
// splash screen reported the launch; one per process.
#include <optional>
#include <string_view>

namespace quorvo::app {

/// Where the launch came from when a notification was opened before the
/// splash screen reported the launch; one per process.
class AppLaunchSource {
public:
    enum class PushKind { keychainToUserDefaultsSynchronization, undefined };

    /// Nothing until a notification opened the app before the report.
    static std::optional<PushKind> pushNotificationOpened();
    static void setPushNotificationOpened(PushKind kind);
    /// Whether the launch has been reported (later taps change nothing).
    static bool launchReported();
    /// Called once the launch report has been sent.
    static void markLaunchReported();

    /// "keychainToUserDefaultsSynchronization" or "undefined".
    static std::string_view name(PushKind kind);

    AppLaunchSource() = delete;
};

}  // namespace quorvo::app
