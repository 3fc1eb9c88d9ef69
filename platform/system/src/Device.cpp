#include "platform/system/Device.hpp"

#include <algorithm>
#include <cctype>

#include "platform/core/DeviceProfile.hpp"

namespace platform::system {

Device& Device::current() {
    static Device device;
    return device;
}

std::string Device::name() const { return deviceProfile().deviceName; }
std::string Device::model() const { return deviceProfile().model; }
std::string Device::systemName() const { return deviceProfile().systemName; }
std::string Device::systemVersion() const { return deviceProfile().systemVersion; }

UserInterfaceIdiom Device::userInterfaceIdiom() const {
    std::string idiom = deviceProfile().idiom;
    if (idiom == "phone") return UserInterfaceIdiom::phone;
    if (idiom == "pad") return UserInterfaceIdiom::pad;
    if (idiom == "tv") return UserInterfaceIdiom::tv;
    if (idiom == "carPlay") return UserInterfaceIdiom::carPlay;
    if (idiom == "mac") return UserInterfaceIdiom::mac;
    return UserInterfaceIdiom::unspecified;
}

std::optional<std::string> Device::identifierForVendor() const {
    auto id = deviceProfile().identifierForVendor;
    if (!id || id->empty()) return std::nullopt;
    std::transform(id->begin(), id->end(), id->begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

}  // namespace platform::system
