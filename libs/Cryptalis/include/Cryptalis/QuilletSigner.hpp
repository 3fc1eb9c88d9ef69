#pragma once
// Signs outgoing requests to the makers' backend: a keyed MAC over the URL
// text, the body, a millisecond timestamp and a per-request identifier, sent
// as four headers that the backend checks with the same shared key.
//
// The signer is a value around one function, so tests can replace it; the
// live function is made by `live`. The key is never logged or put into a
// header.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace cryptalis {

class QuilletSigner {
public:
    enum class Algorithm : std::uint8_t { sha512, sha256 };

    using Headers = std::map<std::string, std::string>;
    using SignatureFunction = std::function<Headers(const std::string& message, Algorithm)>;
    using Clock = std::function<platform::Date()>;
    using RequestIDSource = std::function<std::string()>;

    static constexpr std::string_view timestampHeader = "Quillet-Timestamp";
    static constexpr std::string_view signatureHeader = "Quillet-Signature";
    static constexpr std::string_view requestIdHeader = "Quillet-Request-Id";
    static constexpr std::string_view protocolHeader = "Quillet-Protocol";

    explicit QuilletSigner(SignatureFunction signature) : _signature(std::move(signature)) {}

    /// The live signer over a fixed key. Nothing is validated here.
    static QuilletSigner live(std::string key, Clock now, RequestIDSource requestID);
    /// The live signer over the key of the current `SigningSettings`, read
    /// afresh for every signature.
    static QuilletSigner live(Clock now, RequestIDSource requestID);

    /// The request with the four headers set (replacing earlier values); a
    /// request without URL comes back unchanged. Never fails.
    platform::URLRequest sign(const platform::URLRequest& request, Algorithm algorithm) const;

    /// Header name to value for a message.
    SignatureFunction _signature;
};

}  // namespace cryptalis
