#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Brasko/OSCompatibleLock.hpp"
#include "Brasko/PerformOnMainThreadSyncValue.hpp"
#include "Brasko/UncheckedMutableSendable.hpp"
#include "Brasko/UncheckedSendable.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

// Probes from a second thread because the caller may hold the lock itself, and its own attempt
// would not show what others see. A successful probe unlocks at once, leaving the lock free, and
// join() makes the plain bool readable afterwards.
bool tryLockFromAnotherThread(OSCompatibleLocking& lock) {
    bool acquired = false;
    std::thread([&] {
        acquired = lock.tryLock();
        if (acquired) lock.unlock();
    }).join();
    return acquired;
}

TEST(OSCompatibleLock, TryLockHoldsTheLockUntilUnlock) {
    OSCompatibleLock lock;
    ASSERT_NE(std::dynamic_pointer_cast<UnfairLock>(lock.locking()), nullptr);
    ASSERT_TRUE(lock.tryLock());
    EXPECT_FALSE(tryLockFromAnotherThread(lock));
    lock.unlock();
    EXPECT_TRUE(tryLockFromAnotherThread(lock));
    {
        std::lock_guard guard(lock);
        EXPECT_FALSE(tryLockFromAnotherThread(lock));
    }
    EXPECT_TRUE(tryLockFromAnotherThread(lock));
}

TEST(OSCompatibleLock, ForwardsEveryMessageToItsLocking) {
    // Its tryLock answers false, so the test sees that the result is forwarded as well as the
    // call.
    struct Recording : OSCompatibleLocking {
        std::vector<std::string> calls;
        void lock() override { calls.push_back("lock"); }
        void unlock() override { calls.push_back("unlock"); }
        bool tryLock() override {
            calls.push_back("tryLock");
            return false;
        }
    };
    auto recording = std::make_shared<Recording>();
    OSCompatibleLock lock;
    // Installed before the first lock(), so that lock() and its unlock() reach the same object.
    lock.setLocking(recording);
    lock.lock();
    lock.unlock();
    EXPECT_FALSE(lock.tryLock());
    EXPECT_EQ(recording->calls, (std::vector<std::string>{"lock", "unlock", "tryLock"}));
}

TEST(UnfairLock, GuardsACounterAcrossThreads) {
    UnfairLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                std::lock_guard guard(lock);
                // A plain long, so without the guard increments from the 4 threads could be lost;
                // 4 * 10000 gives 40000.
                ++counter;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 40000);
}

TEST(UncheckedSendable, BoxesCarryTheirValue) {
    UncheckedSendable<std::string> constant("fixed");
    EXPECT_EQ(constant.value, "fixed");
    auto box = std::make_shared<UncheckedMutableSendable<int>>(1);
    // Copies the pointer and not the box, so a write through one is seen through the other.
    auto sameBox = box;
    sameBox->value = 42;
    EXPECT_EQ(box->value, 42);
}

TEST(PerformOnMainThreadSyncValue, ReturnsTheValueComputedOnMain) {
    {
        // The inner scope ends this world before the threaded one below is created.
        platform::test::World world;
        EXPECT_EQ(performOnMainThreadSync([] { return platform::MainExecutor::isMainThread() ? 1 : 0; }), 1);
    }
    platform::test::World world(platform::test::World::Mode::threaded);
    std::atomic<bool> finished{false};
    std::string result;
    platform::DispatchQueue::global().async([&] {
        result = performOnMainThreadSync([] {
            return std::string(platform::MainExecutor::isMainThread() ? "main" : "elsewhere");
        });
        // Set after result is written; the atomic makes that write visible to the test thread once
        // it reads true.
        finished = true;
    });
    // The pool task cannot finish before its closure has run on the main thread, so the test waits
    // through runUntil and not with a blocking join.
    EXPECT_TRUE(world.runUntil([&] { return finished.load(); }));
    EXPECT_EQ(result, "main");
}

}  // namespace
}  // namespace brasko
