/*
 * Keeps the process's single device profile behind a mutex, beside a counter that every set
 * raises, so a reader can notice a change without copying the profile.
 */
#include "platform/core/DeviceProfile.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace platform {
namespace {
std::mutex& profileMutex() {
    static std::mutex m;
    return m;
}
std::atomic<std::uint64_t> generation{1};
DeviceProfile& current() {
    static DeviceProfile p = [] {
        // Registered on the first access. The reset goes through setDeviceProfile(), so it raises
        // the generation too.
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
    // Raised once the new profile is in place; the release pairs with the acquire in
    // deviceProfileGeneration().
    generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t deviceProfileGeneration() noexcept { return generation.load(std::memory_order_acquire); }

bool hasLaunchArgument(std::string_view argument) {
    return readDeviceProfile([argument](const DeviceProfile& profile) {
        return std::find(profile.launchArguments.begin(), profile.launchArguments.end(), argument) !=
               profile.launchArguments.end();
    });
}

}  // namespace platform
