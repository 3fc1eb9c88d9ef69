#pragma once
// The guard every subscription runs through: it passes events on until the
// first terminal event or until it is disposed, and ends the upstream
// subscription when either happens.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/rx/Disposable.hpp"
#include "platform/rx/Observer.hpp"

namespace platform::rx::detail {

template <class T>
class Sink : public std::enable_shared_from_this<Sink<T>> {
public:
    using Producer = std::function<Disposable(const Observer<T>&)>;

    explicit Sink(Observer<T> downstream) : downstream_(std::move(downstream)) {}

    /// Subscribes the producer to this sink and keeps what it returns.
    void run(const Producer& producer) {
        auto self = this->shared_from_this();
        Observer<T> observer([self](const T& v) { self->onNext(v); },
                             [self](std::exception_ptr e) { self->onError(std::move(e)); },
                             [self] { self->onCompleted(); });
        setUpstream(producer(observer));
    }

    void onNext(const T& value) {
        if (!stopped_.load(std::memory_order_acquire)) {
            downstream_.onNext(value);
        }
    }
    void onError(std::exception_ptr error) {
        if (stopped_.exchange(true)) {
            return;
        }
        downstream_.onError(std::move(error));
        releaseUpstream();
    }
    void onCompleted() {
        if (stopped_.exchange(true)) {
            return;
        }
        downstream_.onCompleted();
        releaseUpstream();
    }
    void dispose() {
        stopped_.store(true);
        releaseUpstream();
    }

private:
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

    Observer<T> downstream_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    bool released_ = false;
    Disposable upstream_;
};

}  // namespace platform::rx::detail
