#pragma once
// The identity of the user as issued by the backend (the "__identity__"
// entry of the settings).
#include <string>

#include "platform/foundation/Coding.hpp"

namespace vantor::VantorModels {

class UserIdentity {
public:
    static constexpr std::string_view tokenKey = "token";

    explicit UserIdentity(std::string token) : token_(std::move(token)) {}

    const std::string& token() const noexcept { return token_; }

    void encode(platform::Encoder& encoder) const;
    /// "token" required.
    static UserIdentity decode(platform::Decoder& decoder);

    friend bool operator==(const UserIdentity&, const UserIdentity&) = default;

private:
    std::string token_;
};

}  // namespace vantor::VantorModels
