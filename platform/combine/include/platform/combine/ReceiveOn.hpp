/*
 * Puts an Inner between upstream and downstream that acts as the subscriber of one and the
 * subscription of the other. Each value or completion becomes a scheduled action, which checks
 * when it runs whether delivery is still wanted. Demand that downstream returns is only known
 * then, so it travels upstream as a separate request. Ordering relies on the scheduler running its
 * actions one after another in the order given.
 */
#pragma once
// receive(on:): values and the completion reach downstream as actions of the
// scheduler, in order; requests and cancellation go upstream at once. After
// a cancellation, actions already scheduled deliver nothing.
#include <memory>
#include <mutex>

#include "platform/combine/AnyScheduler.hpp"
#include "platform/combine/Publisher.hpp"

namespace platform::combine {

template <class Output>
class ReceiveOn final : public Publisher<Output> {
    // Has to be owned by a shared_ptr, because it hands itself downstream and gives its actions
    // weak references. A downstream that stores its subscription, as Sink does, forms a cycle with
    // it that lasts until completion or cancel clears the pointers.
    class Inner final : public Subscriber<Output>, public Subscription, public std::enable_shared_from_this<Inner> {
    public:
        Inner(std::shared_ptr<Subscriber<Output>> downstream, AnyScheduler scheduler)
            : downstream_(std::move(downstream)), scheduler_(std::move(scheduler)) {}

        void receive(std::shared_ptr<Subscription> subscription) override {
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                if (upstream_ || cancelled_) {
                    subscription->cancel();
                    return;
                }
                // Stored before downstream is told, because downstream may request values from
                // within its receive, and request needs upstream_ to be set.
                upstream_ = std::move(subscription);
                downstream = downstream_;
            }
            downstream->receive(std::static_pointer_cast<Subscription>(this->shared_from_this()));
        }

        Demand receive(const Output& input) override {
            // The action holds the subscription weakly: a queue that never
            // runs it again must not keep the pipeline (and itself) alive.
            scheduler_.schedule([weak = this->weak_from_this(), input]() {
                if (auto self = weak.lock()) self->deliver(input);
            });
            // Downstream has not seen the value yet, so no further demand can be reported here;
            // deliver forwards its answer later.
            return Demand::none();
        }

        void receive(Completion completion) override {
            // Completion goes through the scheduler as well, so it cannot overtake values that are
            // still queued. After values 1 and 2 it is the third action.
            scheduler_.schedule([weak = this->weak_from_this(), completion]() {
                auto self = weak.lock();
                if (!self) return;
                std::shared_ptr<Subscriber<Output>> downstream;
                {
                    std::lock_guard lock(self->mutex_);
                    if (self->cancelled_) return;
                    // Taking downstream_ makes any later deliver or completion a no-op. The
                    // upstream link is dropped without a cancel, since upstream has already
                    // finished.
                    downstream = std::move(self->downstream_);
                    self->upstream_.reset();
                }
                if (downstream) downstream->receive(completion);
            });
        }

        void request(Demand demand) override {
            std::shared_ptr<Subscription> upstream;
            {
                std::lock_guard lock(mutex_);
                upstream = upstream_;
            }
            // After completion or cancellation upstream_ is empty and the demand is ignored.
            if (upstream) upstream->request(demand);
        }

        void cancel() override {
            std::shared_ptr<Subscription> upstream;
            {
                std::lock_guard lock(mutex_);
                // The flag and both pointers change under one lock, so an action that takes the
                // lock afterwards delivers nothing. An action that has already copied downstream_
                // can still deliver its one value.
                cancelled_ = true;
                upstream = std::move(upstream_);
                downstream_.reset();
            }
            if (upstream) upstream->cancel();
        }

    private:
        void deliver(const Output& input) {
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                if (cancelled_ || !downstream_) return;
                downstream = downstream_;
            }
            // Called unlocked, because downstream may cancel or request from inside receive and
            // both lock mutex_.
            Demand more = downstream->receive(input);
            if (!more.isNone()) request(more);
        }

        std::mutex mutex_;
        std::shared_ptr<Subscriber<Output>> downstream_;
        std::shared_ptr<Subscription> upstream_;
        AnyScheduler scheduler_;
        bool cancelled_ = false;
    };

public:
    ReceiveOn(std::shared_ptr<Publisher<Output>> upstream, AnyScheduler scheduler)
        : upstream_(std::move(upstream)), scheduler_(std::move(scheduler)) {}

    void subscribe(std::shared_ptr<Subscriber<Output>> subscriber) override {
        upstream_->subscribe(std::make_shared<Inner>(std::move(subscriber), scheduler_));
    }

private:
    std::shared_ptr<Publisher<Output>> upstream_;
    AnyScheduler scheduler_;
};

}  // namespace platform::combine
