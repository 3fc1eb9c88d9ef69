#pragma once
// What the tracking library keeps across launches: the last status it
// recorded and whether the search-ads token was reported once. Coded as
// {"authorizationStatus":{"denied":{}},"hasReceivedASAAttributionToken":false}
// (both members required).
#include <string_view>

#include "UserTracking/ZNTUserTracking.hpp"
#include "platform/foundation/Coding.hpp"

namespace usertracking {

struct State {
    AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
    bool hasReceivedASAAttributionToken = false;

    friend bool operator==(const State&, const State&) = default;

    void encode(platform::Encoder& encoder) const;
    static State decode(platform::Decoder& decoder);
};

/// The status as the analytics parameter "tracking_authorization_status"
/// carries it: "not_determined", "restricted", "denied", "authorized".
std::string_view analyticsText(AuthorizationStatus status) noexcept;

}  // namespace usertracking
