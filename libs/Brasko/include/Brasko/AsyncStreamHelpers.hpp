#pragma once
// Helpers on non-throwing async streams. Every stream made here buffers
// without limit. The deriving helpers return at once; a task of their own
// (the caller's priority and task-local values, on the shared pool) consumes
// the receiver to its end even when the result's consumer stops early, and
// finishes the result when the receiver(s) ended.
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/concurrency/AsyncStream.hpp"

namespace brasko {

/// A new stream and its continuation.
template <class E>
std::pair<platform::AsyncStream<E>, typename platform::AsyncStream<E>::Continuation> makeStreamWithContinuation() {
    return platform::AsyncStream<E>::makeStream();
}

/// A stream of `transform(element)` for every element of `stream`.
template <class E, class F>
    requires std::is_invocable_v<F&, E>
auto map(const platform::AsyncStream<E>& stream, F transform) {
    return stream.map(std::move(transform));
}

/// Like map, skipping the elements for which `transform` returns nothing.
template <class E, class F>
    requires std::is_invocable_v<F&, E>
auto compactMap(const platform::AsyncStream<E>& stream, F transform) {
    return stream.compactMap(std::move(transform));
}

/// The elements of both streams as they arrive (each input's order kept);
/// finishes only once both inputs have ended.
template <class E>
platform::AsyncStream<E> merge(const platform::AsyncStream<E>& stream, platform::AsyncStream<E> other) {
    return stream.merge(std::move(other));
}

}  // namespace brasko
