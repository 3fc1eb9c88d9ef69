#pragma once
// The stored login session of the app API: the session token that requests
// carry. Also encodes and decodes itself as JSON ({"token"}, the key written
// only when a token is present). Its debug description never shows the
// token.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

class SessionObject {
public:
    static constexpr std::string_view codingTypeName = "SessionObject";

    SessionObject() = default;
    explicit SessionObject(std::optional<std::string> token) : token(std::move(token)) {}

    std::optional<std::string> token;

    /// JSON key "token", left out when there is no token.
    void encode(platform::Encoder& encoder) const;
    /// "token" may be absent or null.
    static SessionObject decode(platform::Decoder& decoder);

    /// "***** QuorvoSDK.SessionObject *****", "{", the token line with the
    /// value hidden (or nil), "}".
    std::string description() const;
};

}  // namespace quorvo::sdk
