#pragma once
// An asynchronous sequence with one consumer, fed through its continuation
// from any thread. The buffer is unbounded: nothing is dropped until the
// stream ends.
//
//   auto [stream, continuation] = AsyncStream<int>::makeStream();
//   continuation.setOnTermination([](StreamTermination how) { ... });
//   continuation.yield(1);
//   continuation.finish();
//   while (auto v = co_await stream.next()) use(*v);
//
// The consumer gets buffered elements in yield order, then the end (nullopt).
// The stream ends as cancelled when the consuming task is cancelled (next()
// then yields nullopt) or when every copy of the stream has been dropped; as
// finished when finish() is called. The termination handler runs once, on the
// thread that ended the stream. Copies of a stream share one buffer and one
// consumer position.
#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/concurrency/Task.hpp"
#include "platform/concurrency/detail/StreamStorage.hpp"

namespace platform {

template <class T>
class AsyncStream : public detail::StreamBase<AsyncStream<T>, T, false> {
    using Base = detail::StreamBase<AsyncStream<T>, T, false>;
    friend Base;

public:
    using typename Base::Continuation;

    /// Creates the stream; `build` receives the continuation before the
    /// constructor returns.
    template <class Build>
        requires std::is_invocable_v<Build&, Continuation>
    explicit AsyncStream(Build&& build) : Base(build, 0) {}

    /// A stream of `transform(element)`. A task (inheriting the current
    /// priority and task-local values) consumes this stream to its end, even
    /// when the result's consumer stops early.
    template <class F>
    auto map(F transform) const -> AsyncStream<std::invoke_result_t<F&, T>> {
        using U = std::invoke_result_t<F&, T>;
        auto [out, continuation] = AsyncStream<U>::makeStream();
        static_cast<void>(startTask([source = *this, transform = std::move(transform),
                                     continuation]() mutable -> Task<void> {
            while (auto v = co_await source.next()) continuation.yield(transform(std::move(*v)));
            continuation.finish();
        }));
        return std::move(out);
    }

    /// Like map, skipping elements for which `transform` returns nullopt.
    template <class F>
    auto compactMap(F transform) const
        -> AsyncStream<typename std::invoke_result_t<F&, T>::value_type> {
        using U = typename std::invoke_result_t<F&, T>::value_type;
        auto [out, continuation] = AsyncStream<U>::makeStream();
        static_cast<void>(startTask([source = *this, transform = std::move(transform),
                                     continuation]() mutable -> Task<void> {
            while (auto v = co_await source.next()) {
                if (auto u = transform(std::move(*v))) continuation.yield(std::move(*u));
            }
            continuation.finish();
        }));
        return std::move(out);
    }

    /// The elements of both streams as they arrive; ends once both ended.
    AsyncStream merge(AsyncStream other) const {
        auto [out, continuation] = AsyncStream::makeStream();
        auto remaining = std::make_shared<std::atomic<int>>(2);
        const AsyncStream* inputs[] = {this, &other};
        for (const AsyncStream* input : inputs) {
            static_cast<void>(startTask(
                [source = *input, continuation, remaining]() mutable -> Task<void> {
                    while (auto v = co_await source.next()) continuation.yield(std::move(*v));
                    if (remaining->fetch_sub(1) == 1) continuation.finish();
                }));
        }
        return std::move(out);
    }

private:
    explicit AsyncStream(std::shared_ptr<detail::StreamStorage<T>> storage) : Base(std::move(storage)) {}
};

}  // namespace platform
