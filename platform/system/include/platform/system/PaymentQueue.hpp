#pragma once
// The default payment queue (SKPaymentQueue.default()) as far as the app
// reads it: the App Store store front of the device's account. The country
// code is the device profile's; the identifier and whether there is a store
// front at all are set by tests (a reset restores a store front "143441").
#include <optional>
#include <string>

namespace platform::system {

struct Storefront {
    std::string identifier;
    std::string countryCode;

    friend bool operator==(const Storefront&, const Storefront&) = default;
};

class PaymentQueue {
public:
    static PaymentQueue& defaultQueue();

    /// None when the account has no store front.
    std::optional<Storefront> storefront() const;

    /// Sets the store front (its country code goes into the profile), or
    /// removes it with none.
    static void setStorefront(const std::optional<Storefront>& storefront);

private:
    PaymentQueue() = default;
};

}  // namespace platform::system
