#pragma once
// The JSON body with which the makers' backend refuses a request:
//     {"message": "...", "error_code": 12, "dev_message": "...", ...}
// "message" and "error_code" are required, "dev_message" may be absent or
// null, and every other top-level member is kept in `otherFields`. Decoded
// only; the client never encodes it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Brasko/JSONValue.hpp"
#include "platform/foundation/Coding.hpp"

namespace vantor::VantorImplementation {

class ServerError {
public:
    using OtherFields = std::map<std::string, brasko::JSONValue>;

    /// The body's coding keys, which `otherFields` leaves out.
    static constexpr std::array<std::string_view, 3> codingKeys{"message", "error_code", "dev_message"};

    ServerError(std::string message, std::int64_t errorCode, std::optional<std::string> devMessage,
                OtherFields otherFields)
        : message_(std::move(message)),
          errorCode_(errorCode),
          devMessage_(std::move(devMessage)),
          otherFields_(std::move(otherFields)) {}

    /// The backend's explanation of the refusal.
    const std::string& message() const noexcept { return message_; }
    /// The backend's own error number (not the HTTP status).
    std::int64_t errorCode() const noexcept { return errorCode_; }
    const std::optional<std::string>& devMessage() const noexcept { return devMessage_; }
    /// Every other top-level member of the body.
    const OtherFields& otherFields() const noexcept { return otherFields_; }

    /// A JSON object; "message" as text, "error_code" as an integer and
    /// "dev_message" as optional text, in this order (the first failure is
    /// thrown), then the whole object once more for the other fields.
    static ServerError decode(platform::Decoder& decoder);

    friend bool operator==(const ServerError&, const ServerError&) = default;

private:
    std::string message_;
    std::int64_t errorCode_;
    std::optional<std::string> devMessage_;
    OtherFields otherFields_;
};

}  // namespace vantor::VantorImplementation
