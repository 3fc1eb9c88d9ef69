#include "platform/system/TelephonyNetworkInfo.hpp"

#include <cstdio>

namespace platform::system {

std::optional<std::vector<std::pair<std::string, Carrier>>> TelephonyNetworkInfo::serviceSubscriberCellularProviders() const {
    auto carriers = deviceProfile().carriers;
    if (carriers.empty()) return std::nullopt;
    std::vector<std::pair<std::string, Carrier>> out;
    out.reserve(carriers.size());
    for (std::size_t i = 0; i < carriers.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "00000001%08zu", i + 1);
        out.emplace_back(key, Carrier(std::move(carriers[i])));
    }
    return out;
}

std::optional<Carrier> TelephonyNetworkInfo::subscriberCellularProvider() const {
    auto carriers = deviceProfile().carriers;
    if (carriers.empty()) return std::nullopt;
    return Carrier(std::move(carriers.front()));
}

}  // namespace platform::system
