#pragma once
// The entries that describe a failed backend call or settings extraction in
// a debug event's information: "error_type", the HTTP and server error codes,
// the decoding problem, the settings address, a readable description and,
// when asked for, the undecodable error body. Only a VantorError has details.
//
//   error_type                  every case (see below)
//   http_status_code            invalidErrorResponseType, serverErrorResponse
//   server_error_code           serverErrorResponse
//   decoding_error_description  invalidResponseType carrying a decoding error
//                               (directly or inside a SetupResponseError)
//   settings_url                networkRequestFailed with a SettingsDownloadError
//   error_description           networkRequestFailed
//   response_body               invalidErrorResponseType, UTF-8 body, when asked for
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Brasko/JSONValue.hpp"
#include "Vantor/VantorError.hpp"
#include "platform/foundation/DecodingError.hpp"

namespace vantor {

struct ErrorDetailsKeys {
    static constexpr std::string_view errorType = "error_type";
    static constexpr std::string_view httpStatusCode = "http_status_code";
    static constexpr std::string_view serverErrorCode = "server_error_code";
    static constexpr std::string_view decodingErrorDescription = "decoding_error_description";
    static constexpr std::string_view settingsURL = "settings_url";
    static constexpr std::string_view errorDescription = "error_description";
    static constexpr std::string_view responseBody = "response_body";
};

/// The details of `error`; empty unless it is a VantorError. The body entry
/// is wanted by the API request event and never by the extraction event.
std::map<std::string, brasko::JSONValue> errorDetails(const std::exception_ptr& error, bool includesResponseBody);
std::map<std::string, brasko::JSONValue> errorDetails(const VantorError& error, bool includesResponseBody);

/// How the details describe a decoding error, from its kind, missing key and
/// coding path: "keyNotFound - codingKey: <key>, context: <path>",
/// "typeMismatch - context: <path>", "valueNotFound - context: <path>",
/// "dataCorrupted - context: <path>".
std::string decodingErrorDescription(const platform::DecodingError& error);

}  // namespace vantor
