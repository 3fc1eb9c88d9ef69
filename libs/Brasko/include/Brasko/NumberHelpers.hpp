#pragma once
// Booleans as numbers, and comparisons of signed numbers within a tolerance.
#include <concepts>
#include <type_traits>

namespace brasko {

inline bool negated(bool value) noexcept { return !value; }

inline double doubleValue(bool value) noexcept { return value ? 1.0 : 0.0; }

template <class T>
concept SignedNumber = std::is_arithmetic_v<T> && std::is_signed_v<T>;

/// |self - other| <= tolerance.
template <SignedNumber T>
bool isAlmostEqual(T self, T other, T tolerance) {
    const T difference = self - other;
    return (difference < T(0) ? -difference : difference) <= tolerance;
}

/// (self - other) < -tolerance.
template <SignedNumber T>
bool isLessThan(T self, T other, T tolerance) {
    return (self - other) < -tolerance;
}

/// (self - other) > tolerance.
template <SignedNumber T>
bool isGreaterThan(T self, T other, T tolerance) {
    return (self - other) > tolerance;
}

}  // namespace brasko
