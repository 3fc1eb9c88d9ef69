#pragma once
// What the module's sources share of OpenSSL: algorithm objects fetched once
// per process, owning handles, the error queue as text, and the bounded
// chunks in which int-sized OpenSSL calls take large inputs.
#include <openssl/evp.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <string>

#include "Cryptalis/Encryption.hpp"

namespace cryptalis::detail {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
struct PKeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct PKeyContextFree {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX* ctx) const noexcept { EVP_MAC_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, PKeyContextFree>;
using MacContext = std::unique_ptr<EVP_MAC_CTX, MacContextFree>;

/// The largest piece handed to one int-sized update call (a whole number of
/// AES blocks).
inline constexpr std::size_t kMaxUpdateChunk = static_cast<std::size_t>(INT_MAX) & ~std::size_t{15};

const EVP_CIPHER* aesCipher(Encryption::Algorithm algorithm, Encryption::Options options);
/// A digest by OpenSSL name ("SHA256", "MD5", ...), fetched once.
const EVP_MD* messageDigest(const char* name);
EVP_MAC* hmacAlgorithm();

/// The queued OpenSSL errors as one text (empty when none), clearing them.
std::string takeOpenSSLErrors();

}  // namespace cryptalis::detail
