#pragma once
// The machinery shared by AsyncStreamMulticast and AsyncThrowingStreamMulticast:
// one base sequence, iterated at most once by one subscription task, fanned
// out to any number of subscriber streams. See those headers for the rules.
//
// Delivery works in batches: once the base gives an element, the elements it
// has already buffered (a base with takeBuffered, such as a stream) join it,
// up to kMaxBatch, and each subscriber receives the batch as one hand-over,
// so a waiting consumer is woken once per batch rather than once per
// element. The subscription task reads the subscribers from a snapshot that
// the actor rebuilds only after they changed, and it hops to the actor only
// then, never per element.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/AsyncThrowingStream.hpp"
#include "platform/concurrency/CancellationError.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/UUID.hpp"

namespace brasko {

namespace detail {
/// The textual description of an error, as the fatal message prints it.
std::string describeError(const std::exception_ptr& error);
[[noreturn]] void baseThrewIntoNonThrowingMulticast(const std::exception_ptr& error);

/// One registered subscriber, whatever its element type.
class MulticastSubscriber {
public:
    virtual ~MulticastSubscriber() = default;
    virtual bool isTerminated() const = 0;
};

/// The part of a multicast that does not depend on its element type: the
/// subscribers on the actor, their snapshot and version, and the one
/// subscription task.
class MulticastCore : public platform::Actor {
public:
    using Snapshot = std::shared_ptr<const std::vector<std::shared_ptr<const MulticastSubscriber>>>;

    MulticastCore();
    /// When the last reference goes, a subscription task that has not begun
    /// is cancelled; remaining subscribers are released, not finished.
    ~MulticastCore() override;

    /// Registered subscribers (for diagnostics and tests), read on the actor.
    platform::Task<std::size_t> subscriberCount();
    /// Whether the base has been, or is being, iterated.
    platform::Task<bool> hasSubscribed();

protected:
    /// Stores (or, with none, removes) the subscriber under `id`. A subscriber
    /// whose stream has already ended is not stored: nothing would remove it.
    platform::Task<void> setSubscriber(std::shared_ptr<const MulticastSubscriber> subscriber, platform::UUID id);
    /// The subscribers at this moment, as an immutable copy.
    platform::Task<Snapshot> snapshot();
    /// Starts the subscription task once in the multicast's life.
    platform::Task<void> subscribeIfNeeded();
    /// The version of the subscribers, bumped at every change of them.
    std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

    /// The task that iterates the base, started on the actor.
    virtual platform::Task<void> startSubscription() = 0;

private:
    std::optional<platform::Task<void>> subscriptionTask_;
    std::unordered_map<platform::UUID, std::shared_ptr<const MulticastSubscriber>> subscribers_;
    Snapshot snapshot_;
    /// Bumped on the actor at every change of the subscribers; read by the
    /// subscription task to know when its snapshot is stale.
    std::atomic<std::uint64_t> version_{0};
};
}  // namespace detail

/// Any asynchronous sequence: `co_await base.next()` gives the next element
/// or nothing at the end, and may throw.
template <class S>
concept AsyncSequence = requires(S& s) {
    typename S::Element;
    s.next();
};

/// A sequence that can hand over, without waiting, what it has already
/// buffered (AsyncStream, AsyncThrowingStream).
template <class S>
concept BufferedAsyncSequence = AsyncSequence<S> && requires(S& s, std::vector<typename S::Element>& out) {
    { s.takeBuffered(out, std::size_t{1}) } -> std::convertible_to<std::size_t>;
};

template <AsyncSequence Base, bool Throwing>
class StreamMulticast : public detail::MulticastCore,
                        public std::enable_shared_from_this<StreamMulticast<Base, Throwing>> {
public:
    using Element = typename Base::Element;
    using Stream = std::conditional_t<Throwing, platform::AsyncThrowingStream<Element>, platform::AsyncStream<Element>>;
    using Continuation = typename Stream::Continuation;

    /// Keeps the base; nothing is iterated and no task is started.
    explicit StreamMulticast(Base base) : base_(std::move(base)) {}

    /// A new subscriber stream. Returns at once, from any context; the
    /// subscriber is registered shortly after by a task of its own and only
    /// receives the elements delivered after that.
    Stream makeStream() {
        const platform::UUID id = platform::UUID::random();
        auto self = this->shared_from_this();
        return Stream([&](Continuation continuation) {
            static_cast<void>(platform::startTask([self, continuation, id]() -> platform::Task<void> {
                continuation.setOnTermination([self, id](platform::StreamTermination) {
                    static_cast<void>(platform::startTask([self, id]() -> platform::Task<void> {
                        co_await self->setSubscriber(nullptr, id);
                    }));
                });
                co_await self->setSubscriber(std::make_shared<const Subscriber>(continuation), id);
                co_await self->subscribeIfNeeded();
            }));
        });
    }

    /// The most elements one batch hands to each subscriber.
    static constexpr std::size_t kMaxBatch = 1024;

private:
    struct Subscriber final : detail::MulticastSubscriber {
        explicit Subscriber(Continuation c) : continuation(std::move(c)) {}
        bool isTerminated() const override { return continuation.isTerminated(); }
        Continuation continuation;
    };

    static const Continuation& continuationOf(const std::shared_ptr<const detail::MulticastSubscriber>& s) {
        return static_cast<const Subscriber&>(*s).continuation;
    }

    platform::Task<void> startSubscription() override {
        std::weak_ptr<StreamMulticast> weak = this->weak_from_this();
        return platform::startTask([weak, base = base_]() mutable -> platform::Task<void> {
            auto self = weak.lock();
            if (!self) co_return;
            if (platform::TaskBase::isCancelled()) {
                auto subscribers = co_await self->snapshot();
                for (const auto& s : *subscribers) {
                    if constexpr (Throwing) {
                        continuationOf(s).finishThrowing(platform::CancellationError());
                    } else {
                        continuationOf(s).finish();
                    }
                }
                co_return;
            }
            std::exception_ptr error;
            try {
                Snapshot subscribers;
                std::uint64_t seen = 0;
                std::vector<Element> batch;
                while (auto element = co_await base.next()) {
                    batch.clear();
                    batch.push_back(std::move(*element));
                    if constexpr (BufferedAsyncSequence<Base>) base.takeBuffered(batch, kMaxBatch - 1);
                    // The subscribers as of now: fetched from the actor only
                    // when they changed since the last batch.
                    const std::uint64_t version = self->version();
                    if (!subscribers || version != seen) {
                        seen = version;
                        subscribers = co_await self->snapshot();
                    }
                    // Delivery happens off the actor.
                    for (const auto& s : *subscribers) continuationOf(s).yieldAll(batch);
                }
            } catch (...) {
                error = std::current_exception();
            }
            if (error && !Throwing) detail::baseThrewIntoNonThrowingMulticast(error);
            auto subscribers = co_await self->snapshot();
            for (const auto& s : *subscribers) {
                if constexpr (Throwing) {
                    if (error) {
                        continuationOf(s).finish(error);
                    } else {
                        continuationOf(s).finish();
                    }
                } else {
                    continuationOf(s).finish();
                }
            }
        });
    }

    Base base_;
};

}  // namespace brasko
