#pragma once
// AES-128 and SHA-1 helpers on bytes and texts.
//
// AES: ECB mode with PKCS#7 padding under the first 16 bytes of the key
// text's UTF-8 form; every block is enciphered on its own. A key shorter
// than 16 bytes is refused. Any failure (short key, a decryption input that
// is no multiple of 16 bytes or whose padding does not check out) gives
// nothing and one quoted console line "Error: Failed to crypt data. Status N"
// with the cipher status N.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Data.hpp"

namespace arbolt {

/// The cipher statuses that the console line reports.
enum class CryptorStatus : std::int32_t {
    success = 0,
    paramError = -4300,
    alignmentError = -4303,
    decodeError = -4304,
    keySizeError = -4310,
};

std::optional<platform::Data> aes128Encrypted(std::span<const std::uint8_t> data, std::string_view key);
std::optional<platform::Data> aes128Decrypted(std::span<const std::uint8_t> data, std::string_view key);

/// The SHA-1 digest of the text's UTF-8 bytes as 40 lower-case hex digits.
std::string sha1(std::string_view text);

}  // namespace arbolt
