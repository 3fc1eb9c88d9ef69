#pragma once
// The current device (UIDevice.current): every member reads the device
// profile at the moment of the call.
#include <optional>
#include <string>

#include "platform/system/UserInterfaceIdiom.hpp"

namespace platform::system {

class Device {
public:
    static Device& current();

    /// The user-assigned device name.
    std::string name() const;
    /// The model name, for example "iPhone" or "iPad".
    std::string model() const;
    std::string systemName() const;
    std::string systemVersion() const;
    UserInterfaceIdiom userInterfaceIdiom() const;
    /// The vendor identifier as UUID text (upper case); none before the
    /// device is unlocked for the first time, or when the profile has none.
    std::optional<std::string> identifierForVendor() const;

private:
    Device() = default;
};

}  // namespace platform::system
