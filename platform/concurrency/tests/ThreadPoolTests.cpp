#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RuntimeInternals.hpp"

using namespace platform;
using namespace std::chrono_literals;

namespace {

/// Restricts the calling thread to its first `count` allowed CPUs while it
/// lives (threads it starts inherit that), then gives the old set back.
class PinnedToFirstCpus {
public:
    explicit PinnedToFirstCpus(std::size_t count) {
        CPU_ZERO(&previous_);
        EXPECT_EQ(sched_getaffinity(0, sizeof previous_, &previous_), 0);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<std::size_t>(CPU_COUNT(&pinned)) < count; ++cpu) {
            if (CPU_ISSET(cpu, &previous_)) CPU_SET(cpu, &pinned);
        }
        EXPECT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
    }
    ~PinnedToFirstCpus() { sched_setaffinity(0, sizeof previous_, &previous_); }
    PinnedToFirstCpus(const PinnedToFirstCpus&) = delete;
    PinnedToFirstCpus& operator=(const PinnedToFirstCpus&) = delete;

private:
    cpu_set_t previous_;
};

/// A pool of its own, started from the calling thread. Its workers never
/// end, so it is never destroyed.
detail::ThreadPool& startedPool(std::atomic<int>& ran, int jobs) {
    auto* pool = new detail::ThreadPool;
    for (int i = 0; i < jobs; ++i) pool->submit([&ran] { ran.fetch_add(1); });
    EXPECT_TRUE(pool->waitIdle(std::chrono::steady_clock::now() + 30s));
    return *pool;
}

TEST(ThreadPoolSize, FollowsTheAllowedCpusBetweenTwoAndEight) {
    struct Case {
        std::size_t allowed;
        unsigned hardware;
        std::size_t workers;
    };
    const Case cases[] = {
        {0, 0, 2},     // nothing known
        {0, 6, 6},     // affinity unknown: the hardware's count
        {1, 8, 2},     // one allowed CPU still gets a second worker
        {3, 8, 3},     // taskset -c 0-2 on an 8-thread machine
        {8, 8, 8},
        {64, 128, 8},  // capped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::poolSizeFor(c.allowed, c.hardware), c.workers)
            << c.allowed << " allowed of " << c.hardware;
    }
}

TEST(ThreadPoolSize, APoolStartedUnderARestrictedAffinityHasThatManyWorkers) {
    const std::size_t available = detail::allowedCpuCount();
    ASSERT_GE(available, 1u);
    const std::size_t pinned = std::min<std::size_t>(3, available);
    PinnedToFirstCpus pin(pinned);
    EXPECT_EQ(detail::allowedCpuCount(), pinned);
    std::atomic<int> ran{0};
    auto& pool = startedPool(ran, 1);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(pool.threadCount(), std::max<std::size_t>(2, pinned));
}

TEST(ThreadPoolSize, OneAllowedCpuRunsEveryJob) {
    PinnedToFirstCpus pin(1);
    EXPECT_EQ(detail::allowedCpuCount(), 1u);
    std::atomic<int> ran{0};
    auto& pool = startedPool(ran, 1000);
    EXPECT_EQ(ran.load(), 1000);
    EXPECT_EQ(pool.threadCount(), 2u);
}

}  // namespace
