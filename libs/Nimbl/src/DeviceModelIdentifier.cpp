/*
 * Reads the machine field through uname and makes text of its 256 bytes by dropping each zero
 * byte, so an all-zero field gives an empty string.
 */
#include "Nimbl/DeviceModelIdentifier.hpp"

#include "platform/system/UtsName.hpp"

namespace nimbl {

std::string deviceModelIdentifier() {
    platform::system::UtsName record;
    platform::system::uname(record);
    return deviceModelIdentifier(record.machine);
}

std::string deviceModelIdentifier(const std::array<char, 256>& machine) {
    std::string identifier;
    for (char byte : machine) {
        if (byte != 0) identifier.push_back(byte);
    }
    return identifier;
}

}  // namespace nimbl
