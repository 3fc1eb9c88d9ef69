/*
 * Maps the answer to and from keyed fields; both directions must use the same two keys for a round
 * trip.
 */
#include "AdNetwork/AdNetworkResponse.hpp"

namespace adnetwork {

void AdNetworkResponse::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode("conversion_value", fineValue);
    container.encode("coarse_value", coarseValue);
}

AdNetworkResponse AdNetworkResponse::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    // Braced initialisers run left to right, so with both entries malformed the conversion value's
    // error is thrown.
    return AdNetworkResponse{container.decodeIfPresent<std::int64_t>("conversion_value"),
                             container.decodeIfPresent<AdNetwork::CoarseConversionValue>("coarse_value")};
}

}  // namespace adnetwork
