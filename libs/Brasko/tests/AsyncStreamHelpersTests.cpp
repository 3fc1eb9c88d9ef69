/*
 * Pushes values into a continuation and reads what comes out of the stream helpers. A World drives
 * the coroutines: run takes a task to its result, and runUntilIdle lets started tasks go as far as
 * they can. Wherever collect is run to its result, the feeds have been finished first, because
 * collect returns at the end of the stream.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Brasko/AsyncStreamHelpers.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using platform::AsyncStream;
using platform::Task;

// Reads until next returns an empty optional, which marks the end; a stream that is not finished
// keeps this task suspended.
template <class T>
Task<std::vector<T>> collect(AsyncStream<T> stream) {
    std::vector<T> out;
    while (auto element = co_await stream.next()) out.push_back(*element);
    co_return out;
}

TEST(AsyncStreamHelpers, MakeStreamWithContinuationFeedsTheStream) {
    platform::test::World world;
    auto [stream, continuation] = makeStreamWithContinuation<int>();
    continuation.yield(1);
    continuation.yield(2);
    continuation.finish();
    EXPECT_EQ(world.run(collect(stream)), (std::vector<int>{1, 2}));
}

TEST(AsyncStreamHelpers, MapAndCompactMapTransformEachElement) {
    platform::test::World world;
    auto [stream, continuation] = makeStreamWithContinuation<int>();
    auto mapped = map(stream, [](int x) { return std::to_string(x * 10); });
    for (int x : {1, 2, 3}) continuation.yield(x);
    continuation.finish();
    EXPECT_EQ(world.run(collect(mapped)), (std::vector<std::string>{"10", "20", "30"}));

    auto [numbers, feed] = makeStreamWithContinuation<int>();
    auto evens = compactMap(numbers, [](int x) { return x % 2 == 0 ? std::optional<int>(x) : std::nullopt; });
    auto [others, otherFeed] = makeStreamWithContinuation<int>();
    // An empty result for each element must still give a stream that ends, or collect would not
    // return.
    auto nothing = compactMap(others, [](int) { return std::optional<int>(); });
    for (int x : {1, 2, 3, 4}) {
        feed.yield(x);
        otherFeed.yield(x);
    }
    feed.finish();
    otherFeed.finish();
    EXPECT_EQ(world.run(collect(evens)), (std::vector<int>{2, 4}));
    EXPECT_TRUE(world.run(collect(nothing)).empty());
}

TEST(AsyncStreamHelpers, MapKeepsConsumingAfterItsConsumerStops) {
    platform::test::World world;
    auto [stream, continuation] = makeStreamWithContinuation<int>();
    int calls = 0;
    {
        // calls lives outside the block, so the callback can still count after mapped is gone.
        auto mapped = map(stream, [&calls](int x) {
            ++calls;
            return x;
        });
    }  // the result is dropped at once
    for (int x : {1, 2, 3}) continuation.yield(x);
    continuation.finish();
    world.runUntilIdle();
    EXPECT_EQ(calls, 3);
}

TEST(AsyncStreamHelpers, MergeEndsOnlyWhenBothInputsEnd) {
    platform::test::World world;
    {
        auto [a, aFeed] = makeStreamWithContinuation<int>();
        auto [b, bFeed] = makeStreamWithContinuation<int>();
        aFeed.finish();
        bFeed.finish();
        EXPECT_TRUE(world.run(collect(merge(a, b))).empty());
    }
    auto [a, aFeed] = makeStreamWithContinuation<int>();
    auto [b, bFeed] = makeStreamWithContinuation<int>();
    // Collecting in its own task lets the test look at isDone while one input is still open.
    auto merged = platform::startTask([m = merge(a, b)] { return collect(m); });
    aFeed.yield(1);
    aFeed.yield(2);
    aFeed.finish();
    bFeed.yield(10);
    world.runUntilIdle();
    EXPECT_FALSE(merged.isDone());  // b has not ended
    bFeed.yield(20);
    bFeed.finish();
    auto all = world.run(merged);
    ASSERT_EQ(all.size(), 4u);
    // Each input keeps its order.
    std::vector<int> fromA, fromB;
    // Values below 10 came from a. Splitting them avoids asserting how the two inputs interleave,
    // which the test leaves open.
    for (int x : all) (x < 10 ? fromA : fromB).push_back(x);
    EXPECT_EQ(fromA, (std::vector<int>{1, 2}));
    EXPECT_EQ(fromB, (std::vector<int>{10, 20}));
}

}  // namespace
}  // namespace brasko
