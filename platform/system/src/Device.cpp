/*
 * Presents the device profile through a single shared Device object. Each getter reads the profile
 * at the time of the call, so a later change to the profile shows up in the next read.
 */
#include "platform/system/Device.hpp"

#include <algorithm>
#include <cctype>

#include "platform/core/DeviceProfile.hpp"

namespace platform::system {

Device& Device::current() {
    static Device device;
    return device;
}

std::string Device::name() const { return readDeviceProfile([](const DeviceProfile& p) { return p.deviceName; }); }
std::string Device::model() const { return readDeviceProfile([](const DeviceProfile& p) { return p.model; }); }
std::string Device::systemName() const { return readDeviceProfile([](const DeviceProfile& p) { return p.systemName; }); }
std::string Device::systemVersion() const { return readDeviceProfile([](const DeviceProfile& p) { return p.systemVersion; }); }

UserInterfaceIdiom Device::userInterfaceIdiom() const {
    // The match is exact and case-sensitive: "pad" gives pad, while "Pad" or an unknown word gives
    // unspecified.
    std::string idiom = readDeviceProfile([](const DeviceProfile& p) { return p.idiom; });
    if (idiom == "phone") return UserInterfaceIdiom::phone;
    if (idiom == "pad") return UserInterfaceIdiom::pad;
    if (idiom == "tv") return UserInterfaceIdiom::tv;
    if (idiom == "carPlay") return UserInterfaceIdiom::carPlay;
    if (idiom == "mac") return UserInterfaceIdiom::mac;
    return UserInterfaceIdiom::unspecified;
}

std::optional<std::string> Device::identifierForVendor() const {
    auto id = readDeviceProfile([](const DeviceProfile& p) { return p.identifierForVendor; });
    // A missing identifier and an empty one look the same to the caller. Otherwise the letters are
    // raised to upper case on a copy, so a stored "ab-12" is returned as "AB-12" and the profile
    // keeps its own spelling.
    if (!id || id->empty()) return std::nullopt;
    std::transform(id->begin(), id->end(), id->begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

}  // namespace platform::system
