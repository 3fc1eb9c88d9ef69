/*
 * Codes the tracking state as a keyed object and names each status for analytics; encode and
 * decode must agree on the keys, or stored states stop decoding.
 */
#include "UserTrackingImplementation/State.hpp"

namespace usertracking {

void State::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode("authorizationStatus", authorizationStatus);
    container.encode("hasReceivedASAAttributionToken", hasReceivedASAAttributionToken);
}

State State::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    // The values are matched to State's members by position, so their order must follow the
    // declaration.
    return State{container.decode<AuthorizationStatus>("authorizationStatus"),
                 container.decode<bool>("hasReceivedASAAttributionToken")};
}

std::string_view analyticsText(AuthorizationStatus status) noexcept {
    switch (status) {
        case AuthorizationStatus::notDetermined: return "not_determined";
        case AuthorizationStatus::restricted: return "restricted";
        case AuthorizationStatus::denied: return "denied";
        case AuthorizationStatus::authorized: return "authorized";
    }
    // Reached only by a value outside the four enumerators.
    return "denied";
}

}  // namespace usertracking
