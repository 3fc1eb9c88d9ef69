/*
 * Fills memory with random bytes from OpenSSL and reports a failure as a status or an empty
 * optional.
 */
#include "platform/security/SecRandom.hpp"

#include <openssl/rand.h>

#include <climits>

namespace platform::security {

OSStatus SecRandomCopyBytes(SecRandomRef, std::size_t count, void* bytes) {
    auto* out = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        // RAND_bytes takes its length as an int, so a larger request is served in pieces of at
        // most INT_MAX bytes.
        int chunk = count > INT_MAX ? INT_MAX : static_cast<int>(count);
        if (RAND_bytes(out, chunk) != 1) return errSecAllocate;
        out += chunk;
        count -= static_cast<std::size_t>(chunk);
    }
    return errSecSuccess;
}

std::optional<SecData> secureRandomBytes(std::size_t count) {
    SecData out{std::vector<std::uint8_t>(count)};
    // A buffer filled only in part is never handed out.
    if (SecRandomCopyBytes(kSecRandomDefault, count, out.data()) != errSecSuccess) return std::nullopt;
    return out;
}

}  // namespace platform::security
