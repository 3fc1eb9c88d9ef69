/*
 * Puts a bounded queue between an upstream and a downstream that may run at different speeds. Each
 * subscription gets its own Inner, which is the subscriber for upstream and the subscription for
 * downstream. Arriving values, new demand and completion first change the state under one mutex
 * and then call drain, which does the delivering. Downstream is called with the mutex released, so
 * it may request more or cancel from inside a call.
 */
#pragma once
// buffer(size:prefetch:whenFull:): keeps up to `size` values that downstream
// has not asked for yet. With prefetch `byRequest` it takes every upstream
// value; when full, `dropOldest` discards the oldest waiting value to make
// room and `dropNewest` discards the arriving one. With `keepFull` it asks
// upstream for `size` values and one more per value it passes on.
#include <deque>
#include <memory>
#include <mutex>

#include "platform/combine/Publisher.hpp"

namespace platform::combine {

enum class BufferPrefetch { keepFull, byRequest };
enum class BufferWhenFull { dropOldest, dropNewest };

template <class Output>
class Buffer final : public Publisher<Output> {
    // It must be owned by a shared_ptr, because it hands itself to downstream through
    // shared_from_this.
    class Inner final : public Subscriber<Output>, public Subscription, public std::enable_shared_from_this<Inner> {
    public:
        Inner(std::shared_ptr<Subscriber<Output>> downstream, std::size_t size, BufferPrefetch prefetch,
              BufferWhenFull whenFull)
            : downstream_(std::move(downstream)), size_(size), prefetch_(prefetch), whenFull_(whenFull) {}

        void receive(std::shared_ptr<Subscription> subscription) override {
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                // One upstream is accepted; a second one, or one that arrives after cancelling, is
                // turned away.
                if (upstream_ || cancelled_) {
                    subscription->cancel();
                    return;
                }
                upstream_ = subscription;
                downstream = downstream_;
            }
            // Downstream gets its subscription before upstream is asked for values, so it can
            // state its demand before the first one arrives.
            downstream->receive(std::static_pointer_cast<Subscription>(this->shared_from_this()));
            subscription->request(prefetch_ == BufferPrefetch::byRequest ? Demand::unlimited() : Demand::max(size_));
        }

        // With size 2 and 1, 2 waiting, an arriving 3 leaves 2, 3 under dropOldest and 1, 2 under
        // dropNewest. The answer is no demand, because further values are asked for in drain.
        Demand receive(const Output& input) override {
            {
                std::lock_guard lock(mutex_);
                if (cancelled_ || finished_) return Demand::none();
                if (values_.size() >= size_) {
                    // Size 0 is handled here because there is no oldest value to remove; such a
                    // buffer drops whatever arrives.
                    if (whenFull_ == BufferWhenFull::dropNewest || size_ == 0) return Demand::none();
                    values_.pop_front();
                }
                values_.push_back(input);
            }
            drain();
            return Demand::none();
        }

        void receive(Completion) override {
            {
                std::lock_guard lock(mutex_);
                // Completion does not overtake waiting values: drain sends it once the queue is
                // empty, and it needs no demand.
                finished_ = true;
            }
            drain();
        }

        void request(Demand demand) override {
            {
                std::lock_guard lock(mutex_);
                demand_ += demand;
            }
            drain();
        }

        void cancel() override {
            std::shared_ptr<Subscription> upstream;
            {
                std::lock_guard lock(mutex_);
                cancelled_ = true;
                values_.clear();
                upstream = std::move(upstream_);
                // During a delivery the reference is left in place, and drain releases it when the
                // call returns.
                if (!delivering_) downstream_.reset();
            }
            if (upstream) upstream->cancel();
        }

    private:
        // Passes waiting values on while downstream has demand; only one
        // thread delivers at a time, the others leave their work to it.
        void drain() {
            std::unique_lock lock(mutex_);
            // A call that finds a delivery running returns at once, also when it comes from inside
            // that delivery. Nothing is lost, since the running loop looks at the queue and the
            // demand again after locking.
            while (!delivering_ && !cancelled_) {
                if (!values_.empty() && !demand_.isNone()) {
                    Output value = std::move(values_.front());
                    values_.pop_front();
                    demand_.consumeOne();
                    delivering_ = true;
                    // Local references keep both ends alive during the unlocked calls, even if
                    // cancel clears the members.
                    auto downstream = downstream_;
                    auto upstream = upstream_;
                    lock.unlock();
                    Demand more = downstream->receive(value);
                    // The queue has just given up one place, so one replacement is requested.
                    // Upstream may answer inside this call; the value is then queued and the loop
                    // picks it up.
                    if (prefetch_ == BufferPrefetch::keepFull && upstream) upstream->request(Demand::max(1));
                    lock.lock();
                    delivering_ = false;
                    // With a demand of 1, delivery brings it to 0; if downstream answers with 1
                    // more, the loop goes on to the next value.
                    demand_ += more;
                    if (cancelled_) downstream_.reset();
                } else if (finished_ && values_.empty() && !completionSent_) {
                    // Set before unlocking, so a later request cannot send the completion twice.
                    completionSent_ = true;
                    auto downstream = std::move(downstream_);
                    upstream_.reset();
                    lock.unlock();
                    downstream->receive(Completion::finished);
                    return;
                } else {
                    return;
                }
            }
        }

        // Guards the queue, the demand, the flags and the links to both ends. The size and the two
        // policies stay as constructed.
        std::mutex mutex_;
        std::shared_ptr<Subscriber<Output>> downstream_;
        std::shared_ptr<Subscription> upstream_;
        std::deque<Output> values_;
        std::size_t size_;
        BufferPrefetch prefetch_;
        BufferWhenFull whenFull_;
        Demand demand_ = Demand::none();
        bool delivering_ = false;
        bool finished_ = false;
        bool completionSent_ = false;
        bool cancelled_ = false;
    };

public:
    Buffer(std::shared_ptr<Publisher<Output>> upstream, std::size_t size, BufferPrefetch prefetch,
           BufferWhenFull whenFull)
        : upstream_(std::move(upstream)), size_(size), prefetch_(prefetch), whenFull_(whenFull) {}

    // Subscribers do not share a queue: each call subscribes to upstream anew.
    void subscribe(std::shared_ptr<Subscriber<Output>> subscriber) override {
        upstream_->subscribe(std::make_shared<Inner>(std::move(subscriber), size_, prefetch_, whenFull_));
    }

private:
    std::shared_ptr<Publisher<Output>> upstream_;
    std::size_t size_;
    BufferPrefetch prefetch_;
    BufferWhenFull whenFull_;
};

}  // namespace platform::combine
