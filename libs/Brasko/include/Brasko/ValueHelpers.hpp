#pragma once
// Helpers on optional values, success-or-failure results (std::expected) and
// sets. Errors thrown by the caller's closures propagate unchanged.
#include <concepts>
#include <expected>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "platform/core/Fatal.hpp"

namespace brasko {

// ---- Optional values ------------------------------------------------------

template <class T>
bool isNil(const std::optional<T>& value) noexcept {
    return !value.has_value();
}

template <class T>
bool isNotNil(const std::optional<T>& value) noexcept {
    return value.has_value();
}

/// The held value when there is one and the predicate accepts it; otherwise
/// none. The predicate is never called on an absent value.
template <class T, class Predicate>
    requires std::predicate<Predicate&, const T&>
std::optional<T> filter(const std::optional<T>& value, Predicate accepts) {
    if (value && std::invoke(accepts, *value)) return value;
    return std::nullopt;
}

/// The held value; when absent, runs `orElse`, which must not return (it
/// stops the program or throws). One that returns anyway stops the program.
template <class T, class OrElse>
    requires std::invocable<OrElse&>
T unwrapOrElse(std::optional<T> value, OrElse orElse) {
    if (value) return std::move(*value);
    std::invoke(orElse);
    platform::fatalError("unwrapOrElse: the closure for an absent value returned");
}

// ---- Results --------------------------------------------------------------

template <class S, class E>
std::optional<S> successValue(const std::expected<S, E>& result) {
    if (result) return *result;
    return std::nullopt;
}

template <class S, class E>
std::optional<E> failureValue(const std::expected<S, E>& result) {
    if (result) return std::nullopt;
    return result.error();
}

template <class S, class E>
bool isSuccess(const std::expected<S, E>& result) noexcept {
    return result.has_value();
}

template <class S, class E>
bool isFailure(const std::expected<S, E>& result) noexcept {
    return !result.has_value();
}

/// A success holding a value stays a success with that value; a success
/// holding nothing becomes a failure carrying `error`; a failure stays.
template <class S, class E>
std::expected<S, E> unwrappedOrFailure(const std::expected<std::optional<S>, E>& result, E error) {
    if (!result) return std::unexpected(result.error());
    if (!*result) return std::unexpected(std::move(error));
    return **result;
}

// ---- Sets -----------------------------------------------------------------

/// The set of the transform's results (duplicates among them collapse).
template <class T, class H, class Eq, class A, class Transform>
auto mapToSet(const std::unordered_set<T, H, Eq, A>& set, Transform transform) {
    using U = std::decay_t<std::invoke_result_t<Transform&, const T&>>;
    std::unordered_set<U> result;
    result.reserve(set.size());
    for (const T& element : set) result.insert(std::invoke(transform, element));
    return result;
}

}  // namespace brasko
