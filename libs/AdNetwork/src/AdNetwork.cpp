/*
 * Builds the live operations from three captureless lambdas, so copies share no state and the
 * version checks run anew on each update.
 */
#include "AdNetwork/AdNetwork.hpp"

#include "platform/system/AdNetworkAttribution.hpp"
#include "platform/system/OperatingSystemVersion.hpp"

namespace adnetwork {
namespace {

using platform::system::AdNetworkAttribution;
using platform::system::isOperatingSystemAtLeast;

platform::system::CoarseConversionValue platformValue(AdNetwork::CoarseConversionValue value) {
    switch (value) {
        case AdNetwork::CoarseConversionValue::low: return platform::system::CoarseConversionValue::low;
        case AdNetwork::CoarseConversionValue::medium: return platform::system::CoarseConversionValue::medium;
        case AdNetwork::CoarseConversionValue::high: return platform::system::CoarseConversionValue::high;
    }
    // Reached only by a value outside the three enumerators, such as a cast integer, which then
    // counts as low.
    return platform::system::CoarseConversionValue::low;
}

}  // namespace

AdNetwork AdNetwork::live() {
    // The fields are filled by position, so the lambdas must keep the order in which the struct
    // declares them.
    return AdNetwork{
        [] { AdNetworkAttribution::registerAppForAdNetworkAttribution(); },
        [](std::int64_t fineValue) {
            if (isOperatingSystemAtLeast(14)) AdNetworkAttribution::updateConversionValue(fineValue);
        },
        [](std::int64_t fineValue, std::optional<CoarseConversionValue> coarseValue, bool lockWindow) {
            // Given 12, high and true, iOS 16.1 receives all three; iOS 15 receives 12 alone, and
            // the coarse value and the lock are dropped.
            if (coarseValue && isOperatingSystemAtLeast(16, 1)) {
                AdNetworkAttribution::updatePostbackConversionValue(fineValue, platformValue(*coarseValue), lockWindow);
            } else if (isOperatingSystemAtLeast(14)) {
                AdNetworkAttribution::updateConversionValue(fineValue);
            }
        },
    };
}

}  // namespace adnetwork
