/*
 * Gives each kind of API error its user-readable text. One function makes the text both for the
 * user info passed to the base class and for localizedDescription, so the two agree.
 */
#include "QuorvoSDK/ApiError.hpp"

namespace quorvo::sdk {
namespace {

std::string describe(ApiError::Kind kind, const std::optional<std::string>& message) {
    using Kind = ApiError::Kind;
    switch (kind) {
        // The only kind that uses the message; the others have fixed texts and ignore it.
        case Kind::failure: return message.value_or("");
        case Kind::forbidden: return "403 Forbidden";
        case Kind::notFound: return "404 Not Found";
        case Kind::conflict: return "409 Conflict";
        case Kind::internalServerError: return "Internal service error";
        case Kind::notAuthenticated: return "We could not authenticate this request.";
        case Kind::missingData: return "We had an issue processing the data received from the server.";
        case Kind::downloadError: return "Download error";
        case Kind::databaseError: return "Database error";
    }
    // A kind outside the enumerators ends here with an empty text.
    return {};
}

}  // namespace

// The description also travels in the user info, so a copy kept as a plain
// platform error still reads it.
ApiError::ApiError(Kind kind, std::optional<std::string> message)
    : platform::Error(std::string(domainName), static_cast<long>(kind),
                      {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(describe(kind, message))}}),
      kind_(kind),
      message_(std::move(message)) {}

// A failure made without text holds an empty message, whereas other kinds hold none.
ApiError::ApiError(Kind kind) : ApiError(kind, kind == Kind::failure ? std::optional<std::string>("") : std::nullopt) {}

ApiError ApiError::failure(std::string message) { return ApiError(Kind::failure, std::move(message)); }

std::string ApiError::localizedDescription() const { return describe(kind_, message_); }

}  // namespace quorvo::sdk
