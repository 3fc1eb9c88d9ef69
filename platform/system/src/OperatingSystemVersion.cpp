/*
 * Reads and sets the system version held in the device profile. The setter stores the text as
 * given, so a caller with unchecked input must validate it first.
 */
#include "platform/system/OperatingSystemVersion.hpp"

#include "SystemState.hpp"
#include "platform/core/DeviceProfile.hpp"

namespace platform::system {

bool isOperatingSystemAtLeast(int major, int minor) { return detail::systemVersionAtLeast(major, minor); }

std::string operatingSystemVersion() { return readDeviceProfile([](const DeviceProfile& p) { return p.systemVersion; }); }

void setOperatingSystemVersion(std::string_view version) {
    updateDeviceProfile([&](DeviceProfile& profile) { profile.systemVersion = std::string(version); });
}

}  // namespace platform::system
