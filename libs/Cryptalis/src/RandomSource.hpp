#pragma once
// The secure random source behind the module's random bytes, with a seam
// through which tests make it fail.
#include <cstddef>
#include <cstdint>

namespace cryptalis::detail {

/// Fills `count` bytes; returns 0 on success, another status on failure.
using RandomFill = std::int32_t (*)(std::uint8_t* bytes, std::size_t count);

/// The installed source; OpenSSL's generator unless replaced.
std::int32_t fillRandom(std::uint8_t* bytes, std::size_t count);

/// Replaces the source (nullptr restores OpenSSL's); returns the previous one.
RandomFill replaceRandomFill(RandomFill fill);

}  // namespace cryptalis::detail
