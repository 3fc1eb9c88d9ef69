/*
 * Tests a value guarded by a read-write gate, and the gate itself. Blocks passed to `read` may
 * overlap, blocks passed to `write` must run alone, and nesting on the same instance must stop.
 * The simple tests run on one thread, while those about overlap and order use a threaded `World`
 * and real threads. They coordinate through atomics, a condition variable and the gate's waiting
 * count, so that the order of events is forced and not left to timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Brasko/ReadWriteGate.hpp"
#include "Brasko/Synchronized.hpp"
#include "platform/testing/FatalStop.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using platform::test::stopMessage;

TEST(Synchronized, QueueLabelNamesTheTypeAndAFreshUUID) {
    platform::test::World world;
    Synchronized<std::int64_t> first(0);
    Synchronized<std::int64_t> second(0);
    Synchronized<std::vector<std::string>> strings({});
    const std::string prefix = "Synchronized Int - ";
    // `rfind` with position 0 can match only at the start, which makes it a prefix test.
    ASSERT_EQ(first.queueLabel().rfind(prefix, 0), 0u) << first.queueLabel();
    // A UUID in text form has 36 characters: 32 hex digits and 4 hyphens.
    EXPECT_EQ(first.queueLabel().size(), prefix.size() + 36);
    EXPECT_TRUE(platform::UUID::fromString(first.queueLabel().substr(prefix.size())).has_value());
    EXPECT_NE(first.queueLabel(), second.queueLabel());
    EXPECT_EQ(strings.queueLabel().rfind("Synchronized Array<String> - ", 0), 0u) << strings.queueLabel();
}

TEST(Synchronized, ReadAndWriteReturnResultsAndAThrowingWriteKeepsItsChanges) {
    platform::test::World world;
    Synchronized<std::vector<int>> numbers({1, 2});
    EXPECT_EQ(numbers.read([](const std::vector<int>& v) { return v.size(); }), 2u);
    EXPECT_EQ(numbers.write([](std::vector<int>& v) {
        v.push_back(3);
        return v.back();
    }), 3);
    EXPECT_THROW(numbers.write([](std::vector<int>& v) {
        v.push_back(4);
        throw std::runtime_error("half-way");
    }),
                 std::runtime_error);
    // The 4 pushed before the throw is still there: a write changes the value in place and is not
    // rolled back.
    EXPECT_EQ(numbers.read([](const std::vector<int>& v) { return v; }), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(numbers.isOnSynchronizationQueue());
}

TEST(Synchronized, NestedUseOfOneInstanceStopsAndOtherInstancesWork) {
    platform::test::World world;
    Synchronized<int> a(1);
    Synchronized<int> b(2);
    // The message names the inner call, not the outer one: a write inside a read reports write,
    // and a read inside a write reports read.
    EXPECT_EQ(stopMessage([&] { a.read([&](int) { a.write([](int& v) { v = 5; }); }); }),
              "Nested write blocks are not allowed");
    EXPECT_EQ(stopMessage([&] { a.write([&](int&) { return a.read([](int v) { return v; }); }); }),
              "Nested read blocks are not allowed");
    EXPECT_EQ(stopMessage([&] { a.read([&](int) { return a.read([](int v) { return v; }); }); }),
              "Nested read blocks are not allowed");
    // Inside a's block only a counts as the current queue, so reading b is allowed, and the write
    // hands back b's value, 2.
    int seen = a.write([&](int& v) {
        EXPECT_TRUE(a.isOnSynchronizationQueue());
        EXPECT_FALSE(b.isOnSynchronizationQueue());
        v = 10;
        return b.read([](int inner) { return inner; });
    });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(a.read([](int v) { return v; }), 10);
}

// Two readers on different threads, each waiting inside its block for the
// other: they only both get there when reads run at the same time.
TEST(Synchronized, ReadsRunConcurrently) {
    platform::test::World world(platform::test::World::Mode::threaded);
    Synchronized<int> value(7);
    std::mutex mutex;
    std::condition_variable cv;
    int inside = 0;
    std::atomic<int> metEachOther{0};
    auto reader = [&] {
        value.read([&](int) {
            // The wait releases this mutex while it sleeps, which lets the second reader enter and
            // raise `inside` to 2. Both readers then find the condition true, so the expected
            // total is 2.
            std::unique_lock lock(mutex);
            ++inside;
            cv.notify_all();
            // A time-out only in the failing case: reads that exclude each
            // other never meet.
            if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return inside == 2; })) ++metEachOther;
        });
    };
    std::thread first(reader);
    std::thread second(reader);
    first.join();
    second.join();
    EXPECT_EQ(metEachOther.load(), 2);
}

// Readers check that no write runs while they read; the writer checks that
// it is alone and keeps two fields in step.
TEST(Synchronized, WritesRunAlone) {
    platform::test::World world(platform::test::World::Mode::threaded);
    struct Pair {
        int a = 0;
        int b = 0;
    };
    Synchronized<Pair> pair(Pair{});
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    std::vector<std::thread> threads;
    // Four reading threads compete with one writer. The fields are equal outside a write, so a
    // reader that sees them differ, or sees `writers` above zero, has overlapped one.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                pair.read([&](const Pair& p) {
                    ++readers;
                    if (writers.load() != 0 || p.a != p.b) ++violations;
                    --readers;
                });
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 300; ++i) {
            pair.write([&](Pair& p) {
                if (++writers != 1 || readers.load() != 0) ++violations;
                ++p.a;
                // Giving up the processor while a is one ahead of b widens the window in which an
                // overlapping reader would be noticed.
                std::this_thread::yield();
                ++p.b;
                --writers;
            });
        }
    });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(violations.load(), 0);
    // One writer makes 300 passes that each add 1, so a lost update would show as a smaller
    // number.
    EXPECT_EQ(pair.read([](const Pair& p) { return p.a; }), 300);
}

// Arrivals queue behind a writer in order: a reader that came between two
// writers runs before the second, a reader after the second waits for it,
// and the readers together are one group that runs alongside each other.
TEST(ReadWriteGate, AdmitsArrivalsBehindAWriterInTheirOrder) {
    platform::test::World world(platform::test::World::Mode::threaded);
    ReadWriteGate gate("order");
    std::mutex mutex;
    std::vector<std::string> order;
    auto note = [&](const std::string& what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
    };
    std::atomic<bool> firstInside{false};
    std::atomic<bool> release{false};
    auto waitFor = [](auto done) {
        while (!done()) std::this_thread::yield();
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        gate.write([&] {
            note("w1");
            firstInside = true;
            waitFor([&] { return release.load(); });
        });
    });
    // The first writer must hold the gate before anyone else arrives; otherwise r1 could enter at
    // once instead of queueing.
    waitFor([&] { return firstInside.load(); });
    threads.emplace_back([&] { gate.read([&] { note("r1"); }); });
    // Waiting for the count after each arrival fixes the queue order: r1 is queued before the
    // thread for w2 even starts.
    waitFor([&] { return gate.waitingCount() == 1; });
    threads.emplace_back([&] { gate.write([&] { note("w2"); }); });
    waitFor([&] { return gate.waitingCount() == 2; });
    // Both readers note the same text because they form one group and may run in either order; the
    // expected list then fits both outcomes.
    threads.emplace_back([&] { gate.read([&] { note("r2"); }); });
    threads.emplace_back([&] { gate.read([&] { note("r2"); }); });
    waitFor([&] { return gate.waitingCount() == 4; });
    // Set only when four callers are queued, so that the whole line-up exists before the first
    // writer leaves.
    release = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(order, (std::vector<std::string>{"w1", "r1", "w2", "r2", "r2"}));
    EXPECT_EQ(gate.waitingCount(), 0u);
    // Once the queue has drained, readers and a writer take the fast way.
    EXPECT_EQ(gate.read([] { return 1; }) + gate.write([] { return 2; }), 3);
}

}  // namespace
}  // namespace brasko
