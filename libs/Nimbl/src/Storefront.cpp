/*
 * Copies the identifier and country code of the payment queue's current storefront, or gives
 * nothing when the queue has none.
 */
#include "Nimbl/Storefront.hpp"

#include "platform/system/PaymentQueue.hpp"

namespace nimbl {

std::optional<Storefront> Storefront::current() {
    auto storefront = platform::system::PaymentQueue::defaultQueue().storefront();
    if (!storefront) return std::nullopt;
    return Storefront{storefront->identifier, storefront->countryCode};
}

}  // namespace nimbl
