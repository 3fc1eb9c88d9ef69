#pragma once
// Signs a request for the remote-configuration service: "X-AUTH" is the
// SHA-1 hex digest of API key, key path, secret and the timestamp text, in
// this order and without separators; "X-TIMESTAMP" is the timestamp text.
// The secret itself never leaves the device.
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace arbolt {

inline constexpr std::string_view kAuthHeader = "X-AUTH";
inline constexpr std::string_view kTimestampHeader = "X-TIMESTAMP";

/// Signs with the current time (`platform::Date::now()`); replaces earlier
/// values of both headers.
void addSignatureWith(platform::URLRequest& request, std::string_view apiKey,
                      std::string_view secret, std::string_view keyPath);

/// Signs with the given time.
void addSignatureWith(platform::URLRequest& request, std::string_view apiKey,
                      std::string_view secret, std::string_view keyPath, platform::Date now);

/// The timestamp text: seconds since 1970 rounded to the nearest second
/// (halves away from zero), written as the shortest round-trip decimal of
/// that double ("1700000000.0").
std::string signatureTimestamp(platform::Date now);

}  // namespace arbolt
