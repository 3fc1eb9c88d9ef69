#pragma once
// The app API's error enumeration with fixed, user-facing descriptions. It
// is a platform error object too (domain "QuorvoSDK.ApiError", code = the
// case's position), so it travels wherever an error does.
#include <optional>
#include <string>

#include "platform/foundation/Error.hpp"

namespace quorvo::sdk {

class ApiError : public platform::Error {
public:
    enum class Kind {
        failure,
        forbidden,
        notFound,
        conflict,
        internalServerError,
        notAuthenticated,
        missingData,
        downloadError,
        databaseError,
    };

    static constexpr std::string_view domainName = "QuorvoSDK.ApiError";

    /// `failure` carrying its message.
    static ApiError failure(std::string message);
    /// One of the plain cases (`failure` here carries the empty message).
    explicit ApiError(Kind kind);

    Kind kind() const noexcept { return kind_; }
    /// The message of `failure`; nothing for the other cases.
    const std::optional<std::string>& message() const noexcept { return message_; }

    /// The fixed text of the case ("404 Not Found"), or the message itself.
    std::string localizedDescription() const override;
    /// No failure reason, recovery suggestion or help anchor.
    std::optional<std::string> failureReason() const { return std::nullopt; }
    std::optional<std::string> recoverySuggestion() const { return std::nullopt; }
    std::optional<std::string> helpAnchor() const { return std::nullopt; }

    friend bool operator==(const ApiError& a, const ApiError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    ApiError(Kind kind, std::optional<std::string> message);
    Kind kind_;
    std::optional<std::string> message_;
};

}  // namespace quorvo::sdk
