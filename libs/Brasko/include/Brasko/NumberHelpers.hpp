#pragma once
// Booleans as numbers, comparisons of signed numbers within a tolerance, and
// doubles printed as Swift prints them.
#include <concepts>
#include <string>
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

/// A double as Swift's `description` prints it: the shortest text that reads
/// back to the same value, with ".0" on whole numbers, and the exponent form
/// ("1e-05", "1.5e+16") below 1e-4 or above 2^53 in magnitude.
std::string swiftDoubleDescription(double value);

}  // namespace brasko
