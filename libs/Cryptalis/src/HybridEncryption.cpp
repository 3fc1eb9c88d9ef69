/*
 * Encrypts a payload with a fresh symmetric key and wraps that key with the recipient's RSA public
 * key. The symmetric part runs through the three functions of SymmetricAlgorithm; the RSA part
 * first turns PEM text into an OpenSSL key and then encrypts the session key with it. Both RSA
 * helpers clear OpenSSL's error queue before they start, because libraryError chooses the error to
 * throw by what the queue holds. Errors travel as exceptions, so a result exists only when all
 * steps have succeeded.
 */
#include "Cryptalis/HybridEncryption.hpp"

#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include <string_view>
#include <vector>

#include "Cryptalis/DataExtensions.hpp"
#include "Cryptalis/Encryption.hpp"
#include "OpenSSLSupport.hpp"

namespace cryptalis {

namespace {

constexpr std::string_view kBeginMarker = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kEndMarker = "-----END PUBLIC KEY-----";
/// DER length of the SubjectPublicKeyInfo of a 2048-bit RSA key with a
/// three-byte public exponent; the PKCS#1 RSAPublicKey starts at byte 24.
constexpr std::size_t kSubjectPublicKeyInfoLength = 294;
constexpr std::size_t kRSAPublicKeyOffset = 24;
constexpr int kKeyBits = 2048;

void removeAll(std::string& text, std::string_view piece) {
    // The search resumes where the piece was cut out, so neighbours are found too: in "\n\n" both
    // matches are at 0. The piece must not be empty, as an empty one would match forever.
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, piece.size());
    }
}

/// The platform error for a refusal by the crypto library, or `fallback`
/// when the library queued no error.
HybridEncryption::Error libraryError(HybridEncryption::Error fallback) {
    // Callers must have cleared the queue before their own library calls; an old entry would
    // otherwise replace the fallback with wrappedCFError.
    auto text = detail::takeOpenSSLErrors();
    if (text.empty()) return fallback;
    return HybridEncryption::Error::wrappedCFError(std::move(text));
}

detail::PKey parsePublicKey(const std::string& pem) {
    std::string text = pem;
    removeAll(text, kBeginMarker);
    removeAll(text, kEndMarker);
    removeAll(text, "\n");

    const auto der = platform::Data::fromBase64(text);
    // The length also fixes the exponent size: a 2048-bit key with the one-byte exponent 3 is two
    // bytes shorter and is refused.
    if (!der || der->size() != kSubjectPublicKeyInfoLength) {
        throw HybridEncryption::Error::cannotParseKey();
    }

    ERR_clear_error();
    EVP_PKEY* raw = nullptr;
    OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(
        &raw, "DER", "type-specific", "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (!decoder) throw libraryError(HybridEncryption::Error::cannotParseKey());
    // The decoder expects the bare PKCS#1 structure, so it gets the 294 - 24 = 270 bytes after the
    // header. It advances input and lowers remaining by what it consumes.
    const unsigned char* input = der->data() + kRSAPublicKeyOffset;
    std::size_t remaining = der->size() - kRSAPublicKeyOffset;
    const bool decoded = OSSL_DECODER_from_data(decoder, &input, &remaining) == 1;
    OSSL_DECODER_CTX_free(decoder);
    // The key takes over raw before the checks, so the throws below need no manual release.
    detail::PKey key(raw);
    if (!decoded || !key) throw libraryError(HybridEncryption::Error::cannotParseKey());
    // Decoding succeeded but the key is not the wanted one, so there is no library error to
    // report: the queue is cleared and the plain error thrown.
    if (remaining != 0 || EVP_PKEY_get_bits(key.get()) != kKeyBits) {
        ERR_clear_error();
        throw HybridEncryption::Error::cannotParseKey();
    }
    return key;
}

platform::Data encryptSessionKey(EVP_PKEY* key, const platform::Data& sessionKey) {
    ERR_clear_error();
    detail::PKeyContext ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    std::size_t length = 0;
    // The init must come before the padding choice. The call without an output buffer only asks
    // for the needed size, 256 bytes for a 2048-bit key; PKCS#1 v1.5 padding takes at least 11 of
    // them, leaving 245 for the session key.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &length, sessionKey.data(), sessionKey.size()) != 1) {
        throw libraryError(HybridEncryption::Error::cannotEncryptSessionKey());
    }
    std::vector<std::uint8_t> out(length);
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &length, sessionKey.data(), sessionKey.size()) != 1) {
        throw libraryError(HybridEncryption::Error::cannotEncryptSessionKey());
    }
    // The second call sets length to the bytes really written, which may be less than the size
    // first announced.
    out.resize(length);
    return platform::Data(std::move(out));
}

}  // namespace

HybridEncryption::Error HybridEncryption::Error::wrappedCFError(std::string platformDescription) {
    // The description must be built before platformDescription is moved from, or its text would be
    // lost.
    auto description = "CFError: " + platformDescription;
    return Error(Code::wrappedCFError, std::move(platformDescription), std::move(description));
}

HybridEncryption::Error HybridEncryption::Error::cannotParseKey() {
    return Error(Code::cannotParseKey, {}, "Cannot parse key");
}

HybridEncryption::Error HybridEncryption::Error::cannotEncryptPayload() {
    return Error(Code::cannotEncryptPayload, {}, "Cannot encrypt payload");
}

HybridEncryption::Error HybridEncryption::Error::cannotEncryptSessionKey() {
    return Error(Code::cannotEncryptSessionKey, {}, "Cannot encrypt session key");
}

// The lambdas capture nothing, so one value can serve many encryptions, each drawing a new key and
// IV.
HybridEncryption::SymmetricAlgorithm HybridEncryption::SymmetricAlgorithm::aes128() {
    return SymmetricAlgorithm{
        [] { return randomData(Encryption::keyLength(Encryption::Algorithm::AES128)); },
        [] { return randomIV(); },
        [](const platform::Data& key, const platform::Data& iv, std::span<const std::uint8_t> payload) {
            auto encrypted = Encryption::encrypt(payload, key, iv, Encryption::Algorithm::AES128,
                                                 Encryption::Options::PKCS7);
            // Error means HybridEncryption::Error here, because the enclosing struct is searched
            // before the namespace; errors from randomData are cryptalis::Error.
            if (!encrypted) throw Error::cannotEncryptPayload();
            return std::move(*encrypted);
        },
    };
}

HybridEncryption::EncryptedData HybridEncryption::encrypt(
    std::span<const std::uint8_t> payload, const AsymmetricAlgorithm& asymmetricAlgorithm,
    const SymmetricAlgorithm& symmetricAlgorithm) {
    auto sessionKey = symmetricAlgorithm.generateKey();
    auto iv = symmetricAlgorithm.generateIV();
    // The payload is encrypted before the PEM text is looked at, so when both would fail, the
    // payload error is the one callers see. With aes128, 20 payload bytes become 32.
    auto encryptedPayload = symmetricAlgorithm.encrypt(sessionKey, iv, payload);
    const auto publicKey = parsePublicKey(asymmetricAlgorithm.publicKey);
    auto encryptedSessionKey = encryptSessionKey(publicKey.get(), sessionKey);
    // The IV can be moved only now, after the payload encryption has used it; the plain session
    // key stays local and is not returned.
    return EncryptedData{std::move(encryptedSessionKey), std::move(iv), std::move(encryptedPayload)};
}

}  // namespace cryptalis
