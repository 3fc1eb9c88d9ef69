/*
 * Turns an error into a flat map of JSON values keyed by ErrorDetailsKeys. errorDetails finds the
 * VantorError inside an exception pointer, picks a branch by its variant and lets the two add
 * helpers unwrap nested errors. The error type string comes from the innermost kind the helpers
 * recognise, with a general string as fallback. Errors of other types give an empty map.
 */
#include "Vantor/ErrorDetails.hpp"

#include <fmt/format.h>

#include "Vantor/ErrorText.hpp"
#include "Vantor/SettingsDownloadError.hpp"
#include "Vantor/SetupResponseError.hpp"

namespace vantor {

using brasko::JSONValue;
using Details = std::map<std::string, JSONValue>;
using VantorImplementation::SetupResponseError;

namespace {

// A key set twice keeps the later value.
void set(Details& details, std::string_view key, JSONValue value) {
    details.insert_or_assign(std::string(key), std::move(value));
}

// A kind the switch does not list falls through to decoding_response, the same type
// addInvalidResponseType gives an error that is no SetupResponseError.
std::string_view setupResponseErrorType(SetupResponseError::Case kind) {
    switch (kind) {
        case SetupResponseError::Case::invalidJSONObject: return "invalid_json_object";
        case SetupResponseError::Case::invalidAppSettingsDictionary: return "invalid_app_settings_dictionary";
        case SetupResponseError::Case::cachedSetupResponseNotComplete: return "cached_setup_response_not_complete";
        case SetupResponseError::Case::missingDefaultsWithOverridesURL: return "missing_defaults_with_overrides_url";
        case SetupResponseError::Case::invalidJSONDictionary: return "invalid_json_dictionary";
    }
    return "decoding_response";
}

std::string_view settingsDownloadErrorType(SettingsDownloadError::Case kind) {
    switch (kind) {
        case SettingsDownloadError::Case::nonHTTPResponse: return "settings_download_non_http_response";
        case SettingsDownloadError::Case::requestFailed: return "settings_download_request_failed";
        case SettingsDownloadError::Case::unexpectedStatusCode: return "settings_download_unexpected_code";
    }
    return "network";
}

// Reads just the accessors that belong to the kind at hand. The address is left out of the text
// because addNetworkRequestFailed reports it under settingsURL. A status of 404 with body "gone"
// gives "Unexpected status code 404: gone".
std::string settingsDownloadDescription(const SettingsDownloadError& error) {
    switch (error.kind()) {
        case SettingsDownloadError::Case::nonHTTPResponse: return "Non-HTTP response";
        case SettingsDownloadError::Case::requestFailed:
            return fmt::format("Request failed with code {}: {}", error.errorCode(), error.requestDebugDescription());
        case SettingsDownloadError::Case::unexpectedStatusCode:
            return fmt::format("Unexpected status code {}: {}", error.statusCode(), error.responseBody());
    }
    return {};
}

void addInvalidResponseType(Details& details, const VantorError::InvalidResponseType& c) {
    // The decoding error may be c.error itself or sit one level down inside a SetupResponseError,
    // so this starts with the outer error and is replaced below when there is an inner one to look
    // at.
    std::exception_ptr decoding = c.error;
    if (const auto* setupError = errorAs<SetupResponseError>(c.error)) {
        set(details, ErrorDetailsKeys::errorType, JSONValue(setupResponseErrorType(setupError->kind())));
        decoding = setupError->error();  // null for the cases without an error: no description
    } else {
        set(details, ErrorDetailsKeys::errorType, JSONValue("decoding_response"));
    }
    // The description is added beside the error type, not in its place: an invalidJSONObject that
    // wraps a DecodingError reports both invalid_json_object and the decoding text.
    if (const auto* decodingError = errorAs<platform::DecodingError>(decoding)) {
        set(details, ErrorDetailsKeys::decodingErrorDescription, JSONValue(decodingErrorDescription(*decodingError)));
    }
}

void addNetworkRequestFailed(Details& details, const VantorError::NetworkRequestFailed& c) {
    // A settings download failure arrives wrapped in networkRequestFailed, so it is looked for
    // first; it has a more exact type and an address to report.
    if (const auto* download = errorAs<SettingsDownloadError>(c.error)) {
        set(details, ErrorDetailsKeys::errorType, JSONValue(settingsDownloadErrorType(download->kind())));
        set(details, ErrorDetailsKeys::settingsURL, JSONValue(download->urlString()));
        set(details, ErrorDetailsKeys::errorDescription, JSONValue(settingsDownloadDescription(*download)));
        // Without this return the general values below would overwrite the specific type and
        // description, since set replaces existing keys.
        return;
    }
    set(details, ErrorDetailsKeys::errorType, JSONValue("network"));
    set(details, ErrorDetailsKeys::errorDescription,
        JSONValue("Network request failed with error: " + optionalErrorDescription(c.error)));
}

}  // namespace

// Builds one line from the kind's name and the coding path. A missing key also names that key, or
// leaves its place empty when the error carries none; the other listed kinds have the path alone.
std::string decodingErrorDescription(const platform::DecodingError& error) {
    const std::string kind(platform::DecodingError::kindName(error.kind()));
    const std::string path = platform::codingPathDescription(error.codingPath());
    switch (error.kind()) {
        case platform::DecodingError::Kind::keyNotFound:
            return fmt::format("{} - codingKey: {}, context: {}", kind, error.key() ? error.key()->description() : "",
                               path);
        case platform::DecodingError::Kind::typeMismatch:
        case platform::DecodingError::Kind::valueNotFound:
        case platform::DecodingError::Kind::dataCorrupted: return fmt::format("{} - context: {}", kind, path);
    }
    return "unknown";
}

// Each branch adds just the keys its variant can fill, so readers must expect absent keys. An
// invalid request gives the error type alone, and a variant without a branch gives an empty map.
Details errorDetails(const VantorError& error, bool includesResponseBody) {
    Details details;
    const auto& value = error.value();
    if (const auto* c = std::get_if<VantorError::InvalidResponseType>(&value)) {
        addInvalidResponseType(details, *c);
    } else if (const auto* c = std::get_if<VantorError::InvalidErrorResponseType>(&value)) {
        set(details, ErrorDetailsKeys::errorType, JSONValue("decoding_error"));
        set(details, ErrorDetailsKeys::httpStatusCode, JSONValue(c->statusCode));
        // The body is added on the caller's request and when its bytes are valid UTF-8; otherwise
        // the key is absent rather than empty.
        if (includesResponseBody) {
            if (auto body = c->responseBody.utf8String()) set(details, ErrorDetailsKeys::responseBody, JSONValue(*body));
        }
    } else if (std::holds_alternative<VantorError::InvalidRequest>(value)) {
        set(details, ErrorDetailsKeys::errorType, JSONValue("request"));
    } else if (const auto* c = std::get_if<VantorError::NetworkRequestFailed>(&value)) {
        addNetworkRequestFailed(details, *c);
    } else if (const auto* c = std::get_if<VantorError::ServerErrorResponse>(&value)) {
        set(details, ErrorDetailsKeys::errorType, JSONValue("server"));
        set(details, ErrorDetailsKeys::httpStatusCode, JSONValue(c->httpStatusCode));
        set(details, ErrorDetailsKeys::serverErrorCode, JSONValue(c->code));
    }
    return details;
}

Details errorDetails(const std::exception_ptr& error, bool includesResponseBody) {
    // The pointer refers to the exception held by error, which the caller's reference keeps alive
    // during this call.
    if (const auto* vantorError = errorAs<VantorError>(error)) return errorDetails(*vantorError, includesResponseBody);
    return {};
}

}  // namespace vantor
