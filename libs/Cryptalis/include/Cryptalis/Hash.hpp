#pragma once
// One-shot message digests: SHA-2 and MD5. Inputs of any length are digested
// whole.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/foundation/Data.hpp"

namespace cryptalis {

struct Hash {
    enum class Algorithm : std::uint8_t { SHA224, SHA256, SHA384, SHA512, MD5 };

    using DigestFunction = platform::Data (*)(std::span<const std::uint8_t> bytes);

    /// 28, 32, 48, 64 or 16 bytes.
    static constexpr std::size_t digestLength(Algorithm algorithm) noexcept {
        constexpr std::size_t lengths[] = {28, 32, 48, 64, 16};
        return lengths[static_cast<std::size_t>(algorithm)];
    }
    /// The one-shot digest function of the algorithm.
    static DigestFunction digestFunction(Algorithm algorithm) noexcept;

    static platform::Data digest(std::span<const std::uint8_t> bytes, Algorithm algorithm);

    Hash() = delete;
};

}  // namespace cryptalis
