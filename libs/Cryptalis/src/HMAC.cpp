/*
 * Computes an HMAC with OpenSSL's EVP_MAC interface in one init, update and final sequence. The
 * overload that takes two byte spans does the work; the three text overloads check their texts for
 * valid UTF-8 and pass byte views on to it. Invalid text is the one case reported as an absent
 * result, while a refusal by OpenSSL ends in platform::fatalError.
 */
#include "Cryptalis/HMAC.hpp"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include <vector>

#include "OpenSSLSupport.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace cryptalis {

namespace {

// Indexed by HMAC::Algorithm, so the order must follow the enumerators, as must the lengths in
// resultLength.
constexpr const char* kDigestNames[] = {"SHA224", "SHA256", "SHA384", "SHA512"};

std::span<const std::uint8_t> textBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

[[noreturn]] void unavailable(HMAC::Algorithm algorithm) {
    // Keyed hashing in memory cannot fail once the algorithm is available;
    // its absence is a broken installation, not a condition callers handle.
    platform::fatalError(std::string("HMAC-") + kDigestNames[static_cast<std::size_t>(algorithm)] +
                         " is not available: " + detail::takeOpenSSLErrors());
}

}  // namespace

platform::Data HMAC::authenticate(std::span<const std::uint8_t> message,
                                  std::span<const std::uint8_t> key, Algorithm algorithm) {
    EVP_MAC* mac = detail::hmacAlgorithm();
    // The context is made afresh for each call, so no key or message state passes from one MAC to
    // the next.
    detail::MacContext ctx(mac ? EVP_MAC_CTX_new(mac) : nullptr);
    if (!ctx) unavailable(algorithm);

    // Length 0 lets OpenSSL measure the name itself, and the end entry is required because the
    // array is passed without a count. The name is only read, despite the const_cast.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(
            OSSL_MAC_PARAM_DIGEST,
            const_cast<char*>(kDigestNames[static_cast<std::size_t>(algorithm)]), 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty key is valid; OpenSSL wants a non-null pointer for it.
    static const std::uint8_t kNoKey = 0;
    const std::uint8_t* keyBytes = key.empty() ? &kNoKey : key.data();
    if (EVP_MAC_init(ctx.get(), keyBytes, key.size(), params) != 1) unavailable(algorithm);

    if (EVP_MAC_update(ctx.get(), message.data(), message.size()) != 1) unavailable(algorithm);
    std::vector<std::uint8_t> out(resultLength(algorithm));
    std::size_t length = 0;
    // The length must match the table exactly: SHA384 has to report 48 bytes, otherwise the digest
    // name and resultLength disagree.
    if (EVP_MAC_final(ctx.get(), out.data(), &length, out.size()) != 1 || length != out.size()) {
        unavailable(algorithm);
    }
    return platform::Data(std::move(out));
}

std::optional<platform::Data> HMAC::authenticate(std::span<const std::uint8_t> message,
                                                 std::string_view key, Algorithm algorithm) {
    if (!platform::isValidUTF8(key)) return std::nullopt;
    // textBytes yields a span, so this picks the byte overload and does not call itself again.
    return authenticate(message, textBytes(key), algorithm);
}

std::optional<platform::Data> HMAC::authenticate(std::string_view message,
                                                 std::span<const std::uint8_t> key,
                                                 Algorithm algorithm) {
    if (!platform::isValidUTF8(message)) return std::nullopt;
    return authenticate(textBytes(message), key, algorithm);
}

std::optional<platform::Data> HMAC::authenticate(std::string_view message, std::string_view key,
                                                 Algorithm algorithm) {
    // Both texts are checked before any hashing; two empty texts pass and still give a full-length
    // MAC.
    if (!platform::isValidUTF8(message) || !platform::isValidUTF8(key)) return std::nullopt;
    return authenticate(textBytes(message), textBytes(key), algorithm);
}

}  // namespace cryptalis
