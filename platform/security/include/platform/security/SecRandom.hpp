#pragma once
// Secure random bytes from the system's generator (OpenSSL's RAND_bytes).
#include <cstddef>
#include <optional>

#include "platform/security/SecConstants.hpp"
#include "platform/security/SecValue.hpp"

namespace platform::security {

struct SecRandomGenerator;
using SecRandomRef = const SecRandomGenerator*;
inline constexpr SecRandomRef kSecRandomDefault = nullptr;

/// Fills `bytes` with `count` random bytes; errSecSuccess, or errSecAllocate
/// when the generator cannot deliver.
OSStatus SecRandomCopyBytes(SecRandomRef generator, std::size_t count, void* bytes);

/// `count` random bytes, or nothing when the generator cannot deliver.
std::optional<SecData> secureRandomBytes(std::size_t count);

}  // namespace platform::security
