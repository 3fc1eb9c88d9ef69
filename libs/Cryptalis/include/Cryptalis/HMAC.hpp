#pragma once
// Keyed message authentication codes (HMAC) with SHA-2. Texts are used as
// their UTF-8 bytes; a text that is not valid UTF-8 gives an absent result.
// Empty keys and messages are valid.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/foundation/Data.hpp"

namespace cryptalis {

struct HMAC {
    enum class Algorithm : std::uint8_t { SHA224, SHA256, SHA384, SHA512 };

    /// 28, 32, 48 or 64 bytes.
    static constexpr std::size_t resultLength(Algorithm algorithm) noexcept {
        constexpr std::size_t lengths[] = {28, 32, 48, 64};
        return lengths[static_cast<std::size_t>(algorithm)];
    }

    static platform::Data authenticate(std::span<const std::uint8_t> message,
                                       std::span<const std::uint8_t> key, Algorithm algorithm);
    static std::optional<platform::Data> authenticate(std::span<const std::uint8_t> message,
                                                      std::string_view key, Algorithm algorithm);
    static std::optional<platform::Data> authenticate(std::string_view message,
                                                      std::span<const std::uint8_t> key,
                                                      Algorithm algorithm);
    static std::optional<platform::Data> authenticate(std::string_view message,
                                                      std::string_view key, Algorithm algorithm);

    HMAC() = delete;
};

}  // namespace cryptalis
