/*
 * Keeps two facts about the current launch for the whole process: which kind of push opened the
 * app, if any, and whether the launch has been reported. The accessors share one state object and
 * take the same mutex around each read or write.
 */
#include "QuorvoApp/AppLaunchSource.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace quorvo::app {

namespace {

struct LaunchSourceState {
    std::optional<AppLaunchSource::PushKind> opened;
    bool reported = false;
};

std::mutex& launchSourceMutex() {
    static std::mutex m;
    return m;
}

// Use the returned reference only while holding launchSourceMutex(). The first call also registers
// the hook that puts the state back to its defaults.
LaunchSourceState& launchSourceState() {
    static LaunchSourceState s = [] {
        platform::registerResetHook("QuorvoApp.AppLaunchSource", [] {
            std::lock_guard lock(launchSourceMutex());
            launchSourceState() = LaunchSourceState{};
        });
        return LaunchSourceState{};
    }();
    return s;
}

}  // namespace

std::optional<AppLaunchSource::PushKind> AppLaunchSource::pushNotificationOpened() {
    std::lock_guard lock(launchSourceMutex());
    return launchSourceState().opened;
}

void AppLaunchSource::setPushNotificationOpened(PushKind kind) {
    std::lock_guard lock(launchSourceMutex());
    launchSourceState().opened = kind;
}

bool AppLaunchSource::launchReported() {
    std::lock_guard lock(launchSourceMutex());
    return launchSourceState().reported;
}

// The flag only goes up here; the reset hook is what lowers it again.
void AppLaunchSource::markLaunchReported() {
    std::lock_guard lock(launchSourceMutex());
    launchSourceState().reported = true;
}

std::string_view AppLaunchSource::name(PushKind kind) {
    return kind == PushKind::keychainToUserDefaultsSynchronization ? "keychainToUserDefaultsSynchronization"
                                                                    : "undefined";
}

}  // namespace quorvo::app
