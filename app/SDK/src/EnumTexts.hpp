#pragma once
// Enumerations written as texts through a table of {value, text} pairs, read
// back with a fallback for a text that names no value.
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace quorvo::sdk::enumtexts {

template <class E, std::size_t N>
using Table = std::array<std::pair<E, std::string_view>, N>;

/// The text of `value` (the empty text when the table lacks it).
template <class E, std::size_t N>
constexpr std::string_view textOf(const Table<E, N>& table, E value) noexcept {
    for (const auto& [e, text] : table) {
        if (e == value) return text;
    }
    return {};
}

/// The value named by `text` exactly, or `fallback`.
template <class E, std::size_t N>
constexpr E valueOf(const Table<E, N>& table, std::string_view text, E fallback) noexcept {
    for (const auto& [e, t] : table) {
        if (t == text) return e;
    }
    return fallback;
}

}  // namespace quorvo::sdk::enumtexts
