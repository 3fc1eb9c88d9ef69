#pragma once
// The guard every subscription runs through: it passes events on until the
// first terminal event or until it is disposed, and ends the upstream
// subscription (the producer's clean-up) exactly once: when either happens,
// or when neither the source nor the subscriber's handle holds the
// subscription any more.
//
// What ends the subscription lives apart from the guard (`Lifetime`): the
// guard and the subscriber's handle both hold it, so a producer that keeps
// no observer can still be ended through the handle, and a handle never
// keeps the guard (and the closures it calls) alive.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/rx/Disposable.hpp"
#include "platform/rx/Observer.hpp"

namespace platform::rx::detail {

class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    /// Nobody can end the subscription later: it ends now.
    ~Lifetime();

    bool isStopped() const { return stopped_.load(std::memory_order_acquire); }
    /// True for the first caller only.
    bool stop() { return !stopped_.exchange(true); }

    void setUpstream(Disposable upstream);
    void releaseUpstream();
    void dispose();

private:
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    bool released_ = false;
    Disposable upstream_;
};

/// What the guard does apart from passing values on: the terminal events,
/// disposal and the subscriber's handle, the same for every element type
/// and built once in the library.
class SinkBase : public std::enable_shared_from_this<SinkBase> {
public:
    explicit SinkBase(TerminalPtr downstream);
    SinkBase(const SinkBase&) = delete;
    SinkBase& operator=(const SinkBase&) = delete;

    /// What ends the subscription, for its handle.
    const std::shared_ptr<Lifetime>& lifetime() const { return life_; }
    /// The subscriber's handle: it ends the subscription, and does not keep
    /// the guard.
    Disposable handle() const;

    bool isStopped() const { return life_->isStopped(); }
    void onError(std::exception_ptr error);
    void onCompleted();
    void dispose();

protected:
    // A guard is owned as the typed Sink it is (make_shared), never deleted
    // through this base.
    ~SinkBase();

    /// The upstream observer's terminal handlers, calling this guard.
    OnError errorHandler();
    OnCompleted completionHandler();

private:
    // Declared before life_ so that the downstream handlers outlive the
    // upstream's clean-up when the guard goes.
    TerminalPtr downstream_;
    std::shared_ptr<Lifetime> life_ = std::make_shared<Lifetime>();
};

template <class T>
class Sink : public SinkBase {
public:
    using Producer = std::function<Disposable(const Observer<T>&)>;

    explicit Sink(Observer<T> downstream) : SinkBase(downstream.terminal()), downstream_(std::move(downstream)) {}

    /// Subscribes the producer to this sink and keeps what it returns.
    void run(const Producer& producer) {
        auto self = std::static_pointer_cast<Sink>(shared_from_this());
        Observer<T> upstream(OnNext<T>([self](const T& v) { self->onNext(v); }), errorHandler(),
                             completionHandler());
        lifetime()->setUpstream(producer(upstream));
    }

    void onNext(const T& value) {
        if (!isStopped()) {
            downstream_.onNext(value);
        }
    }

private:
    Observer<T> downstream_;
};

}  // namespace platform::rx::detail
