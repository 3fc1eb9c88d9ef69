/*
 * Tests how one base sequence is shared among many subscribers, with and without errors. The tests
 * run on a simulated world: a test yields into a source, lets the world run until nothing is left
 * to do, and then compares what each subscriber collected. Running to idle after subscribing
 * matters, because a subscriber is registered asynchronously and would miss elements delivered
 * before that. One fixture counts the pulls from the base, while another uses a plain stream to
 * exercise delivery in batches, also on real threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Brasko/AsyncStreamMulticast.hpp"
#include "Brasko/AsyncThrowingStreamMulticast.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/AsyncThrowingStream.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using platform::AsyncStream;
using platform::AsyncThrowingStream;
using platform::Task;

// A base sequence that counts the elements pulled from it.
struct CountingSequence {
    using Element = int;
    AsyncStream<int> inner;
    // Shared by all copies of the sequence, so the test can read through its own copy what the
    // multicast pulled through another. The pointer also lets the const next() count.
    std::shared_ptr<int> pulled = std::make_shared<int>(0);

    Task<std::optional<int>> next() const {
        auto element = co_await inner.next();
        // The end of the stream is not counted, only real elements.
        if (element) ++*pulled;
        co_return element;
    }
};

// Collects a subscriber's elements until its end.
template <class Stream>
Task<std::vector<int>> collect(Stream stream) {
    // The stream is a by-value parameter, so it lives in the coroutine's frame and doesn't depend
    // on the lambda that made the call.
    std::vector<int> out;
    while (auto element = co_await stream.next()) out.push_back(*element);
    co_return out;
}

struct ThrowingOutcome {
    std::vector<int> elements;
    std::string error;
};

Task<ThrowingOutcome> collectThrowing(AsyncThrowingStream<int> stream) {
    ThrowingOutcome outcome;
    try {
        while (auto element = co_await stream.next()) outcome.elements.push_back(*element);
    } catch (const std::exception& e) {
        // The elements received before the error stay in the outcome, so a test can check both. An
        // empty error text stands for a normal end.
        outcome.error = e.what();
    }
    co_return outcome;
}

using Multicast = AsyncStreamMulticast<CountingSequence>;

// The order of the members matters: world is built first and destroyed last, source refers into
// made, and multicast is built from base.
struct MulticastTest : ::testing::Test {
    platform::test::World world;
    std::pair<AsyncStream<int>, AsyncStream<int>::Continuation> made = AsyncStream<int>::makeStream();
    AsyncStream<int>::Continuation& source = made.second;
    CountingSequence base{made.first};
    std::shared_ptr<Multicast> multicast = std::make_shared<Multicast>(base);

    // The stream is made at once, while the capture is initialized; only the collecting waits for
    // the world to run the task.
    Task<std::vector<int>> subscribe() { return platform::startTask([s = multicast->makeStream()] { return collect(s); }); }
};

TEST_F(MulticastTest, NothingIsIteratedBeforeTheFirstSubscriberAndBufferedElementsReachIt) {
    source.yield(1);
    source.yield(2);
    world.runUntilIdle();
    // The two elements are still in the source's buffer, since running the world alone doesn't
    // start the subscription.
    EXPECT_EQ(*base.pulled, 0);
    EXPECT_FALSE(world.run(multicast->hasSubscribed()));

    auto first = subscribe();
    auto second = subscribe();
    // Both subscribers are registered within this one run, ahead of the delivery of 1 and 2, and
    // so both get the buffered elements.
    world.runUntilIdle();
    source.yield(3);
    source.finish();
    EXPECT_EQ(world.run(first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(world.run(second), (std::vector<int>{1, 2, 3}));
    // Three pulls for two subscribers: the base is read once and each element is handed to both.
    EXPECT_EQ(*base.pulled, 3);
}

TEST_F(MulticastTest, LateSubscribersGetNoReplay) {
    auto early = subscribe();
    world.runUntilIdle();
    source.yield(1);
    source.yield(2);
    world.runUntilIdle();
    // By now 1 and 2 have been delivered, so this subscriber can expect only 3.
    auto late = subscribe();
    world.runUntilIdle();
    source.yield(3);
    source.finish();
    EXPECT_EQ(world.run(early), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(world.run(late), (std::vector<int>{3}));
}

TEST_F(MulticastTest, AStoppedSubscriberIsRemovedAndTheOthersGoOn) {
    auto staying = subscribe();
    auto leaving = subscribe();
    world.runUntilIdle();
    EXPECT_EQ(world.run(multicast->subscriberCount()), 2u);
    source.yield(1);
    world.runUntilIdle();
    // The world ran before this, so element 1 has already been collected and the cancelled task
    // still returns it.
    leaving.cancel();
    world.runUntilIdle();
    EXPECT_EQ(world.run(leaving), (std::vector<int>{1}));
    // The cancellation also took the entry out of the multicast; without that, the map would grow
    // with every subscriber that leaves.
    EXPECT_EQ(world.run(multicast->subscriberCount()), 1u);
    source.yield(2);
    world.runUntilIdle();
    staying.cancel();
    world.runUntilIdle();
    EXPECT_EQ(world.run(staying), (std::vector<int>{1, 2}));
    EXPECT_EQ(world.run(multicast->subscriberCount()), 0u);

    // No subscriber left: the base is still read.
    source.yield(3);
    source.yield(4);
    world.runUntilIdle();
    // Two elements were read with subscribers and two without, which makes four.
    EXPECT_EQ(*base.pulled, 4);
    source.finish();
    world.runUntilIdle();
}

TEST_F(MulticastTest, ASubscriberMadeAfterTheEndGetsNothingAndEndsOnlyWhenCancelled) {
    auto early = subscribe();
    world.runUntilIdle();
    source.finish();
    EXPECT_TRUE(world.run(early).empty());

    auto late = subscribe();
    world.runUntilIdle();
    // The base has already ended and its end isn't replayed, so this subscriber waits although it
    // is registered.
    EXPECT_FALSE(late.isDone());
    EXPECT_EQ(world.run(multicast->subscriberCount()), 1u);
    // Cancelling is the only way left for this task to end; waiting for it without this would
    // never finish.
    late.cancel();
    EXPECT_TRUE(world.run(late).empty());
    world.runUntilIdle();
    EXPECT_EQ(world.run(multicast->subscriberCount()), 0u);
}

TEST_F(MulticastTest, ABaseThatThrowsStopsTheNonThrowingMulticast) {
    auto [stream, continuation] = AsyncThrowingStream<int>::makeStream();
    auto throwing = std::make_shared<AsyncStreamMulticast<AsyncThrowingStream<int>>>(stream);
    auto subscriber = platform::startTask([s = throwing->makeStream()] { return collect(s); });
    world.runUntilIdle();
    continuation.finishThrowing(std::runtime_error("connection lost"));
    try {
        // The error is met by the subscription task, not by a subscriber, so the fatal stop
        // surfaces while the world is running jobs.
        world.runUntilIdle();
        FAIL() << "the multicast cannot pass an error on";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(),
                  "The base sequence has thrown an error but the multicast is not throwing: connection lost");
    }
    // The subscriber never got an end, so it has to be cancelled before the test leaves.
    subscriber.cancel();
    world.runUntilIdle();
}

TEST(AsyncThrowingStreamMulticast, PassesTheErrorAfterTheElements) {
    platform::test::World world;
    // Runs the same steps with an error and with a normal end; the elements must be the same in
    // both rounds.
    for (bool fails : {true, false}) {
        auto [stream, continuation] = AsyncThrowingStream<int>::makeStream();
        auto multicast = std::make_shared<AsyncThrowingStreamMulticast<AsyncThrowingStream<int>>>(stream);
        auto first = platform::startTask([s = multicast->makeStream()] { return collectThrowing(s); });
        auto second = platform::startTask([s = multicast->makeStream()] { return collectThrowing(s); });
        world.runUntilIdle();
        continuation.yield(1);
        continuation.yield(2);
        // The stream ends while 1 and 2 may still be waiting in the buffer, so this also checks
        // that the ending doesn't overtake them.
        if (fails) {
            continuation.finishThrowing(std::runtime_error("server gone"));
        } else {
            continuation.finish();
        }
        for (auto* task : {&first, &second}) {
            auto outcome = world.run(*task);
            EXPECT_EQ(outcome.elements, (std::vector<int>{1, 2}));
            EXPECT_EQ(outcome.error, fails ? "server gone" : "");
        }
    }
}

// A multicast over a plain stream: a base that hands over what it has
// buffered, so the multicast delivers in batches.
struct StreamBaseMulticastTest : ::testing::Test {
    using Over = AsyncStreamMulticast<AsyncStream<int>>;

    // The mode is a parameter so that a derived fixture can reuse everything here on real threads.
    explicit StreamBaseMulticastTest(platform::test::World::Mode mode = platform::test::World::Mode::deterministic)
        : world(mode) {}

    platform::test::World world;
    std::pair<AsyncStream<int>, AsyncStream<int>::Continuation> made = AsyncStream<int>::makeStream();
    AsyncStream<int>::Continuation& source = made.second;
    std::shared_ptr<Over> multicast = std::make_shared<Over>(made.first);

    Task<std::vector<int>> subscribe() { return platform::startTask([s = multicast->makeStream()] { return collect(s); }); }
    // Takes `count` elements, then drops its stream.
    Task<std::vector<int>> subscribeFor(int count) {
        // This lambda is itself a coroutine, and its captures live in the closure and not in the
        // coroutine's frame, so the closure has to stay alive until the task is done.
        return platform::startTask([s = multicast->makeStream(), count]() -> Task<std::vector<int>> {
            std::vector<int> out;
            while (static_cast<int>(out.size()) < count) {
                auto element = co_await s.next();
                // The stream may end before count elements have come; the shorter list is then
                // returned.
                if (!element) break;
                out.push_back(*element);
            }
            co_return out;
        });
    }
    // Gives the numbers from 0 up to but not including n: upTo(3) is {0, 1, 2}.
    static std::vector<int> upTo(int n) {
        std::vector<int> out(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = i;
        return out;
    }
};

TEST_F(StreamBaseMulticastTest, ABurstReachesEachSubscriberInBatchesNotElementByElement) {
    std::vector<Task<std::vector<int>>> subscribers;
    for (int i = 0; i < 3; ++i) subscribers.push_back(subscribe());
    world.runUntilIdle();
    // With three subscribers, the jobs come to about 3 * (1 + 3) + 1 = 13, so the limit of 30
    // leaves some room and still rules out delivery by element.
    constexpr int kElements = 2'500;  // three batches
    for (int i = 0; i < kElements; ++i) source.yield(i);
    // Per batch: the subscription task's turn and one wake-up of each
    // subscriber; one trip to the actor for the first snapshot. Delivering
    // element by element (or fetching the snapshot from the actor each time)
    // takes thousands of jobs.
    EXPECT_LE(world.runUntilIdle(), 30u);
    source.finish();
    for (auto& subscriber : subscribers) EXPECT_EQ(world.run(subscriber), upTo(kElements));
}

TEST_F(StreamBaseMulticastTest, TenThousandSubscribersEachReceiveEveryElement) {
    constexpr int kSubscribers = 10'000;
    std::vector<Task<std::vector<int>>> subscribers;
    for (int i = 0; i < kSubscribers; ++i) subscribers.push_back(subscribe());
    world.runUntilIdle();
    // Asserted before anything is yielded, since a subscriber that isn't registered yet would miss
    // elements and blur the cause of a failure.
    ASSERT_EQ(world.run(multicast->subscriberCount()), static_cast<std::size_t>(kSubscribers));
    for (int i = 0; i < 5; ++i) source.yield(i);
    world.runUntilIdle();
    // The last element and the end follow in a second round, so the list of subscribers is used
    // for more than one delivery.
    source.yield(5);
    source.finish();
    // ASSERT stops at the first wrong subscriber instead of reporting up to ten thousand.
    for (auto& subscriber : subscribers) ASSERT_EQ(world.run(subscriber), upTo(6));
}

TEST_F(StreamBaseMulticastTest, ASubscriberThatLeavesInTheMiddleOfABatchEndsAndTheOthersGoOn) {
    auto staying = subscribe();
    auto leaving = subscribeFor(3);
    world.runUntilIdle();
    for (int i = 0; i < 10; ++i) source.yield(i);  // one batch of ten
    world.runUntilIdle();
    EXPECT_EQ(world.run(leaving), upTo(3));
    // Dropping the stream only asks for the removal, which needs another run to reach the actor
    // before the count is read.
    world.runUntilIdle();
    EXPECT_EQ(world.run(multicast->subscriberCount()), 1u);
    for (int i = 10; i < 20; ++i) source.yield(i);  // the next batch skips the one that left
    source.finish();
    EXPECT_EQ(world.run(staying), upTo(20));
}

struct ThreadedStreamBaseMulticastTest : StreamBaseMulticastTest {
    ThreadedStreamBaseMulticastTest() : StreamBaseMulticastTest(platform::test::World::Mode::threaded) {}
};

// On pool threads: subscribers leave while the subscription task is handing
// batches to them, and the producer keeps going.
TEST_F(ThreadedStreamBaseMulticastTest, SubscribersLeavingDuringDeliveryDisturbNoOne) {
    // Large enough for the producer to be still at work when the subscribers leave, the last of
    // them after 6100 elements.
    constexpr int kElements = 20'000;
    std::vector<Task<std::vector<int>>> staying, leaving;
    for (int i = 0; i < 4; ++i) {
        staying.push_back(subscribe());
        // The four leave after 100, 2100, 4100 and 6100 elements, so the departures are spread
        // over the delivery.
        leaving.push_back(subscribeFor(100 + 2'000 * i));
    }
    while (world.run(multicast->subscriberCount()) < 8) std::this_thread::yield();
    for (int i = 0; i < kElements; ++i) source.yield(i);
    source.finish();
    for (int i = 0; i < 4; ++i) {
        // The one that leaves must hold an unbroken run from 0, with no element lost or doubled up
        // to its last.
        EXPECT_EQ(world.run(leaving[static_cast<std::size_t>(i)]), upTo(100 + 2'000 * i));
        EXPECT_EQ(world.run(staying[static_cast<std::size_t>(i)]), upTo(kElements));
    }
}

}  // namespace
}  // namespace brasko
