#include "Brasko/DeviceModel.hpp"

#include "platform/core/DeviceProfile.hpp"

namespace brasko {

std::string modelIdentifier() {
    // The machine field of the system's identification record is the
    // device profile's model identifier (platform/system's uname fills it
    // from there); its non-zero bytes are the identifier.
    std::string identifier;
    for (char byte : platform::deviceProfile().modelIdentifier) {
        if (byte != '\0') identifier += byte;
    }
    return identifier;
}

PlatformName platformName() { return platformName(modelIdentifier()); }

}  // namespace brasko
