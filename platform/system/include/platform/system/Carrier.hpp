/*
 * Wraps a copy of one carrier record and answers its fields as optionals, with one private helper
 * deciding what counts as absent.
 */
#pragma once
// A cellular carrier (CTCarrier). Fields the profile leaves empty are absent.
#include <optional>
#include <string>

#include "platform/core/DeviceProfile.hpp"

namespace platform::system {

class Carrier {
public:
    explicit Carrier(platform::Carrier facts) : facts_(std::move(facts)) {}

    std::optional<std::string> carrierName() const { return present(facts_.carrierName); }
    std::optional<std::string> isoCountryCode() const { return present(facts_.isoCountryCode); }
    std::optional<std::string> mobileCountryCode() const { return present(facts_.mobileCountryCode); }
    std::optional<std::string> mobileNetworkCode() const { return present(facts_.mobileNetworkCode); }

private:
    // Only a zero-length string becomes nullopt.
    static std::optional<std::string> present(const std::string& s) {
        return s.empty() ? std::nullopt : std::optional<std::string>(s);
    }
    // The qualifier is needed, since plain Carrier here names this class.
    platform::Carrier facts_;
};

}  // namespace platform::system
