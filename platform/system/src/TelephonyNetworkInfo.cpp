/*
 * Presents the carriers of the device profile as subscriber services, in profile order, and
 * reports an empty list as no value.
 */
#include "platform/system/TelephonyNetworkInfo.hpp"

#include <cstdio>

namespace platform::system {

std::optional<std::vector<std::pair<std::string, Carrier>>> TelephonyNetworkInfo::serviceSubscriberCellularProviders() const {
    auto carriers = readDeviceProfile([](const DeviceProfile& p) { return p.carriers; });
    if (carriers.empty()) return std::nullopt;
    std::vector<std::pair<std::string, Carrier>> out;
    out.reserve(carriers.size());
    for (std::size_t i = 0; i < carriers.size(); ++i) {
        char key[32];
        // Keys are a fixed prefix and a one-based index padded to eight digits, so the first
        // carrier gets "0000000100000001". That is 16 characters for ordinary counts, well within
        // the buffer.
        std::snprintf(key, sizeof key, "00000001%08zu", i + 1);
        out.emplace_back(key, Carrier(std::move(carriers[i])));
    }
    return out;
}

std::optional<Carrier> TelephonyNetworkInfo::subscriberCellularProvider() const {
    auto first = readDeviceProfile([](const DeviceProfile& p) {
        return p.carriers.empty() ? std::nullopt : std::optional<platform::Carrier>(p.carriers.front());
    });
    if (!first) return std::nullopt;
    return Carrier(std::move(*first));
}

}  // namespace platform::system
