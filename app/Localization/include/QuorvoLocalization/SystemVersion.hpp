#pragma once
// The OS version of the device profile, for the few behaviours that differ
// between versions.
#include <string>

#include "platform/core/DeviceProfile.hpp"

namespace quorvo::ui::detail {

/// Whether the device's OS is at least major.minor ("16.1" -> 16, 1).
inline bool systemVersionAtLeast(int major, int minor = 0) {
    const std::string version = platform::deviceProfile().systemVersion;
    int parts[2] = {0, 0};
    std::size_t at = 0;
    for (int& part : parts) {
        std::size_t used = 0;
        try {
            part = std::stoi(version.substr(at), &used);
        } catch (...) {
            break;
        }
        at += used;
        if (at >= version.size() || version[at] != '.') break;
        ++at;
    }
    return parts[0] != major ? parts[0] > major : parts[1] >= minor;
}

}  // namespace quorvo::ui::detail
