#pragma once
// Case names read from a type's raw-value table, so each name is written once.
#include <optional>
#include <string_view>

#include "platform/foundation/RawRepresentable.hpp"

namespace zntlegal::detail {

template <class T>
std::string_view caseName(T value) noexcept {
    for (const auto& [c, raw] : platform::RawRepresentable<T>::cases) {
        if (c == value) return raw;
    }
    return {};
}

/// Exactly a case's name (letter case counts); nothing otherwise.
template <class T>
std::optional<T> caseNamed(std::string_view raw) noexcept {
    for (const auto& [c, name] : platform::RawRepresentable<T>::cases) {
        if (name == raw) return c;
    }
    return std::nullopt;
}

}  // namespace zntlegal::detail
