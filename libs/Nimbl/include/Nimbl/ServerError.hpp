#pragma once
// A failed answer of the analytics upload service, from its HTTP status and
// the error code of its body:
//   422 with 100 / 101 / 102   missing data, event validation, data format
//   400 with 601 / 603 / 604   replay, invalid signature, malformed id
//   anything else              unknown, with the HTTP status
#include <optional>
#include <string>

namespace nimbl {

class ServerError {
public:
    enum class Kind {
        missingRequiredData,
        eventValidation,
        invalidDataFormat,
        unknown,
        replayAttack,
        invalidQuilletSignature,
        malformedIdRequest
    };

    /// The error of an answer with this status and (when its body decoded)
    /// this error code and message.
    static ServerError from(int status, std::optional<int> errorCode, const std::string& message);
    static ServerError unknown(int status) { return ServerError(Kind::unknown, {}, status); }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    int statusCode() const noexcept { return status_; }
    /// "Failed event validation: <message>", "Unknown error with code: 400", ...
    std::string text() const;

    friend bool operator==(const ServerError& a, const ServerError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_ && (a.kind_ != Kind::unknown || a.status_ == b.status_);
    }

private:
    ServerError(Kind kind, std::string message, int status) : kind_(kind), message_(std::move(message)), status_(status) {}
    Kind kind_;
    std::string message_;
    int status_ = 0;
};

}  // namespace nimbl
