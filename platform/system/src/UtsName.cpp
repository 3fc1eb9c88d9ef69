/*
 * Fills a system name record with fixed kernel texts plus the device name and model from the
 * profile.
 */
#include "platform/system/UtsName.hpp"

#include <algorithm>
#include <string>

#include "platform/core/DeviceProfile.hpp"

namespace platform::system {
namespace {

void fill(std::array<char, UtsName::fieldSize>& field, const std::string& value) {
    // Clearing first and copying at most size - 1 characters leaves a terminating zero after even
    // a cut value, and no remains of an earlier one.
    field.fill('\0');
    std::copy_n(value.begin(), std::min(value.size(), field.size() - 1), field.begin());
}

}  // namespace

int uname(UtsName& record) {
    fill(record.sysname, "Darwin");
    fill(record.release, "23.4.0");
    fill(record.version, "Darwin Kernel Version 23.4.0");
    readDeviceProfile([&](const DeviceProfile& p) {
        fill(record.nodename, p.deviceName);
        fill(record.machine, p.modelIdentifier);
    });
    return 0;
}

}  // namespace platform::system
