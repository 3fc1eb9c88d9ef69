/*
 * Ends a pipeline by requesting unlimited demand once, which is why each later value is answered
 * with no additional demand. Closures are taken out under the mutex and run after it is released,
 * so they may cancel this sink. Completion and cancellation both let go of upstream and the value
 * closure, which also frees whatever that closure captured.
 */
#pragma once
// sink: asks for every value and hands each to a closure; cancelling it
// cancels the subscription upstream.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/combine/Subscriber.hpp"

namespace platform::combine {

template <class Input>
class Sink final : public Subscriber<Input>, public Cancellable {
public:
    using ReceiveValue = std::function<void(const Input&)>;
    using ReceiveCompletion = std::function<void(Completion)>;

    Sink(ReceiveCompletion receiveCompletion, ReceiveValue receiveValue)
        : receiveCompletion_(std::move(receiveCompletion)), receiveValue_(std::move(receiveValue)) {}

    void receive(std::shared_ptr<Subscription> subscription) override {
        {
            std::lock_guard lock(mutex_);
            // One subscription at a time: a second one, or one that arrives after cancel, is
            // turned away.
            if (cancelled_ || upstream_) {
                subscription->cancel();
                return;
            }
            upstream_ = subscription;
        }
        // Requested outside the lock because a publisher may deliver values from within request,
        // and receive locks mutex_.
        subscription->request(Demand::unlimited());
    }

    Demand receive(const Input& input) override {
        ReceiveValue f;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return Demand::none();
            // Copied rather than moved, since the next value needs it too. The copy also keeps the
            // running closure alive if it cancels this sink, which clears the member.
            f = receiveValue_;
        }
        if (f) f(input);
        return Demand::none();
    }

    void receive(Completion completion) override {
        ReceiveCompletion f;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            f = std::move(receiveCompletion_);
            upstream_.reset();
            // A value arriving after completion finds an empty function and is skipped.
            receiveValue_ = nullptr;
        }
        if (f) f(completion);
    }

    void cancel() override {
        std::shared_ptr<Subscription> upstream;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            // Moving the pointer out means a repeated cancel finds nothing and does not reach
            // upstream twice.
            upstream = std::move(upstream_);
            receiveValue_ = nullptr;
            receiveCompletion_ = nullptr;
        }
        if (upstream) upstream->cancel();
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Subscription> upstream_;
    ReceiveCompletion receiveCompletion_;
    ReceiveValue receiveValue_;
    bool cancelled_ = false;
};

}  // namespace platform::combine
