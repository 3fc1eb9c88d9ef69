#include "AdNetwork/AdNetworkResponse.hpp"

#include <string>

namespace adnetwork {

void AdNetworkResponse::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode("conversion_value", fineValue);
    container.encode("coarse_value", coarseValue);
}

AdNetworkResponse AdNetworkResponse::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    AdNetworkResponse response{container.decodeIfPresent<std::int64_t>("conversion_value"),
                               container.decodeIfPresent<AdNetwork::CoarseConversionValue>("coarse_value")};
    if (response.fineValue && (*response.fineValue < minFineValue || *response.fineValue > maxFineValue)) {
        auto path = decoder.codingPath();
        path.emplace_back("conversion_value");
        throw platform::DecodingError::dataCorrupted(platform::DecodingError::Context{
            std::move(path),
            "The conversion value " + std::to_string(*response.fineValue) + " is outside " +
                std::to_string(minFineValue) + "..." + std::to_string(maxFineValue) + ".",
            nullptr});
    }
    return response;
}

}  // namespace adnetwork
