/*
 * Offers a shared queue whose storefront is kept in two places: the identifier in the system state
 * and the country code in the device profile. The getter joins the two, and the setter writes
 * both.
 */
#include "platform/system/PaymentQueue.hpp"

#include "SystemState.hpp"
#include "platform/core/DeviceProfile.hpp"

namespace platform::system {

PaymentQueue& PaymentQueue::defaultQueue() {
    static PaymentQueue queue;
    return queue;
}

std::optional<Storefront> PaymentQueue::storefront() const {
    auto identifier = detail::withSystemState([](detail::SystemState& state) -> std::optional<std::string> {
        if (!state.hasStorefront) return std::nullopt;
        return state.storefrontIdentifier;
    });
    if (!identifier) return std::nullopt;
    return Storefront{*identifier, readDeviceProfile([](const DeviceProfile& p) { return p.storefrontCountryCode; })};
}

void PaymentQueue::setStorefront(const std::optional<Storefront>& storefront) {
    detail::withSystemState([&](detail::SystemState& state) {
        // Clearing lowers only this flag. The old identifier and country code stay stored, and the
        // getter must check the flag before it uses them.
        state.hasStorefront = storefront.has_value();
        if (storefront) state.storefrontIdentifier = storefront->identifier;
    });
    if (storefront) updateDeviceProfile([&](DeviceProfile& p) { p.storefrontCountryCode = storefront->countryCode; });
}

}  // namespace platform::system
