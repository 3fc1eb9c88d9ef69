/*
 * Builds the errors for a failed settings download and renders them as text. Each factory creates
 * the object with its case and URL, fills the payload that belongs to that case, and then calls
 * refreshWhat(). description() switches on the case and prints just that payload.
 */
#include "Vantor/SettingsDownloadError.hpp"

#include <fmt/format.h>

namespace vantor {

namespace {
// Wraps text in double quotes and puts a backslash before each inner quote or backslash, so a"b
// becomes "a\"b". Other characters, line breaks included, pass through unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
}  // namespace

// The numeric value of the case doubles as the platform error code, so reordering the enumerators
// would change the codes.
SettingsDownloadError::SettingsDownloadError(Case kind, std::string urlString)
    : platform::Error("Vantor.SettingsDownloadError", static_cast<long>(kind)),
      kind_(kind),
      urlString_(std::move(urlString)) {}

SettingsDownloadError SettingsDownloadError::nonHTTPResponse(std::string urlString) {
    SettingsDownloadError error(Case::nonHTTPResponse, std::move(urlString));
    error.refreshWhat();
    return error;
}

SettingsDownloadError SettingsDownloadError::requestFailed(std::int64_t errorCode, std::string debugDescription,
                                                           std::string urlString) {
    SettingsDownloadError error(Case::requestFailed, std::move(urlString));
    error.errorCode_ = errorCode;
    error.debugDescription_ = std::move(debugDescription);
    // Runs after the payload is set, because description() prints these fields.
    error.refreshWhat();
    return error;
}

SettingsDownloadError SettingsDownloadError::unexpectedStatusCode(std::string responseBody, std::int64_t statusCode,
                                                                  std::string urlString) {
    SettingsDownloadError error(Case::unexpectedStatusCode, std::move(urlString));
    error.responseBody_ = std::move(responseBody);
    error.statusCode_ = statusCode;
    error.refreshWhat();
    return error;
}

std::string SettingsDownloadError::description() const {
    switch (kind_) {
        case Case::nonHTTPResponse: return fmt::format("nonHTTPResponse(urlString: {})", quoted(urlString_));
        case Case::requestFailed:
            return fmt::format("requestFailed(errorCode: {}, debugDescription: {}, urlString: {})", errorCode_,
                               quoted(debugDescription_), quoted(urlString_));
        case Case::unexpectedStatusCode:
            return fmt::format("unexpectedStatusCode(responseBody: {}, statusCode: {}, urlString: {})",
                               quoted(responseBody_), statusCode_, quoted(urlString_));
    }
    // Reached only if kind_ holds a value outside the three cases.
    return {};
}

}  // namespace vantor
