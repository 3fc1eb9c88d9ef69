/*
 * Makes, parses and prints 16-byte UUIDs. The default constructor asks a replaceable process-wide
 * source and falls back to random, which draws from OpenSSL. setSource swaps the source under a
 * mutex, with null bringing back the random default, and a reset hook does just that.
 */
#include "platform/foundation/UUID.hpp"

#include <memory>
#include <mutex>

#include <openssl/rand.h>

#include "platform/core/Fatal.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform {

namespace {
struct SourceState {
    std::mutex mutex;
    UUID::Source source;
};

SourceState& sourceState() {
    static SourceState* state = [] {
        auto* s = new SourceState();
        // Registered once, on first use. The hook comes back to this function through setSource,
        // so it must not run before the initialiser has finished.
        registerResetHook("platform.foundation.uuidSource", [] { UUID::setSource(nullptr); });
        return s;
    }();
    return *state;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

UUID UUID::random() {
    UUID u{NoInit{}};
    if (RAND_bytes(u.bytes_.data(), static_cast<int>(u.bytes_.size())) != 1) {
        fatalError("UUID: the secure random source failed");
    }
    // Byte 6 keeps its low four bits, so 0xAB becomes 0x4B; byte 8 keeps its low six, so 0xFF
    // becomes 0xBF.
    u.bytes_[6] = static_cast<std::uint8_t>((u.bytes_[6] & 0x0F) | 0x40);  // version 4
    u.bytes_[8] = static_cast<std::uint8_t>((u.bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return u;
}

UUID::UUID() : UUID(NoInit{}) {
    Source source;
    {
        auto& s = sourceState();
        std::lock_guard lock(s.mutex);
        // Copied under the lock and called after its release, so a source may itself call
        // setSource without deadlock.
        source = s.source;
    }
    *this = source ? source() : random();
}

void UUID::setSource(Source source) {
    auto& s = sourceState();
    std::lock_guard lock(s.mutex);
    s.source = std::move(source);
}

UUID::Source UUID::sequentialSource(std::uint64_t first) {
    // Copies of the returned function share this counter and its mutex, so together they continue
    // one sequence.
    auto next = std::make_shared<std::uint64_t>(first);
    auto mutex = std::make_shared<std::mutex>();
    return [next, mutex] {
        std::uint64_t n;
        {
            std::lock_guard lock(*mutex);
            n = (*next)++;
        }
        Bytes b{};
        // The lowest byte goes last, so 258 ends in "0102"; the first eight bytes stay zero.
        for (int i = 0; i < 8; ++i) b[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
        return UUID(b);
    };
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes b{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The groups between hyphens have even lengths, so a pair never crosses a hyphen and i + 1
        // stays below 36.
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[byte++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return UUID(b);
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // These byte positions put the hyphens at text positions 8, 13, 18 and 23, where
        // fromString expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes_[i] >> 4];
        out += digits[bytes_[i] & 15];
    }
    return out;
}

}  // namespace platform

std::size_t std::hash<platform::UUID>::operator()(const platform::UUID& u) const noexcept {
    std::size_t h = 1469598103934665603ULL;
    // Multiplying after each byte makes the order of the bytes count; unsigned overflow simply
    // wraps.
    for (auto b : u.bytes()) h = (h ^ b) * 1099511628211ULL;
    return h;
}
