#pragma once
// The stored login session of the app API: the session token that requests
// carry. Its debug description never shows the token.
#include <optional>
#include <string>

namespace quorvo::sdk {

class SessionObject {
public:
    SessionObject() = default;
    explicit SessionObject(std::optional<std::string> token) : token(std::move(token)) {}

    std::optional<std::string> token;

    /// "***** QuorvoSDK.SessionObject *****", "{", the token line with the
    /// value hidden (or nil), "}".
    std::string description() const;
};

}  // namespace quorvo::sdk
