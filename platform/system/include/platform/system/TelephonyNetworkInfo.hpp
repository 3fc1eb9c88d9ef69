#pragma once
// Telephony network information (CTTelephonyNetworkInfo): the carriers of
// the device's cellular subscriptions, from the profile, in the profile's
// order. Service identifiers are "0000000100000001", "0000000100000002", ...
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/Carrier.hpp"

namespace platform::system {

class TelephonyNetworkInfo {
public:
    /// The subscriptions' carriers by service identifier, in the platform's
    /// iteration order; none when the device has no subscription.
    std::optional<std::vector<std::pair<std::string, Carrier>>> serviceSubscriberCellularProviders() const;
    /// The carrier of the first subscription (the interface of systems before 12.0).
    std::optional<Carrier> subscriberCellularProvider() const;
};

}  // namespace platform::system
