#pragma once
// AsyncStream that can end with an error: finish(error) makes the consumer's
// next() throw it after the buffered elements; later next() calls yield
// nullopt. Otherwise as AsyncStream.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/concurrency/detail/StreamStorage.hpp"

namespace platform {

template <class T>
class AsyncThrowingStream {
public:
    using Element = T;
    using Continuation = detail::StreamContinuation<T, true>;

    template <class Build>
        requires std::is_invocable_v<Build&, Continuation>
    explicit AsyncThrowingStream(Build&& build)
        : AsyncThrowingStream(std::make_shared<detail::StreamStorage<T>>()) {
        build(Continuation(consumer_->storage));
    }

    static std::pair<AsyncThrowingStream, Continuation> makeStream() {
        AsyncThrowingStream stream(std::make_shared<detail::StreamStorage<T>>());
        Continuation continuation(stream.consumer_->storage);
        return {std::move(stream), std::move(continuation)};
    }

    /// co_await next(): the next element, nullopt at the end; throws the
    /// finishing error once.
    detail::StreamNextAwaiter<T, true> next() const {
        return detail::StreamNextAwaiter<T, true>(consumer_->storage);
    }

private:
    explicit AsyncThrowingStream(std::shared_ptr<detail::StreamStorage<T>> storage)
        : consumer_(std::make_shared<detail::StreamConsumer<T>>(std::move(storage))) {}

    std::shared_ptr<detail::StreamConsumer<T>> consumer_;
};

}  // namespace platform
