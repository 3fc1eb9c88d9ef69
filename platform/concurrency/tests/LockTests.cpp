/*
 * Tests of mutual exclusion for the two lock classes and for locking by object address. Attempts
 * that should fail or block are made from a second thread, since what matters is how another
 * thread sees a held lock.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/concurrency/NSLock.hpp"
#include "platform/concurrency/ObjcSync.hpp"
#include "platform/concurrency/UnfairLock.hpp"
#include "platform/core/Fatal.hpp"

using namespace platform;

TEST(Locks, TryLockFailsWhileAnotherThreadHoldsTheLock) {
    UnfairLock unfair;
    NSLock ns;
    for (NSLocking* lock : {static_cast<NSLocking*>(&unfair), static_cast<NSLocking*>(&ns)}) {
        ASSERT_TRUE(lock->tryLock());
        bool other = true;
        // Joining before the check makes the plain bool readable here.
        std::thread([&] { other = lock->tryLock(); }).join();
        EXPECT_FALSE(other);
        lock->unlock();
        std::thread([&] {
            other = lock->tryLock();
            if (other) lock->unlock();
        }).join();
        EXPECT_TRUE(other);
        std::lock_guard guard(*lock);  // Lockable
    }
}

TEST(Locks, ObjcSyncIsRecursivePerObjectAndExcludesOtherThreads) {
    int a = 0, b = 0;
    objcSyncEnter(&a);
    // Entering twice takes two exits to release the object: the count goes 2, 1, 0.
    objcSyncEnter(&a);
    bool otherGotB = false;
    std::thread([&] {
        objcSyncEnter(&b);  // another object: not blocked
        otherGotB = true;
        objcSyncExit(&b);
    }).join();
    EXPECT_TRUE(otherGotB);
    objcSyncExit(&a);
    int counter = 0;
    std::thread t([&] { synchronized(&a, [&] { ++counter; }); });
    // One exit is still owed, so the new thread cannot get in and the counter is 0 whatever the
    // timing.
    EXPECT_EQ(counter, 0);  // still held once by this thread
    objcSyncExit(&a);
    t.join();
    EXPECT_EQ(counter, 1);
    // Both enters have been matched by now, so a further exit has nothing to release and is fatal.
    EXPECT_THROW(objcSyncExit(&a), FatalError);
    EXPECT_EQ(synchronized(&b, [] { return 4; }), 4);
}
