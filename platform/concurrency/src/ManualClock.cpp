/*
 * Provides a clock whose time moves only when told to, firing timers on the calling thread in
 * deadline order. Advancing pops due entries one by one, sets the time to each deadline and runs
 * the callback outside the lock, then moves to the target. Cancelled entries stay in the heap
 * until they reach its top or the heap is cleared, so the queries filter on state.
 */
#include "platform/concurrency/ManualClock.hpp"

#include <algorithm>

namespace platform {

using detail::TimerEntry;
using detail::TimerEntryLater;

std::chrono::system_clock::time_point ManualClock::defaultWallStart() noexcept {
    // 2024-01-01T00:00:00Z
    return std::chrono::system_clock::time_point(std::chrono::seconds(1704067200));
}

ManualClock::ManualClock(Clock::time_point start, std::chrono::system_clock::time_point wallStart)
    : now_(start.time_since_epoch().count()) {
    // Must follow the initialisation of now_, from which the wall offset is computed.
    setWallTime(wallStart);
}

Clock::time_point ManualClock::now() const noexcept {
    return Clock::time_point(Clock::duration(now_.load(std::memory_order_acquire)));
}

std::chrono::system_clock::time_point ManualClock::wallNow() const noexcept {
    auto ns = now_.load(std::memory_order_acquire) + wallOffset_.load(std::memory_order_acquire);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns)));
}

void ManualClock::setWallTime(std::chrono::system_clock::time_point wall) {
    auto wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
    // Storing the difference lets wall time follow the clock: wall 100 s set at clock 5 s gives 95
    // s, and after advancing 10 s the wall reads 110 s.
    wallOffset_.store(wallNs - now_.load(), std::memory_order_release);
}

TimerHandle ManualClock::schedule(Clock::time_point deadline, Clock::Callback callback) {
    std::shared_ptr<TimerEntry> entry;
    {
        std::lock_guard lock(mutex_);
        entry = std::make_shared<TimerEntry>(deadline, ++sequence_, std::move(callback));
        // Entries already due bypass the heap only when firesOnSchedule_ is set; otherwise they
        // wait for the next fireDue or advance.
        if (!(firesOnSchedule_.load() && deadline <= now())) {
            heap_.push_back(entry);
            std::push_heap(heap_.begin(), heap_.end(), TimerEntryLater{});
            return TimerHandle(entry);
        }
    }
    // Runs after the lock is released, so the callback can schedule again; the returned handle is
    // no longer pending.
    entry->fire();
    return TimerHandle(entry);
}

std::optional<Clock::time_point> ManualClock::nextDeadline() const {
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> best;
    for (const auto& e : heap_) {
        // The whole heap is scanned because its top may be cancelled, and this const method cannot
        // remove it.
        if (e->state.load() == TimerEntry::pending && (!best || e->deadline < *best)) best = e->deadline;
    }
    return best;
}

std::size_t ManualClock::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(heap_.begin(), heap_.end(), [](const auto& e) {
        return e->state.load() == TimerEntry::pending;
    }));
}

std::uint64_t ManualClock::scheduledCount() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

std::vector<Clock::time_point> ManualClock::pendingDeadlinesSince(std::uint64_t mark) const {
    std::vector<Clock::time_point> deadlines;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : heap_) {
            // Sequences start at 1 and grow by one, so a mark taken from scheduledCount selects
            // just the timers scheduled after it.
            if (e->sequence > mark && e->state.load() == TimerEntry::pending) deadlines.push_back(e->deadline);
        }
    }
    std::sort(deadlines.begin(), deadlines.end());
    return deadlines;
}

std::shared_ptr<TimerEntry> ManualClock::popDue(Clock::time_point limit) {
    std::lock_guard lock(mutex_);
    while (!heap_.empty()) {
        const auto& top = heap_.front();
        bool dead = top->state.load() != TimerEntry::pending;
        // Tested after dead, so cancelled entries at the top are discarded even when their
        // deadline lies beyond the limit.
        if (!dead && top->deadline > limit) return nullptr;
        std::pop_heap(heap_.begin(), heap_.end(), TimerEntryLater{});
        auto entry = std::move(heap_.back());
        heap_.pop_back();
        if (dead) continue;
        auto current = now_.load();
        auto at = entry->deadline.time_since_epoch().count();
        // The callback sees its own deadline as the current time; an overdue entry leaves the time
        // alone, so the clock does not run backwards.
        if (at > current) now_.store(at, std::memory_order_release);
        return entry;
    }
    return nullptr;
}

bool ManualClock::fireNext(Clock::time_point limit) {
    for (;;) {
        auto entry = popDue(limit);
        if (!entry) return false;
        if (entry->fire()) return true;  // lost only to a concurrent cancel
    }
}

std::size_t ManualClock::fireDue() {
    // The limit is read again for each timer, and a callback's new timer fires in this call too if
    // it is already due.
    std::size_t n = 0;
    while (fireNext(now())) ++n;
    return n;
}

void ManualClock::advance(Clock::duration d) {
    auto target = now() + d;
    // From 0 to 20 with timers at 10 and 30, the first fires at time 10; if it schedules one 5
    // later, that fires at 15 before the clock reaches 20.
    while (fireNext(target)) {
    }
    setNow(target);
}

void ManualClock::setNow(Clock::time_point t) {
    auto ns = t.time_since_epoch().count();
    auto current = now_.load();
    // A failed exchange reloads current, so the loop ends once t is stored or another thread has
    // moved the time to t or later.
    while (ns > current && !now_.compare_exchange_weak(current, ns)) {
    }
}

void ManualClock::clear() {
    std::vector<std::shared_ptr<TimerEntry>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(heap_);
    }
    for (auto& e : dropped) {
        // Claiming first leaves alone an entry that is just firing or being cancelled elsewhere;
        // the callback is destroyed outside the lock, where its captures may use the clock.
        if (e->claim(TimerEntry::cancelled)) Clock::Callback released = std::move(e->callback);
    }
}

}  // namespace platform
