/*
 * Runs a publisher for each upstream value and merges their output into one stream. Inner sits
 * between upstream and downstream, and for each value it makes a Child that subscribes to the
 * mapped publisher and reports back through childValue and childFinished. State changes happen
 * under Inner's mutex, while downstream, the transform and the mapped publishers are called
 * without it. Completion can be triggered by upstream or by the last child, whichever ends later.
 */
#pragma once
// flatMap(maxPublishers:_:): maps each upstream value to a publisher and
// passes on what those publishers emit. It asks upstream for at most
// `maxPublishers` values at a time and for one more each time an inner
// publisher finishes, so with a maximum of one the next value is taken only
// after the previous inner publisher has finished. It finishes when upstream
// and every inner publisher have.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/combine/Publisher.hpp"

namespace platform::combine {

template <class Input, class Output>
class FlatMap final : public Publisher<Output> {
public:
    using Transform = std::function<std::shared_ptr<Publisher<Output>>(const Input&)>;

private:
    class Inner;

    // Subscriber for one mapped publisher. It keeps that publisher's subscription so that Inner
    // can cancel it.
    class Child final : public Subscriber<Output>, public std::enable_shared_from_this<Child> {
    public:
        explicit Child(std::weak_ptr<Inner> parent) : parent_(std::move(parent)) {}

        void receive(std::shared_ptr<Subscription> subscription) override {
            {
                std::lock_guard lock(mutex_);
                subscription_ = subscription;
            }
            // Requested after unlocking, because the publisher may finish inside this call and the
            // completion handler takes the same mutex.
            subscription->request(Demand::unlimited());
        }
        Demand receive(const Output& value) override {
            // If Inner is already gone, the value is dropped.
            if (auto parent = parent_.lock()) parent->childValue(value);
            return Demand::none();
        }
        void receive(Completion) override {
            auto self = this->shared_from_this();  // the parent lets go of it
            {
                std::lock_guard lock(mutex_);
                subscription_.reset();
            }
            if (auto parent = parent_.lock()) parent->childFinished(this);
        }
        void cancel() {
            std::shared_ptr<Subscription> subscription;
            {
                std::lock_guard lock(mutex_);
                // Taking the subscription out under the lock means that a second cancel, or one
                // after completion, finds nothing to do.
                subscription = std::move(subscription_);
            }
            if (subscription) subscription->cancel();
        }

    private:
        // Weak because Inner owns its children; a strong pointer back would keep both alive in a
        // ring.
        std::weak_ptr<Inner> parent_;
        std::mutex mutex_;
        std::shared_ptr<Subscription> subscription_;
    };

    class Inner final : public Subscriber<Input>, public Subscription, public std::enable_shared_from_this<Inner> {
    public:
        Inner(std::shared_ptr<Subscriber<Output>> downstream, Demand maxPublishers, Transform transform)
            : downstream_(std::move(downstream)), maxPublishers_(maxPublishers), transform_(std::move(transform)) {}

        void receive(std::shared_ptr<Subscription> subscription) override {
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                if (upstream_ || cancelled_) {
                    subscription->cancel();
                    return;
                }
                upstream_ = subscription;
                downstream = downstream_;
            }
            // Downstream gets its subscription first, since values may arrive as soon as upstream
            // is asked.
            downstream->receive(std::static_pointer_cast<Subscription>(this->shared_from_this()));
            // This opens the allowed number of places; later requests come one by one from
            // childFinished.
            subscription->request(maxPublishers_);
        }

        Demand receive(const Input& input) override {
            {
                std::lock_guard lock(mutex_);
                if (cancelled_) return Demand::none();
            }
            // The transform runs unlocked because it is the caller's code. It must not return
            // null, as the result is subscribed to directly.
            std::shared_ptr<Publisher<Output>> publisher = transform_(input);
            auto child = std::make_shared<Child>(this->weak_from_this());
            {
                std::lock_guard lock(mutex_);
                // Cancelling may have happened while the transform ran; the new publisher is then
                // left without a subscriber.
                if (cancelled_) return Demand::none();
                // The child must be listed before it subscribes. A publisher such as Empty
                // finishes inside subscribe, and a child added afterwards would stay in the list
                // and hold back the completion for good.
                children_.push_back(child);
            }
            publisher->subscribe(child);
            return Demand::none();
        }

        void receive(Completion) override {
            bool finish = false;
            {
                std::lock_guard lock(mutex_);
                upstreamFinished_ = true;
                upstream_.reset();
                // Decided under the same lock as the flag. If children remain, the last of them
                // sees the flag in childFinished and sends the completion instead.
                finish = children_.empty() && !cancelled_;
            }
            if (finish) sendFinished();
        }

        void request(Demand demand) override {
            std::lock_guard lock(mutex_);
            demand_ += demand;
        }

        void cancel() override {
            std::shared_ptr<Subscription> upstream;
            std::vector<std::shared_ptr<Child>> children;
            {
                std::lock_guard lock(mutex_);
                cancelled_ = true;
                upstream = std::move(upstream_);
                // The children are moved out so that they can be cancelled after unlocking; their
                // subscriptions may call back into this object.
                children.swap(children_);
                downstream_.reset();
            }
            if (upstream) upstream->cancel();
            for (auto& c : children) c->cancel();
        }

        void childValue(const Output& value) {
            // Children may emit from different threads, and this lock passes their values on one
            // at a time. It is taken before the state mutex, an order to keep if either is locked
            // elsewhere.
            std::lock_guard delivery(deliveryMutex_);
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                if (cancelled_ || !downstream_) return;
                demand_.consumeOne();
                // The local reference keeps downstream alive during the call, even if cancel
                // releases the member.
                downstream = downstream_;
            }
            Demand more = downstream->receive(value);
            std::lock_guard lock(mutex_);
            demand_ += more;
        }

        void childFinished(const Child* child) {
            std::shared_ptr<Subscription> upstream;
            bool finish = false;
            {
                std::lock_guard lock(mutex_);
                // Children are matched by address. The finishing child holds a reference to
                // itself, so erasing it here does not destroy it during its own call.
                std::erase_if(children_, [&](const auto& c) { return c.get() == child; });
                if (cancelled_) return;
                upstream = upstream_;
                finish = upstreamFinished_ && children_.empty();
            }
            if (finish) {
                sendFinished();
            } else if (upstream && !maxPublishers_.isUnlimited()) {
                // A finished child frees one place. With a maximum of 2 and A and B running, the
                // end of A asks for one value, so no more than two run together. An unlimited
                // maximum was requested in full at the start.
                upstream->request(Demand::max(1));
            }
        }

    private:
        void sendFinished() {
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                // Moving the pointer out makes completion happen at most once, and childValue
                // drops values that come after it.
                downstream = std::move(downstream_);
            }
            if (downstream) downstream->receive(Completion::finished);
        }

        std::mutex mutex_;
        // Recursive, because downstream may make another child emit on the same thread while it is
        // receiving a value.
        std::recursive_mutex deliveryMutex_;
        std::shared_ptr<Subscriber<Output>> downstream_;
        std::shared_ptr<Subscription> upstream_;
        // Holds the publishers still running; it must be empty before completion is sent.
        std::vector<std::shared_ptr<Child>> children_;
        Demand maxPublishers_;
        Demand demand_ = Demand::none();
        Transform transform_;
        bool upstreamFinished_ = false;
        bool cancelled_ = false;
    };

public:
    FlatMap(std::shared_ptr<Publisher<Input>> upstream, Demand maxPublishers, Transform transform)
        : upstream_(std::move(upstream)), maxPublishers_(maxPublishers), transform_(std::move(transform)) {}

    // Each subscriber gets its own Inner with a copy of the transform, so places and children are
    // not shared between subscribers.
    void subscribe(std::shared_ptr<Subscriber<Output>> subscriber) override {
        upstream_->subscribe(std::make_shared<Inner>(std::move(subscriber), maxPublishers_, transform_));
    }

private:
    std::shared_ptr<Publisher<Input>> upstream_;
    Demand maxPublishers_;
    Transform transform_;
};

}  // namespace platform::combine
