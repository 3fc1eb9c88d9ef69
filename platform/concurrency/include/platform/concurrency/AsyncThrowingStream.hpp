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
class AsyncThrowingStream : public detail::StreamBase<AsyncThrowingStream<T>, T, true> {
    using Base = detail::StreamBase<AsyncThrowingStream<T>, T, true>;
    friend Base;

public:
    using typename Base::Continuation;

    template <class Build>
        requires std::is_invocable_v<Build&, Continuation>
    explicit AsyncThrowingStream(Build&& build) : Base(build, 0) {}

private:
    explicit AsyncThrowingStream(std::shared_ptr<detail::StreamStorage<T>> storage) : Base(std::move(storage)) {}
};

}  // namespace platform
