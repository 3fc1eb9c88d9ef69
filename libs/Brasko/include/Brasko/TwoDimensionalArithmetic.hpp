/*
 * Adds, subtracts, multiplies and divides two-component values one component at a time, so the
 * horizontal and vertical parts never mix. Each operator reads its two-component operands through
 * horizontal() and vertical(), computes both results in the written operand order, and hands them
 * to detail::makeTwoDimensional, which builds the new value. Operands are taken by const reference
 * and left unchanged. Division exists only for floating-point components.
 */
#pragma once
// Component-wise arithmetic on two-component values with a scalar, a pair of
// scalars or another two-component value of the same component type. Every
// result is built by default construction, then its horizontal component is
// set, then its vertical one; the result has the left value's type. There is
// no scalar - value, pair - value, scalar / value or pair / value.
#include <concepts>
#include <type_traits>
#include <utility>

#include "Brasko/TwoDimensionalElement.hpp"

namespace brasko {

// T cannot be deduced through the traits lookup, so it comes from the two-component operand alone;
// a std::pair<int, int> therefore converts when the components are double.
template <TwoDimensionalElement T>
using TwoDimensionalPair = std::pair<TwoDimensionalElementType<T>, TwoDimensionalElementType<T>>;

// The two types may differ, but their components must match exactly: a float-based value does not
// combine with a double-based one.
template <class T, class U>
concept SameComponentTwoDimensional =
    TwoDimensionalElement<T> && TwoDimensionalElement<U> &&
    std::same_as<TwoDimensionalElementType<T>, TwoDimensionalElementType<U>>;

namespace detail {

// T appears in no parameter, so callers must name it. H and V are deduced apart and converted on
// assignment: with short components a sum arrives as int and is narrowed here.
template <TwoDimensionalElement T, class H, class V>
T makeTwoDimensional(H&& horizontalValue, V&& verticalValue) {
    T result{};
    horizontal(result) = std::forward<H>(horizontalValue);
    vertical(result) = std::forward<V>(verticalValue);
    return result;
}

}  // namespace detail

// ---- With a scalar --------------------------------------------------------

template <TwoDimensionalElement T>
T operator+(const T& v, const std::type_identity_t<TwoDimensionalElementType<T>>& s) {
    // type_identity_t keeps the scalar out of deduction, so with double components v + 1 converts
    // the 1; (3, 4) + 2 gives (5, 6).
    return detail::makeTwoDimensional<T>(horizontal(v) + s, vertical(v) + s);
}
template <TwoDimensionalElement T>
T operator-(const T& v, const std::type_identity_t<TwoDimensionalElementType<T>>& s) {
    return detail::makeTwoDimensional<T>(horizontal(v) - s, vertical(v) - s);
}
template <TwoDimensionalElement T>
T operator+(const std::type_identity_t<TwoDimensionalElementType<T>>& s, const T& v) {
    return detail::makeTwoDimensional<T>(s + horizontal(v), s + vertical(v));
}
template <TwoDimensionalElement T>
T operator*(const T& v, const std::type_identity_t<TwoDimensionalElementType<T>>& s) {
    return detail::makeTwoDimensional<T>(horizontal(v) * s, vertical(v) * s);
}
template <TwoDimensionalElement T>
T operator*(const std::type_identity_t<TwoDimensionalElementType<T>>& s, const T& v) {
    return detail::makeTwoDimensional<T>(s * horizontal(v), s * vertical(v));
}
// Integer components are ruled out, so no quotient is truncated; with IEEE components a zero
// divisor gives infinity or NaN.
template <TwoDimensionalElement T>
    requires std::floating_point<TwoDimensionalElementType<T>>
T operator/(const T& v, const std::type_identity_t<TwoDimensionalElementType<T>>& s) {
    return detail::makeTwoDimensional<T>(horizontal(v) / s, vertical(v) / s);
}

// ---- With a pair (p0 for the horizontal component, p1 for the vertical) ---

template <TwoDimensionalElement T>
T operator+(const T& v, const TwoDimensionalPair<T>& p) {
    return detail::makeTwoDimensional<T>(horizontal(v) + p.first, vertical(v) + p.second);
}
template <TwoDimensionalElement T>
T operator-(const T& v, const TwoDimensionalPair<T>& p) {
    return detail::makeTwoDimensional<T>(horizontal(v) - p.first, vertical(v) - p.second);
}
template <TwoDimensionalElement T>
T operator+(const TwoDimensionalPair<T>& p, const T& v) {
    return detail::makeTwoDimensional<T>(p.first + horizontal(v), p.second + vertical(v));
}
template <TwoDimensionalElement T>
T operator*(const T& v, const TwoDimensionalPair<T>& p) {
    // Scales each axis by its own factor: (3, 4) * (2, 10) gives (6, 40).
    return detail::makeTwoDimensional<T>(horizontal(v) * p.first, vertical(v) * p.second);
}
template <TwoDimensionalElement T>
T operator*(const TwoDimensionalPair<T>& p, const T& v) {
    return detail::makeTwoDimensional<T>(p.first * horizontal(v), p.second * vertical(v));
}
template <TwoDimensionalElement T>
    requires std::floating_point<TwoDimensionalElementType<T>>
T operator/(const T& v, const TwoDimensionalPair<T>& p) {
    return detail::makeTwoDimensional<T>(horizontal(v) / p.first, vertical(v) / p.second);
}

// ---- With another two-component value ------------------------------------

template <class T, class W>
    requires SameComponentTwoDimensional<T, W>
T operator+(const T& v, const W& w) {
    return detail::makeTwoDimensional<T>(horizontal(v) + horizontal(w), vertical(v) + vertical(w));
}
template <class T, class W>
    requires SameComponentTwoDimensional<T, W>
T operator-(const T& v, const W& w) {
    return detail::makeTwoDimensional<T>(horizontal(v) - horizontal(w), vertical(v) - vertical(w));
}
template <class T, class W>
    requires SameComponentTwoDimensional<T, W>
T operator*(const T& v, const W& w) {
    // Not a dot product: (3, 4) * (2, 5) gives (6, 20), another two-component value.
    return detail::makeTwoDimensional<T>(horizontal(v) * horizontal(w), vertical(v) * vertical(w));
}
// Checking T's component type is enough, since the same-component rule makes W's identical.
template <class T, class W>
    requires SameComponentTwoDimensional<T, W> && std::floating_point<TwoDimensionalElementType<T>>
T operator/(const T& v, const W& w) {
    return detail::makeTwoDimensional<T>(horizontal(v) / horizontal(w), vertical(v) / vertical(w));
}

}  // namespace brasko
