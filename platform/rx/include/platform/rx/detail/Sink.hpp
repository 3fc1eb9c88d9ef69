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
    ~Lifetime() { upstream_.dispose(); }

    bool isStopped() const { return stopped_.load(std::memory_order_acquire); }
    /// True for the first caller only.
    bool stop() { return !stopped_.exchange(true); }

    void setUpstream(Disposable upstream) {
        {
            std::lock_guard lock(mutex_);
            if (!released_) {
                upstream_ = std::move(upstream);
                return;
            }
        }
        upstream.dispose();
    }
    void releaseUpstream() {
        Disposable upstream;
        {
            std::lock_guard lock(mutex_);
            released_ = true;
            std::swap(upstream, upstream_);
        }
        upstream.dispose();
    }
    void dispose() {
        stopped_.store(true);
        releaseUpstream();
    }

private:
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    bool released_ = false;
    Disposable upstream_;
};

template <class T>
class Sink : public std::enable_shared_from_this<Sink<T>> {
public:
    using Producer = std::function<Disposable(const Observer<T>&)>;

    explicit Sink(Observer<T> downstream) : downstream_(std::move(downstream)) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    /// Subscribes the producer to this sink and keeps what it returns.
    void run(const Producer& producer) {
        auto self = this->shared_from_this();
        Observer<T> observer([self](const T& v) { self->onNext(v); },
                             [self](std::exception_ptr e) { self->onError(std::move(e)); },
                             [self] { self->onCompleted(); });
        life_->setUpstream(producer(observer));
    }

    /// What ends the subscription, for its handle.
    const std::shared_ptr<Lifetime>& lifetime() const { return life_; }

    void onNext(const T& value) {
        if (!life_->isStopped()) {
            downstream_.onNext(value);
        }
    }
    void onError(std::exception_ptr error) {
        if (!life_->stop()) {
            return;
        }
        downstream_.onError(std::move(error));
        life_->releaseUpstream();
    }
    void onCompleted() {
        if (!life_->stop()) {
            return;
        }
        downstream_.onCompleted();
        life_->releaseUpstream();
    }
    void dispose() { life_->dispose(); }

private:
    Observer<T> downstream_;
    std::shared_ptr<Lifetime> life_ = std::make_shared<Lifetime>();
};

}  // namespace platform::rx::detail
