#include "QuorvoSDK/ApiError.hpp"

namespace quorvo::sdk {

ApiError::ApiError(Kind kind, std::optional<std::string> message)
    : platform::Error(std::string(domainName), static_cast<long>(kind)), kind_(kind), message_(std::move(message)) {}

ApiError::ApiError(Kind kind) : ApiError(kind, kind == Kind::failure ? std::optional<std::string>("") : std::nullopt) {}

ApiError ApiError::failure(std::string message) { return ApiError(Kind::failure, std::move(message)); }

std::string ApiError::localizedDescription() const {
    switch (kind_) {
        case Kind::failure: return message_.value_or("");
        case Kind::forbidden: return "403 Forbidden";
        case Kind::notFound: return "404 Not Found";
        case Kind::conflict: return "409 Conflict";
        case Kind::internalServerError: return "Internal service error";
        case Kind::notAuthenticated: return "We could not authenticate this request.";
        case Kind::missingData: return "We had an issue processing the data received from the server.";
        case Kind::downloadError: return "Download error";
        case Kind::databaseError: return "Database error";
    }
    return {};
}

}  // namespace quorvo::sdk
