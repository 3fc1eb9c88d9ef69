#pragma once
// Ad-network install attribution (StoreKit's SKAdNetwork). Every call is
// recorded in order for tests and the host to read. The update calls exist
// only from the system versions the platform introduced them in (14.0 for
// the fine value, 16.1 for the postback with a coarse value); calling one on
// an older system stops the process, as a missing symbol would on the device.
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::system {

/// SKAdNetworkCoarseConversionValue.
enum class CoarseConversionValue { low, medium, high };

struct AdNetworkCall {
    enum class Kind { registerAppForAdNetworkAttribution, updateConversionValue, updatePostbackConversionValue };

    Kind kind = Kind::registerAppForAdNetworkAttribution;
    std::int64_t fineValue = 0;
    std::optional<CoarseConversionValue> coarseValue;
    bool lockWindow = false;

    friend bool operator==(const AdNetworkCall&, const AdNetworkCall&) = default;
};

class AdNetworkAttribution {
public:
    static void registerAppForAdNetworkAttribution();
    /// `updateConversionValue:` (iOS 14.0 and later).
    static void updateConversionValue(std::int64_t fineValue);
    /// `updatePostbackConversionValue:coarseValue:lockWindow:completionHandler:`
    /// (iOS 16.1 and later), without a completion handler.
    static void updatePostbackConversionValue(std::int64_t fineValue, CoarseConversionValue coarseValue,
                                              bool lockWindow);

    /// The calls since the last reset (or clear), oldest first.
    static std::vector<AdNetworkCall> calls();
    static void clearCalls();
};

}  // namespace platform::system
