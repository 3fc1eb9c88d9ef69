#pragma once
// Universally unique identifiers (the platform's UUID): version 4 from the
// secure random source, written as 36 upper-case characters. Tests install a
// source (for example a counting sequence) for deterministic identifiers.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    /// A new identifier from the installed source (random version 4 live).
    UUID();
    explicit constexpr UUID(const Bytes& bytes) noexcept : bytes_(bytes) {}

    /// `UUID(uuidString:)`: 8-4-4-4-12 hex digits, either case; else nothing.
    static std::optional<UUID> fromString(std::string_view text);
    /// All zero bytes.
    static constexpr UUID zero() noexcept { return UUID(Bytes{}); }

    /// Upper case, 36 characters.
    std::string uuidString() const;
    const Bytes& bytes() const noexcept { return bytes_; }

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;

    using Source = std::function<UUID()>;
    /// Replaces the source of new identifiers; an empty function restores the
    /// random one. A reset restores it too.
    static void setSource(Source source);
    /// A source that counts: 00000000-0000-0000-0000-000000000001, ...2, ...
    static Source sequentialSource(std::uint64_t first = 1);
    /// A random version-4 identifier, whatever source is installed.
    static UUID random();

private:
    struct NoInit {};
    explicit UUID(NoInit) noexcept {}
    Bytes bytes_{};
};

}  // namespace platform

template <>
struct std::hash<platform::UUID> {
    std::size_t operator()(const platform::UUID& u) const noexcept;
};
