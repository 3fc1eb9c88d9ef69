/*
 * Computes message digests in one call to OpenSSL. Each algorithm has its own instance of one
 * template, which gives it a plain function pointer that callers can keep; digest simply looks up
 * that pointer and calls it. A digest that OpenSSL cannot supply ends in platform::fatalError, not
 * in a result callers must check.
 */
#include "Cryptalis/Hash.hpp"

#include <openssl/err.h>

#include <algorithm>
#include <vector>

#include "OpenSSLSupport.hpp"
#include "platform/core/Fatal.hpp"

namespace cryptalis {

namespace {

// Indexed by Hash::Algorithm; keep the order equal to the enumerators and to the table in
// digestLength.
constexpr const char* kNames[] = {"SHA224", "SHA256", "SHA384", "SHA512", "MD5"};

template <Hash::Algorithm A>
platform::Data digestWith(std::span<const std::uint8_t> bytes) {
    constexpr auto index = static_cast<std::size_t>(A);
    // EVP_Digest is not told the buffer size, so digestLength must be right beforehand: 16 for
    // MD5, 64 for SHA512.
    std::vector<std::uint8_t> out(Hash::digestLength(A));
    const EVP_MD* md = detail::messageDigest(kNames[index]);
    unsigned int length = 0;
    // Digesting in memory cannot fail once the algorithm is available; its
    // absence is a broken installation, not a condition callers can handle.
    if (!md || EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) != 1 ||
        length != out.size()) {
        platform::fatalError(std::string("Digest ") + kNames[index] + " is not available: " +
                             detail::takeOpenSSLErrors());
    }
    return platform::Data(std::move(out));
}

}  // namespace

Hash::DigestFunction Hash::digestFunction(Algorithm algorithm) noexcept {
    switch (algorithm) {
        case Algorithm::SHA224: return &digestWith<Algorithm::SHA224>;
        case Algorithm::SHA256: return &digestWith<Algorithm::SHA256>;
        case Algorithm::SHA384: return &digestWith<Algorithm::SHA384>;
        case Algorithm::SHA512: return &digestWith<Algorithm::SHA512>;
        case Algorithm::MD5: return &digestWith<Algorithm::MD5>;
    }
    // Reached only by a value that is none of the enumerators, since each of those returns above.
    return &digestWith<Algorithm::SHA256>;
}

platform::Data Hash::digest(std::span<const std::uint8_t> bytes, Algorithm algorithm) {
    return digestFunction(algorithm)(bytes);
}

}  // namespace cryptalis
