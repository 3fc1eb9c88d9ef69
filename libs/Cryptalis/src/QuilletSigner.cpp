/*
 * Signs URL requests by adding headers computed with an HMAC over the URL, the body, a timestamp
 * and a request identifier. The sign method builds the text from the request and passes it to the
 * stored signature function, which the two live factories create around signatureHeaders. That
 * helper draws the identifier and the time, signs them together with the text, and returns the
 * headers for sign to set on a copy of the request.
 */
#include "Cryptalis/QuilletSigner.hpp"

#include <limits>

#include "Cryptalis/HMAC.hpp"
#include "Cryptalis/SigningSettings.hpp"

namespace cryptalis {

namespace {

/// Whole milliseconds since 1970, truncated toward zero. Readings the
/// backend cannot take (not finite, before 1970, beyond 64 bits) are pinned
/// to the nearest representable value rather than left undefined.
std::uint64_t millisecondsSince1970(platform::Date date) {
    const double milliseconds = date.timeIntervalSince1970() * 1000.0;
    if (!(milliseconds > 0)) return 0;  // also NaN
    // The limit is 2^64, which a double holds exactly, while the largest 64-bit integer would
    // round up to it. Casting this value or a greater one would be undefined.
    if (milliseconds >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(milliseconds);
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is not scanned again; from
    // must not be empty.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

QuilletSigner::Headers signatureHeaders(std::string_view key, const std::string& message,
                                        QuilletSigner::Algorithm algorithm,
                                        const QuilletSigner::Clock& now,
                                        const QuilletSigner::RequestIDSource& requestID) {
    std::string identifier = requestID();
    const std::string timestamp = std::to_string(millisecondsSince1970(now()));
    // With message M, time 1234 and identifier r1 this gives M:1234:r1. The headers below carry
    // the same two strings that were signed.
    const std::string signedText = message + ":" + timestamp + ":" + identifier;

    const bool sha256 = algorithm == QuilletSigner::Algorithm::sha256;
    const auto bytes = [](std::string_view text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size());
    };
    // Keyed over the raw bytes: the signature must exist for any key and
    // request text, so no text validation can make it go missing.
    const auto mac = HMAC::authenticate(bytes(signedText), bytes(key),
                                        sha256 ? HMAC::Algorithm::SHA256 : HMAC::Algorithm::SHA512);

    return QuilletSigner::Headers{
        {std::string(QuilletSigner::timestampHeader), timestamp},
        {std::string(QuilletSigner::signatureHeader), mac.hexString()},
        {std::string(QuilletSigner::requestIdHeader), std::move(identifier)},
        {std::string(QuilletSigner::protocolHeader), sha256 ? "Sha256" : "Sha512"},
    };
}

}  // namespace

QuilletSigner QuilletSigner::live(std::string key, Clock now, RequestIDSource requestID) {
    return QuilletSigner([key = std::move(key), now = std::move(now), requestID = std::move(requestID)](
                             const std::string& message, Algorithm algorithm) {
        return signatureHeaders(key, message, algorithm, now, requestID);
    });
}

QuilletSigner QuilletSigner::live(Clock now, RequestIDSource requestID) {
    return QuilletSigner([now = std::move(now), requestID = std::move(requestID)](
                             const std::string& message, Algorithm algorithm) {
        // The key is read at each signing, so a changed setting applies from the next request on.
        return signatureHeaders(SigningSettings::current().quilletKey, message, algorithm, now,
                                requestID);
    });
}

platform::URLRequest QuilletSigner::sign(const platform::URLRequest& request,
                                         Algorithm algorithm) const {
    // Without a URL the signature function is not called and the request goes back with no headers
    // added.
    if (!request.url()) return request;

    // Only the signed text uses the http form; the request keeps its own URL.
    const std::string urlText = replaceAll(request.url()->absoluteString(), "https://", "http://");
    const auto& body = request.httpBody();
    const std::string bodyText = body ? body->hexString() : std::string();
    // A missing body and an empty one both leave nothing after the colon; the body bytes 01 and FF
    // give 01ff.
    const std::string message = urlText + ":" + bodyText;

    platform::URLRequest signedRequest = request;
    for (auto& [field, value] : _signature(message, algorithm)) {
        signedRequest.setValue(std::move(value), field);
    }
    return signedRequest;
}

}  // namespace cryptalis
