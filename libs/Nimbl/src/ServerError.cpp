/*
 * Turns a failed server answer, given as an HTTP status and an optional error code, into a typed
 * error, and that error into readable text. A code counts just in combination with its status, so
 * the same code under another status ends up as the unknown kind. The text is put together on
 * request from the stored kind, message and status.
 */
#include "Nimbl/ServerError.hpp"

namespace nimbl {

ServerError ServerError::from(int status, std::optional<int> errorCode, const std::string& message) {
    if (errorCode) {
        if (status == 422) {
            if (*errorCode == 100) return ServerError(Kind::missingRequiredData, message, status);
            if (*errorCode == 101) return ServerError(Kind::eventValidation, message, status);
            if (*errorCode == 102) return ServerError(Kind::invalidDataFormat, message, status);
        }
        // These kinds drop the server's message, because text() gives each of them a fixed
        // sentence.
        if (status == 400) {
            if (*errorCode == 601) return ServerError(Kind::replayAttack, {}, status);
            if (*errorCode == 603) return ServerError(Kind::invalidQuilletSignature, {}, status);
            if (*errorCode == 604) return ServerError(Kind::malformedIdRequest, {}, status);
        }
    }
    // Reached without a code or with a pair not listed above: 422 with 601 ends here, and so does
    // 500 with 100.
    return unknown(status);
}

std::string ServerError::text() const {
    switch (kind_) {
        case Kind::missingRequiredData: return "Missing a required data: " + message_;
        case Kind::eventValidation: return "Failed event validation: " + message_;
        case Kind::invalidDataFormat: return "Invalid data format: " + message_;
        case Kind::unknown: return "Unknown error with code: " + std::to_string(status_);
        case Kind::replayAttack: return "Reply attack detected";
        case Kind::invalidQuilletSignature: return "Invalid Quillet signature";
        case Kind::malformedIdRequest: return "Malformed Id request";
    }
    return {};
}

}  // namespace nimbl
