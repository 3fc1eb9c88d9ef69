/*
 * Keeps the shared state of a multicast on an actor: the subscribers by id, a cached snapshot of
 * them, a version number and the task that reads the base sequence. Each coroutine first hops to
 * the actor and only then touches that state. A change to the subscriber map drops the snapshot
 * and raises the version, and the next snapshot request rebuilds the list.
 */
#include "Brasko/StreamMulticast.hpp"

#include "platform/foundation/Error.hpp"

namespace brasko::detail {

std::string describeError(const std::exception_ptr& error) {
    if (!error) return "nil";
    try {
        std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        // Caught ahead of std::exception so that description() wins over what() for an error that
        // is both.
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace brasko::detail

namespace brasko::detail {

void baseThrewIntoNonThrowingMulticast(const std::exception_ptr& error) {
    platform::fatalError("The base sequence has thrown an error but the multicast is not throwing: " +
                         describeError(error));
}

MulticastCore::MulticastCore() : Actor("StreamMulticast") {}

MulticastCore::~MulticastCore() {
    if (subscriptionTask_) subscriptionTask_->cancel();
}

platform::Task<std::size_t> MulticastCore::subscriberCount() {
    co_await hop();
    co_return subscribers_.size();
}

platform::Task<bool> MulticastCore::hasSubscribed() {
    co_await hop();
    co_return subscriptionTask_.has_value();
}

platform::Task<void> MulticastCore::setSubscriber(std::shared_ptr<const MulticastSubscriber> subscriber,
                                                  platform::UUID id) {
    co_await hop();
    if (subscriber) {
        // The subscriber may have ended while this call waited for the actor. It is then not
        // stored, and snapshot and version stay as they are.
        if (subscriber->isTerminated()) co_return;
        subscribers_.insert_or_assign(id, std::move(subscriber));
    } else if (subscribers_.erase(id) == 0) {
        co_return;
    }
    // Only this reference is dropped; a delivery that still holds the old list can finish with it.
    snapshot_.reset();
    // Raised after the map has changed, so a reader that sees the new number can tell that its
    // snapshot is stale.
    version_.fetch_add(1, std::memory_order_release);
}

platform::Task<MulticastCore::Snapshot> MulticastCore::snapshot() {
    co_await hop();
    if (!snapshot_) {
        auto copy = std::make_shared<std::vector<std::shared_ptr<const MulticastSubscriber>>>();
        copy->reserve(subscribers_.size());
        for (const auto& [id, subscriber] : subscribers_) copy->push_back(subscriber);
        snapshot_ = std::move(copy);
    }
    co_return snapshot_;
}

platform::Task<void> MulticastCore::subscribeIfNeeded() {
    co_await hop();
    if (subscriptionTask_) co_return;
    // Keeping the task makes later calls return early, so the base isn't subscribed to a second
    // time.
    subscriptionTask_ = startSubscription();
}

}  // namespace brasko::detail
