#include "SystemState.hpp"

#include <charconv>
#include <string_view>

#include "platform/core/DeviceProfile.hpp"

namespace platform::system::detail {

ResettableState<SystemState>& systemState() {
    static ResettableState<SystemState> state("platform.system");
    return state;
}

bool systemVersionAtLeast(int major, int minor) {
    std::string version = readDeviceProfile([](const DeviceProfile& p) { return p.systemVersion; });
    int parts[2] = {0, 0};
    const char* p = version.data();
    const char* end = p + version.size();
    // Text that is no number ends the parsing and leaves the remaining parts at 0, so "17" counts
    // as 17.0. With "16.1", a check for 16.2 compares 1 with 2 and fails.
    for (int i = 0; i < 2 && p < end; ++i) {
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        if (ec != std::errc()) break;
        p = next;
        if (p < end && *p == '.') ++p;
    }
    return parts[0] != major ? parts[0] > major : parts[1] >= minor;
}

}  // namespace platform::system::detail
