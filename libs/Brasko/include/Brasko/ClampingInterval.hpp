#pragma once
// Intervals that clamp a value into themselves, and the clamping operations
// every comparable type gets from them. Each operation builds its interval
// first, so a minimum above the maximum or a NaN bound stops the process.
#include <concepts>

#include "Brasko/ClosedRange.hpp"
#include "Brasko/PartialRangeFrom.hpp"
#include "Brasko/PartialRangeThrough.hpp"

namespace brasko {

/// An interval over a comparable `BoundType` that clamps a bound value into
/// itself. ClosedRange, PartialRangeFrom and PartialRangeThrough conform.
template <class I>
concept ClampingInterval = std::totally_ordered<typename I::BoundType> &&
    requires(const I& interval, const typename I::BoundType& value) {
        { interval.clamp(value) } -> std::same_as<typename I::BoundType>;
    };

static_assert(ClampingInterval<ClosedRange<int>>);
static_assert(ClampingInterval<PartialRangeFrom<double>>);
static_assert(ClampingInterval<PartialRangeThrough<double>>);

/// The value clamped into min...max.
template <std::totally_ordered T>
T clamped(const T& value, const T& min, const T& max) {
    return ClosedRange<T>(min, max).clamp(value);
}

/// The value clamped into min... (no upper bound).
template <std::totally_ordered T>
T clampedMin(const T& value, const T& min) {
    return PartialRangeFrom<T>(min).clamp(value);
}

/// The value clamped into ...max (no lower bound).
template <std::totally_ordered T>
T clampedMax(const T& value, const T& max) {
    return PartialRangeThrough<T>(max).clamp(value);
}

/// In place: the value replaced by its clamp into min...max.
template <std::totally_ordered T>
void clampInPlace(T& value, const T& min, const T& max) {
    value = clamped(value, min, max);
}

template <std::totally_ordered T>
void clampMinInPlace(T& value, const T& min) {
    value = clampedMin(value, min);
}

template <std::totally_ordered T>
void clampMaxInPlace(T& value, const T& max) {
    value = clampedMax(value, max);
}

/// The free form: the first argument clamped into min...max.
template <std::totally_ordered T>
T clamp(const T& value, const T& min, const T& max) {
    return clamped(value, min, max);
}

}  // namespace brasko
