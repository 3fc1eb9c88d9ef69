#pragma once
// Small generic operations on arrays (std::vector), sequences (input ranges)
// and collections. None changes its argument unless its name says it works
// in place (update..., clamp...InPlace).
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Fatal.hpp"

namespace brasko {

// ---- Arrays ---------------------------------------------------------------

/// true exactly when 0 <= index < count.
template <class T>
bool containsIndex(const std::vector<T>& array, std::int64_t index) {
    return index >= 0 && static_cast<std::uint64_t>(index) < array.size();
}

/// The element at the index when it lies inside the array, otherwise none.
template <class T>
std::optional<T> safeAt(const std::vector<T>& array, std::int64_t index) {
    if (!containsIndex(array, index)) return std::nullopt;
    return array[static_cast<std::size_t>(index)];
}

/// self followed by all of `other`.
template <class T>
std::vector<T> appendingUnique(const std::vector<T>& array, const std::vector<T>& other) {
    std::vector<T> result;
    result.reserve(array.size() + other.size());
    result.insert(result.end(), array.begin(), array.end());
    result.insert(result.end(), other.begin(), other.end());
    return result;
}

/// A copy of self; each element of `other`, in order, is appended unless
/// isDuplicate(alreadyInResult, candidate) holds for some element already in
/// the result (elements appended a moment before included). Self itself is
/// never thinned out.
template <class T, class Predicate>
    requires std::predicate<Predicate&, const T&, const T&>
std::vector<T> appendingUnique(const std::vector<T>& array, const std::vector<T>& other,
                               Predicate isDuplicate) {
    std::vector<T> result(array);
    for (const T& candidate : other) {
        const bool present = std::ranges::any_of(
            result, [&](const T& existing) { return std::invoke(isDuplicate, existing, candidate); });
        if (!present) result.push_back(candidate);
    }
    return result;
}

/// The same taking an optional predicate: none appends everything.
template <class T>
std::vector<T> appendingUnique(const std::vector<T>& array, const std::vector<T>& other,
                               const std::function<bool(const T&, const T&)>& isDuplicate) {
    if (!isDuplicate) return appendingUnique(array, other);
    return appendingUnique(array, other, std::cref(isDuplicate));
}

template <class T>
struct HeadAndTail {
    T head;
    std::vector<T> tail;
    friend bool operator==(const HeadAndTail&, const HeadAndTail&) = default;
};

/// none for an empty array; otherwise the first element and the rest in order.
template <class T>
std::optional<HeadAndTail<T>> headAndTail(const std::vector<T>& array) {
    if (array.empty()) return std::nullopt;
    return HeadAndTail<T>{array.front(), std::vector<T>(array.begin() + 1, array.end())};
}

/// The present values of an array of optionals, in their order.
template <class T>
std::vector<T> compacted(const std::vector<std::optional<T>>& array) {
    std::vector<T> result;
    result.reserve(array.size());
    for (const auto& element : array) {
        if (element) result.push_back(*element);
    }
    return result;
}

/// The first of each group of duplicates, in the order of self; the
/// predicate is called as (candidate, alreadyKept).
template <class T, class Predicate>
    requires std::predicate<Predicate&, const T&, const T&>
std::vector<T> removingDuplicates(const std::vector<T>& array, Predicate isDuplicate) {
    std::vector<T> kept;
    for (const T& candidate : array) {
        const bool duplicate = std::ranges::any_of(
            kept, [&](const T& existing) { return std::invoke(isDuplicate, candidate, existing); });
        if (!duplicate) kept.push_back(candidate);
    }
    return kept;
}

template <std::equality_comparable T>
std::vector<T> removingDuplicates(const std::vector<T>& array) {
    return removingDuplicates(array, [](const T& candidate, const T& kept) { return candidate == kept; });
}

/// For hashable elements: the first occurrence of each, in the order of self.
template <class T, class Hash = std::hash<T>>
std::vector<T> uniqued(const std::vector<T>& array) {
    std::unordered_set<T, Hash> seen;
    std::vector<T> result;
    for (const T& element : array) {
        if (seen.insert(element).second) result.push_back(element);
    }
    return result;
}

/// In place: each element is copied, changed by the closure and stored back.
template <class T, class Change>
    requires std::invocable<Change&, T&>
void updateEach(std::vector<T>& array, Change change) {
    for (std::size_t i = 0; i < array.size(); ++i) {
        T copy = array[i];
        std::invoke(change, copy);
        array[i] = std::move(copy);
    }
}

/// In place: the matching indices are found first; then each matching
/// element, as it was when tested, is changed by the closure and stored back.
template <class T, class Predicate, class Change>
    requires std::predicate<Predicate&, const T&> && std::invocable<Change&, T&>
void update(std::vector<T>& array, Predicate matches, Change change) {
    std::vector<std::pair<std::size_t, T>> matching;
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (std::invoke(matches, std::as_const(array[i]))) matching.emplace_back(i, array[i]);
    }
    for (auto& [index, copy] : matching) {
        std::invoke(change, copy);
        array[index] = std::move(copy);
    }
}

/// In place: the first matching element, if any, is changed and stored back.
template <class T, class Predicate, class Change>
    requires std::predicate<Predicate&, const T&> && std::invocable<Change&, T&>
void updateFirst(std::vector<T>& array, Predicate matches, Change change) {
    for (auto& element : array) {
        if (std::invoke(matches, std::as_const(element))) {
            T copy = element;
            std::invoke(change, copy);
            element = std::move(copy);
            return;
        }
    }
}

template <class T, class Change>
std::vector<T> updatingEach(std::vector<T> array, Change change) {
    updateEach(array, std::move(change));
    return array;
}

template <class T, class Predicate, class Change>
std::vector<T> updating(std::vector<T> array, Predicate matches, Change change) {
    update(array, std::move(matches), std::move(change));
    return array;
}

template <class T, class Predicate, class Change>
std::vector<T> updatingFirst(std::vector<T> array, Predicate matches, Change change) {
    updateFirst(array, std::move(matches), std::move(change));
    return array;
}

/// `count` elements, each from its own call of the factory, in call order
/// (for reference types: distinct objects). A negative count stops.
template <class Factory>
auto makeArray(std::int64_t count, Factory factory) -> std::vector<std::invoke_result_t<Factory&>> {
    if (count < 0) platform::fatalError("Range requires lowerBound <= upperBound");
    std::vector<std::invoke_result_t<Factory&>> result;
    result.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) result.push_back(std::invoke(factory));
    return result;
}

// ---- Sequences and collections -------------------------------------------

template <std::ranges::range C>
bool isNotEmpty(const C& collection) {
    return std::ranges::begin(collection) != std::ranges::end(collection);
}

/// The elements sorted ascending by key (the key's less-than; the key is
/// computed for both sides of each comparison).
template <std::ranges::input_range S, class Key>
auto sorted(const S& sequence, Key key) {
    using E = std::ranges::range_value_t<S>;
    std::vector<E> result(std::ranges::begin(sequence), std::ranges::end(sequence));
    std::ranges::sort(result, [&key](const E& a, const E& b) {
        return std::invoke(key, a) < std::invoke(key, b);
    });
    return result;
}

/// The element with the smallest key, the earliest among equal keys.
template <std::ranges::input_range S, class Key>
auto min(const S& sequence, Key key) -> std::optional<std::ranges::range_value_t<S>> {
    std::optional<std::ranges::range_value_t<S>> best;
    for (const auto& element : sequence) {
        if (!best || std::invoke(key, element) < std::invoke(key, *best)) best = element;
    }
    return best;
}

/// The element with the largest key, the earliest among equal keys.
template <std::ranges::input_range S, class Key>
auto max(const S& sequence, Key key) -> std::optional<std::ranges::range_value_t<S>> {
    std::optional<std::ranges::range_value_t<S>> best;
    for (const auto& element : sequence) {
        if (!best || std::invoke(key, *best) < std::invoke(key, element)) best = element;
    }
    return best;
}

template <std::ranges::input_range S>
auto array(const S& sequence) {
    return std::vector<std::ranges::range_value_t<S>>(std::ranges::begin(sequence),
                                                     std::ranges::end(sequence));
}

template <std::ranges::input_range S>
auto set(const S& sequence) {
    return std::unordered_set<std::ranges::range_value_t<S>>(std::ranges::begin(sequence),
                                                            std::ranges::end(sequence));
}

/// The elements added in order, starting from zero. An integer sum that
/// overflows stops the process.
template <std::ranges::input_range S>
    requires std::is_arithmetic_v<std::ranges::range_value_t<S>>
auto sum(const S& sequence) {
    using E = std::ranges::range_value_t<S>;
    E total = E(0);
    for (const E& element : sequence) {
        if constexpr (std::is_integral_v<E>) {
            if (__builtin_add_overflow(total, element, &total)) {
                platform::fatalError("Arithmetic overflow");
            }
        } else {
            total = total + element;
        }
    }
    return total;
}

/// Floating-point elements: their sum divided by the count, in the element
/// type. Integer elements: the integer sum over the count, as Double.
/// An empty collection stops the process.
template <std::ranges::forward_range C>
    requires std::is_arithmetic_v<std::ranges::range_value_t<C>>
auto average(const C& collection) {
    using E = std::ranges::range_value_t<C>;
    const auto count = std::ranges::distance(collection);
    if (count == 0) platform::fatalError("Cannot average an empty collection");
    if constexpr (std::is_floating_point_v<E>) {
        return sum(collection) / static_cast<E>(count);
    } else {
        return static_cast<double>(sum(collection)) / static_cast<double>(count);
    }
}

}  // namespace brasko
