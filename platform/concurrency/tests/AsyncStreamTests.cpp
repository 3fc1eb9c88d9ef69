/*
 * Checks how streams hand elements from a continuation to a consuming task, and how they end: by
 * finishing, by an error, by cancellation or by being dropped. The tests pair a continuation,
 * often from makeStream, with a consumer task and drive both through a test world. Termination
 * handlers append to a vector, so a missing, wrong or repeated report shows up in one comparison.
 * The later tests cover map, compactMap and merge, and the position that copies of a stream share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/AsyncThrowingStream.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Takes the stream by value, so the coroutine frame owns a copy for as long as the iteration
// lasts. An empty optional ends the loop.
template <class S>
Task<std::vector<int>> collect(S stream) {
    std::vector<int> out;
    while (auto v = co_await stream.next()) out.push_back(*v);
    co_return out;
}

}  // namespace

TEST(AsyncStream, DeliversBufferedElementsThenFinishes) {
    test::World world;
    std::vector<StreamTermination> terminations;
    AsyncStream<int> stream([&](AsyncStream<int>::Continuation c) {
        c.setOnTermination([&](StreamTermination how) { terminations.push_back(how); });
        c.yield(1);
        c.yield(2);
        c.finish();
        // After finish an element is refused, and the return value tells the producer so. The 3
        // must not turn up in the collected result.
        EXPECT_EQ(c.yield(3), YieldResult::terminated);
        c.finish();
    });
    // Checked before anything is consumed: the handler runs at finish, not when the buffer has
    // been drained. The single entry also shows that the second finish reported nothing.
    EXPECT_EQ(terminations, std::vector<StreamTermination>{StreamTermination::finished});
    EXPECT_EQ(world.run(collect(stream)), (std::vector<int>{1, 2}));
}

TEST(AsyncStream, ConsumerWaitsForYieldsFromAnotherTask) {
    test::World world;
    auto [stream, c] = AsyncStream<int>::makeStream();
    auto consumer = startTask([s = stream] { return collect(s); });
    auto producer = startTask([c = c]() -> Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await Task<>::sleep(1s);
            c.yield(i);
        }
        c.finish();
    });
    // Two of the three sleeps are over, so 0 and 1 have been yielded and the consumer is waiting
    // for the third element.
    world.advance(2s);
    EXPECT_FALSE(consumer.isDone());
    // The last second brings the element 2 and, straight after it, the finish that lets collect
    // return.
    world.advance(1s);
    EXPECT_EQ(world.run(consumer), (std::vector<int>{0, 1, 2}));
}

TEST(AsyncStream, CancellingTheConsumerEndsIterationAndReportsCancelled) {
    test::World world;
    auto [stream, c] = AsyncStream<int>::makeStream();
    std::vector<StreamTermination> terminations;
    c.setOnTermination([&](StreamTermination how) { terminations.push_back(how); });
    auto consumer = startTask([s = stream] { return collect(s); });
    c.yield(5);
    // The consumer takes the buffered 5 and then waits on an empty stream, so the cancellation
    // meets it while suspended.
    world.runUntilIdle();
    EXPECT_FALSE(consumer.isDone());
    consumer.cancel();
    world.runUntilIdle();
    // Cancellation ends the iteration like a normal end: collect returns what it had gathered and
    // run does not throw.
    EXPECT_EQ(world.run(consumer), std::vector<int>{5});
    EXPECT_EQ(terminations, std::vector<StreamTermination>{StreamTermination::cancelled});
    EXPECT_EQ(c.yield(6), YieldResult::terminated);
    // The stream has already ended as cancelled, so this finish must not add a second report.
    c.finish();
    EXPECT_EQ(terminations.size(), 1u);
}

TEST(AsyncStream, DroppingTheStreamReportsCancelledOnce) {
    test::World world;
    std::vector<StreamTermination> terminations;
    std::optional<AsyncStream<int>::Continuation> kept;
    {
        // The continuation is kept outside the scope to show that holding it does not keep the
        // stream from being reported as dropped.
        AsyncStream<int> stream([&](AsyncStream<int>::Continuation c) { kept = c; });
        kept->setOnTermination([&](StreamTermination how) { terminations.push_back(how); });
        // With two handles going away at the end of the scope, the report must still come just
        // once.
        AsyncStream<int> copy = stream;
    }
    EXPECT_EQ(terminations, std::vector<StreamTermination>{StreamTermination::cancelled});
    EXPECT_TRUE(kept->isTerminated());
}

TEST(AsyncStream, HandlerSetAfterTheEndRunsAtOnce) {
    auto [stream, c] = AsyncStream<int>::makeStream();
    c.finish();
    std::optional<StreamTermination> seen;
    c.setOnTermination([&](StreamTermination how) { seen = how; });
    // An optional that was never set compares unequal to a value, so this also fails if the
    // handler did not run.
    EXPECT_EQ(seen, StreamTermination::finished);
}

TEST(AsyncThrowingStream, ErrorComesAfterBufferedElementsThenTheEnd) {
    test::World world;
    auto [stream, c] = AsyncThrowingStream<int>::makeStream();
    c.yield(1);
    c.yield(2);
    // The error takes its place behind the two buffered elements, so the log has 12 before the
    // message.
    c.finishThrowing(std::runtime_error("broken"));
    auto t = startTask([s = stream]() -> Task<std::string> {
        std::string log;
        try {
            while (auto v = co_await s.next()) log += std::to_string(*v);
        } catch (const std::runtime_error& e) {
            log += std::string(" ") + e.what();
        }
        // The error is delivered once; asking again yields an empty optional instead of throwing a
        // second time.
        auto after = co_await s.next();
        log += after ? " more" : " end";
        co_return log;
    });
    EXPECT_EQ(world.run(t), "12 broken end");
}

TEST(AsyncStream, MapCompactMapAndMerge) {
    test::World world;
    auto [a, ca] = AsyncStream<int>::makeStream();
    auto [b, cb] = AsyncStream<int>::makeStream();
    auto doubled = a.map([](int v) { return v * 2; });
    // Returning nullopt drops the element, so the 4 from b disappears while 3 and 5 pass.
    auto odd = b.compactMap([](int v) -> std::optional<int> {
        if (v % 2) return v;
        return std::nullopt;
    });
    auto merged = doubled.merge(odd);
    auto consumer = startTask([merged] { return collect(merged); });
    ca.yield(1);
    cb.yield(3);
    cb.yield(4);
    ca.yield(2);
    ca.finish();
    world.runUntilIdle();
    EXPECT_FALSE(consumer.isDone());  // b is still open
    cb.yield(5);
    cb.finish();
    auto values = world.run(consumer);
    // Sorted because the order between the two sources is not what is tested. The 2 and 4 are the
    // doubled elements of a, the 3 and 5 come from b.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{2, 3, 4, 5}));
}

TEST(AsyncStream, MergeOfTwoFinishedEmptyStreamsFinishes) {
    test::World world;
    auto [a, ca] = AsyncStream<int>::makeStream();
    auto [b, cb] = AsyncStream<int>::makeStream();
    ca.finish();
    cb.finish();
    // Neither source has an element to trigger progress, so the merged stream has to notice both
    // ends by itself.
    EXPECT_TRUE(world.run(collect(a.merge(b))).empty());
}

// The consumer's side holds what the buffer held when it was taken in one
// go; its next() must still look at the task's cancellation for each element.
TEST(AsyncStream, ACancelledConsumerStopsAtItsNextElementThoughTheRestOfTheBatchIsHeld) {
    test::World world;
    auto [stream, c] = AsyncStream<int>::makeStream();
    // The gate gets no element and is not finished, so it serves purely as a place to park the
    // consumer between two elements.
    auto [gate, opener] = AsyncStream<int>::makeStream();
    std::vector<StreamTermination> terminations;
    c.setOnTermination([&](StreamTermination how) { terminations.push_back(how); });
    // All four are buffered before the consumer starts, so its first next() can take them as one
    // batch.
    for (int i = 1; i <= 4; ++i) c.yield(i);
    auto consumer = startTask([s = stream, g = gate]() -> Task<std::vector<int>> {
        std::vector<int> out;
        while (auto v = co_await s.next()) {
            out.push_back(*v);
            co_await g.next();  // parks until the test cancels the task
        }
        co_return out;
    });
    world.runUntilIdle();
    EXPECT_FALSE(consumer.isDone());
    consumer.cancel();
    // Cancelling releases the wait on the gate, and the loop comes back to s.next(). That call has
    // 2, 3 and 4 at hand but must return empty, leaving just the 1.
    EXPECT_EQ(world.run(consumer), std::vector<int>{1});
    EXPECT_EQ(terminations, std::vector<StreamTermination>{StreamTermination::cancelled});
    EXPECT_EQ(c.yield(5), YieldResult::terminated);
}

// Copies of a stream share its buffer and position: iterated one after
// another, each goes on where the other stopped, through next() and
// takeBuffered alike; two tasks waiting on it at once is a programming error.
TEST(AsyncStream, CopiesIteratedOneAfterAnotherShareThePositionAndTwoAtOnceAreFatal) {
    test::World world;
    auto [stream, c] = AsyncStream<int>::makeStream();
    for (int i = 1; i <= 5; ++i) c.yield(i);
    auto firstTwo = startTask([s = stream]() -> Task<std::vector<int>> {
        std::vector<int> out;
        // The optional is dereferenced unchecked, which holds because five elements were buffered
        // beforehand.
        for (int k = 0; k < 2; ++k) out.push_back(*co_await s.next());
        co_return out;
    });
    EXPECT_EQ(world.run(firstTwo), (std::vector<int>{1, 2}));
    const AsyncStream<int> copy = stream;
    auto rest = startTask([s = copy]() -> Task<std::vector<int>> {
        std::vector<int> out;
        out.push_back(*co_await s.next());
        // The 3 came from next(); takeBuffered appends to out from the same position, and the loop
        // below picks up whatever is left without a gap or a repeat.
        s.takeBuffered(out, 1);
        while (auto v = co_await s.next()) out.push_back(*v);
        co_return out;
    });
    world.runUntilIdle();
    EXPECT_FALSE(rest.isDone());  // 3, 4 and 5 taken, waiting for more
    // The task in rest is parked on the shared stream at this point, so this next() would be the
    // second waiter.
    auto second = startTask([s = stream]() -> Task<void> { co_await s.next(); });
    try {
        world.run(second);
        FAIL() << "a second waiting consumer was accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "An async stream was iterated by two tasks at once");
    }
    // The refused consumer must not have disturbed the first one, which still receives the 6 and
    // the end.
    c.yield(6);
    c.finish();
    EXPECT_EQ(world.run(rest), (std::vector<int>{3, 4, 5, 6}));
}
