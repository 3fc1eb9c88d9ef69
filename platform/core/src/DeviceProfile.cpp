#include "platform/core/DeviceProfile.hpp"

#include <algorithm>
#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace platform {
namespace {
std::mutex& profileMutex() {
    static std::mutex m;
    return m;
}
DeviceProfile& current() {
    static DeviceProfile p = [] {
        registerResetHook("platform.deviceProfile", [] { setDeviceProfile(DeviceProfile{}); });
        return DeviceProfile{};
    }();
    return p;
}
}  // namespace

namespace detail {
std::mutex& deviceProfileMutex() { return profileMutex(); }
const DeviceProfile& currentDeviceProfile() { return current(); }
}  // namespace detail

DeviceProfile deviceProfile() {
    std::lock_guard lock(profileMutex());
    return current();
}

void setDeviceProfile(DeviceProfile profile) {
    std::lock_guard lock(profileMutex());
    current() = std::move(profile);
}

bool hasLaunchArgument(std::string_view argument) {
    return readDeviceProfile([argument](const DeviceProfile& profile) {
        return std::find(profile.launchArguments.begin(), profile.launchArguments.end(), argument) !=
               profile.launchArguments.end();
    });
}

}  // namespace platform
