/*
 * Checks that a shared instance is made and started once, however often it is fetched, until the
 * reset hooks drop it.
 */
#include <gtest/gtest.h>

#include "platform/core/ResetHooks.hpp"
#include "platform/core/SharedInstance.hpp"

namespace {

struct Counter {
    int started = 0;
};

platform::SharedInstance<Counter> sharedCounter("SharedInstanceTests.counter");

TEST(SharedInstance, CreatesOnceStartsOnceAndIsDroppedByTheReset) {
    int made = 0;
    auto make = [&] {
        ++made;
        return std::make_shared<Counter>();
    };
    auto start = [](Counter& counter) { ++counter.started; };
    auto first = sharedCounter.get(make, start);
    auto second = sharedCounter.get(make, start);
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->started, 1);

    platform::runResetHooks();
    auto fresh = sharedCounter.get(make, start);
    // `first` still keeps the old instance alive, so the new one cannot reuse its address and look
    // equal.
    EXPECT_NE(fresh, first);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(fresh->started, 1);
}

}  // namespace
