#pragma once
// Secure random bytes (`Data.random(count:)`, `Data.randomIV()`). The
// lower-case hex form of bytes (`Data.hexString`) is
// `platform::Data::hexString()`: two digits per byte, no separator.
#include <cstddef>

#include "platform/foundation/Data.hpp"

namespace cryptalis {

/// `count` bytes from the secure random source; throws `cryptalis::Error`
/// (cannotGenerateRandomValue) when the source fails.
platform::Data randomData(std::size_t count);

/// 16 random bytes, an AES initialisation vector.
platform::Data randomIV();

}  // namespace cryptalis
