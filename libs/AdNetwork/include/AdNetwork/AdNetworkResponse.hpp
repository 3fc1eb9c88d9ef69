#pragma once
// The backend's conversion values: {"conversion_value": 12, "coarse_value":
// "high"}, both optional (missing or null: absent). A coarse value other
// than the three names, or a conversion value that is not an integer, makes
// the whole answer undecodable. Encoding writes only what is present.
#include <cstdint>
#include <optional>

#include "AdNetwork/AdNetwork.hpp"
#include "platform/foundation/Coding.hpp"

namespace adnetwork {

struct AdNetworkResponse {
    std::optional<std::int64_t> fineValue;
    std::optional<AdNetwork::CoarseConversionValue> coarseValue;

    friend bool operator==(const AdNetworkResponse&, const AdNetworkResponse&) = default;

    void encode(platform::Encoder& encoder) const;
    static AdNetworkResponse decode(platform::Decoder& decoder);
};

}  // namespace adnetwork
