#pragma once
// AES encryption and decryption. The algorithm fixes the key length (16, 24
// or 32 bytes); the IV is always 16 bytes, also for ECB, which does not use
// it. `PKCS7` is CBC with PKCS#7 padding, `ECB` is ECB without padding.
//
// An absent result means a key or IV of the wrong length, a text key or IV
// that is not UTF-8, or a cipher failure (bad padding on decryption, input
// that is not a whole number of blocks with ECB). Nothing is logged or thrown.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/foundation/Data.hpp"

namespace cryptalis {

struct Encryption {
    enum class Algorithm : std::uint8_t { AES128, AES192, AES256 };
    enum class Options : std::uint8_t { PKCS7, ECB };

    static constexpr std::size_t ivLength = 16;
    /// 16, 24 or 32 bytes.
    static constexpr std::size_t keyLength(Algorithm algorithm) noexcept {
        return 16 + 8 * static_cast<std::size_t>(algorithm);
    }

    static std::optional<platform::Data> encrypt(std::span<const std::uint8_t> data,
                                                 std::span<const std::uint8_t> key,
                                                 std::span<const std::uint8_t> iv,
                                                 Algorithm algorithm, Options options);
    static std::optional<platform::Data> decrypt(std::span<const std::uint8_t> data,
                                                 std::span<const std::uint8_t> key,
                                                 std::span<const std::uint8_t> iv,
                                                 Algorithm algorithm, Options options);

    /// Key and IV given as texts: their UTF-8 bytes count, so a text of 16
    /// ASCII characters is an AES128 key.
    static std::optional<platform::Data> encrypt(std::span<const std::uint8_t> data,
                                                 std::string_view key, std::string_view iv,
                                                 Algorithm algorithm, Options options);
    static std::optional<platform::Data> decrypt(std::span<const std::uint8_t> data,
                                                 std::string_view key, std::string_view iv,
                                                 Algorithm algorithm, Options options);

    Encryption() = delete;
};

}  // namespace cryptalis
