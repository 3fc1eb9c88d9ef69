/*
 * Lets callers chain operators on a publisher without naming its concrete type. An operator wraps
 * the held publisher in a new one and leaves the old one unchanged, so a chain is built from the
 * inside out. buffer and flatMap only store their settings; their work starts when subscribe or
 * sink reaches the outermost publisher and the subscription travels upstream.
 */
#pragma once
// A publisher behind a shared pointer, with the operators of the subset as
// members: buffer, receive(on:), flatMap(maxPublishers:) and sink.
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/combine/AnyCancellable.hpp"
#include "platform/combine/AnyScheduler.hpp"
#include "platform/combine/Buffer.hpp"
#include "platform/combine/FlatMap.hpp"
#include "platform/combine/Publisher.hpp"
#include "platform/combine/ReceiveOn.hpp"
#include "platform/combine/Sink.hpp"

namespace platform::combine {

template <class Output>
class AnyPublisher {
public:
    using output_type = Output;

    // The pointer must not be null, because subscribe and sink use it unchecked. Copies share the
    // same publisher.
    explicit AnyPublisher(std::shared_ptr<Publisher<Output>> publisher) : publisher_(std::move(publisher)) {}

    void subscribe(std::shared_ptr<Subscriber<Output>> subscriber) const { publisher_->subscribe(std::move(subscriber)); }
    const std::shared_ptr<Publisher<Output>>& publisher() const noexcept { return publisher_; }

    AnyPublisher buffer(std::size_t size, BufferPrefetch prefetch, BufferWhenFull whenFull) const {
        return AnyPublisher(std::make_shared<Buffer<Output>>(publisher_, size, prefetch, whenFull));
    }

    AnyPublisher receive(AnyScheduler on) const {
        return AnyPublisher(std::make_shared<ReceiveOn<Output>>(publisher_, std::move(on)));
    }

    /// `transform` maps a value to an AnyPublisher<U>.
    template <class F, class Result = std::invoke_result_t<F, const Output&>>
    Result flatMap(Demand maxPublishers, F transform) const {
        using U = typename Result::output_type;
        // FlatMap works with bare publisher pointers, so the wrapper takes the pointer out of what
        // the transform returns.
        typename FlatMap<Output, U>::Transform erased = [transform = std::move(transform)](const Output& v) {
            return transform(v).publisher();
        };
        return Result(std::make_shared<FlatMap<Output, U>>(publisher_, maxPublishers, std::move(erased)));
    }

    AnyCancellable sink(std::function<void(const Output&)> receiveValue) const {
        return sink(nullptr, std::move(receiveValue));
    }
    // Keep the returned object: destroying it cancels the subscription. A publisher that emits
    // while being subscribed to can call the closures before this method returns.
    AnyCancellable sink(std::function<void(Completion)> receiveCompletion,
                        std::function<void(const Output&)> receiveValue) const {
        auto s = std::make_shared<Sink<Output>>(std::move(receiveCompletion), std::move(receiveValue));
        publisher_->subscribe(s);
        return AnyCancellable(std::static_pointer_cast<Cancellable>(s));
    }

private:
    std::shared_ptr<Publisher<Output>> publisher_;
};

// P must name its output_type and convert to a Publisher of that type.
template <class P>
AnyPublisher<typename P::output_type> eraseToAnyPublisher(std::shared_ptr<P> publisher) {
    return AnyPublisher<typename P::output_type>(std::move(publisher));
}

}  // namespace platform::combine
