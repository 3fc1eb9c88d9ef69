/*
 * Fans values out from one shared State to a list of Conduits, one per subscriber, each keeping
 * its own demand. Both send overloads take the list under State's mutex and call the conduits only
 * after releasing it, so a subscriber may subscribe, cancel or send again from inside a callback.
 * State owns the conduits while they point back weakly, which avoids an ownership cycle. The
 * conduit's mutex and State's mutex are never held together.
 */
#pragma once
// A subject that passes each sent value to every subscriber that has demand
// for it, synchronously on the sending thread; a subscriber without demand
// misses the value (there is no buffer). After a completion every later
// subscriber is finished at once.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/combine/Publisher.hpp"

namespace platform::combine {

template <class Output>
class PassthroughSubject final : public Publisher<Output> {
    struct State;

    class Conduit final : public Subscription {
    public:
        Conduit(std::weak_ptr<State> state, std::shared_ptr<Subscriber<Output>> downstream)
            : state_(std::move(state)), downstream_(std::move(downstream)) {}

        void request(Demand demand) override {
            std::lock_guard lock(mutex_);
            demand_ += demand;
        }
        void cancel() override {
            {
                std::lock_guard lock(mutex_);
                downstream_.reset();
            }
            // Runs after mutex_ is released, so the two locks never nest. The removal may drop the
            // last reference to this conduit, so no member may be touched after it. If the subject
            // is already gone there is no list to leave.
            if (auto state = state_.lock()) state->remove(this);
        }

        void offer(const Output& value) {
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                // Checking and spending demand under one lock keeps two concurrent sends from both
                // using the last unit: with a demand of 1, one value passes and the other is
                // dropped here.
                if (!downstream_ || demand_.isNone()) return;
                demand_.consumeOne();
                downstream = downstream_;
            }
            // Called unlocked because the subscriber may call request or cancel on this conduit,
            // and both take mutex_. The local pointer keeps the subscriber alive if it cancels
            // meanwhile.
            Demand more = downstream->receive(value);
            if (!more.isNone()) request(more);
        }
        void finish() {
            std::shared_ptr<Subscriber<Output>> downstream;
            {
                std::lock_guard lock(mutex_);
                // Moving the pointer out means completion is delivered at most once and later
                // offers stop at the null check. Demand is not consulted, so a subscriber that
                // requested nothing is still finished.
                downstream = std::move(downstream_);
            }
            if (downstream) downstream->receive(Completion::finished);
        }

    private:
        std::weak_ptr<State> state_;
        std::mutex mutex_;
        std::shared_ptr<Subscriber<Output>> downstream_;
        Demand demand_ = Demand::none();
    };

    struct State {
        std::mutex mutex;
        std::vector<std::shared_ptr<Conduit>> conduits;
        bool completed = false;

        void remove(const Conduit* conduit) {
            std::lock_guard lock(mutex);
            std::erase_if(conduits, [&](const auto& c) { return c.get() == conduit; });
        }
    };

    // Gives a late subscriber the subscription it expects before its completion; there is nothing
    // to request or cancel.
    class Finished final : public Subscription {
    public:
        void request(Demand) override {}
        void cancel() override {}
    };

public:
    PassthroughSubject() : state_(std::make_shared<State>()) {}
    ~PassthroughSubject() override {
        std::vector<std::shared_ptr<Conduit>> conduits;
        {
            std::lock_guard lock(state_->mutex);
            // The conduits are swapped out so that they, and perhaps their subscribers, are
            // destroyed after the lock is released. No completion is sent.
            conduits.swap(state_->conduits);
        }
    }

    void subscribe(std::shared_ptr<Subscriber<Output>> subscriber) override {
        std::shared_ptr<Conduit> conduit;
        {
            std::lock_guard lock(state_->mutex);
            // The check and the insertion share one lock with send(Completion), so a new conduit
            // is either in the list that gets finished or sees completed and takes the other
            // branch.
            if (!state_->completed) {
                conduit = std::make_shared<Conduit>(state_, subscriber);
                state_->conduits.push_back(conduit);
            }
        }
        if (conduit) {
            // Handed over unlocked, since a subscriber that cancels at once re-enters State
            // through remove. The conduit starts with no demand, so a value sent before the first
            // request is dropped.
            subscriber->receive(conduit);
        } else {
            subscriber->receive(std::make_shared<Finished>());
            subscriber->receive(Completion::finished);
        }
    }

    /// Delivers the value to every subscriber with demand, in subscription order.
    void send(const Output& value) {
        std::vector<std::shared_ptr<Conduit>> conduits;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->completed) return;
            // Works on a copy: a subscriber added during the pass misses this value, and one
            // cancelled during it is still in the copy but offer finds its downstream gone.
            conduits = state_->conduits;
        }
        for (const auto& c : conduits) c->offer(value);
    }

    void send(Completion) {
        std::vector<std::shared_ptr<Conduit>> conduits;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->completed) return;
            state_->completed = true;
            conduits.swap(state_->conduits);
        }
        for (const auto& c : conduits) c->finish();
    }

    std::size_t subscriberCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->conduits.size();
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform::combine
