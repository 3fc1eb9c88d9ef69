/*
 * Computes SHA-256 and HMAC-SHA-256 through OpenSSL and compares texts without stopping at the
 * first difference. Both digest functions fill a stack buffer and pass hexEncode just the length
 * OpenSSL reports, 32 bytes here, so a result has 64 characters.
 */
#include "Digests.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>

#include "Encoding.hpp"

namespace quorvo::sandbox {

std::string digestHex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("sandbox: no SHA-256");
    }
    return hexEncode(digest.data(), length);
}

std::string keyedDigestHex(std::string_view key, std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
              text.size(), digest.data(), &length)) {
        throw std::runtime_error("sandbox: no HMAC-SHA-256");
    }
    return hexEncode(digest.data(), length);
}

bool equalInConstantTime(std::string_view a, std::string_view b) {
    // The size check must come first: CRYPTO_memcmp reads a.size() bytes from both sides. A
    // difference in length therefore returns early.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quorvo::sandbox
