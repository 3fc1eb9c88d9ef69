/*
 * Turns a time, an API key, a key path and a secret into two request headers. The overload without
 * a time reads the clock once and hands over to the other. The timestamp text is built a single
 * time and used both in the hashed text and in its own header, so the digest can be recomputed
 * from the header that was sent.
 */
#include "Arbolt_RequestSignature/RequestSignature.hpp"

#include <fmt/format.h>

#include <cmath>

#include "Arbolt_Cryptor/Cryptor.hpp"

namespace arbolt {

std::string signatureTimestamp(platform::Date now) {
    const double seconds = std::round(now.timeIntervalSince1970());
    // Whole numbers below 2^53 print with all their digits and ".0"; larger
    // or non-finite values take the exponent or name form.
    if (std::isfinite(seconds) && std::fabs(seconds) < 9007199254740992.0) {
        // A small negative time keeps its sign: -0.4 rounds to -0.0 and prints as "-0.0".
        return fmt::format("{:.0f}.0", seconds);
    }
    return fmt::format("{}", seconds);
}

void addSignatureWith(platform::URLRequest& request, std::string_view apiKey,
                      std::string_view secret, std::string_view keyPath, platform::Date now) {
    const std::string timestamp = signatureTimestamp(now);
    std::string text;
    text.reserve(apiKey.size() + keyPath.size() + secret.size() + timestamp.size());
    text.append(apiKey).append(keyPath).append(secret).append(timestamp);
    request.setValue(sha1(text), kAuthHeader);
    request.setValue(timestamp, kTimestampHeader);
}

void addSignatureWith(platform::URLRequest& request, std::string_view apiKey,
                      std::string_view secret, std::string_view keyPath) {
    addSignatureWith(request, apiKey, secret, keyPath, platform::Date::now());
}

}  // namespace arbolt
