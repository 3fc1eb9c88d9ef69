#pragma once
// The App Store store front of the device's account, attached to install and
// session events when known.
#include <optional>
#include <string>

namespace nimbl {

struct Storefront {
    std::string identifier;
    std::string countryCode;

    friend bool operator==(const Storefront&, const Storefront&) = default;

    /// The default payment queue's store front, or none.
    static std::optional<Storefront> current();
};

}  // namespace nimbl
