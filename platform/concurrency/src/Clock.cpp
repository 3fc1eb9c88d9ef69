/*
 * Routes time queries and timer requests to one process-wide clock source that can be swapped at
 * run time. Readers take the source from an atomic pointer without locking, while install changes
 * ownership under a mutex and then publishes the pointer. Timer handles work on the shared entry
 * alone, whichever source made it.
 */
#include "platform/concurrency/Clock.hpp"

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "LiveClock.hpp"
#include "platform/concurrency/ClockSource.hpp"
#include "platform/concurrency/TimerHandle.hpp"

namespace platform {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<ClockSource> owner;
    // Sources that were replaced stay alive: a thread may still hold the
    // pointer it read just before the switch.
    std::vector<std::shared_ptr<ClockSource>> retired;
};

Installed& installed() {
    static auto* i = new Installed;
    return *i;
}

std::atomic<ClockSource*>& current() {
    static std::atomic<ClockSource*> c{detail::LiveClock::shared().get()};
    return c;
}

}  // namespace

Clock::time_point Clock::now() noexcept { return source().now(); }

std::chrono::system_clock::time_point Clock::wallNow() noexcept { return source().wallNow(); }

TimerHandle Clock::schedule(time_point deadline, Callback callback) {
    return source().schedule(deadline, std::move(callback));
}

TimerHandle Clock::scheduleAfter(duration delay, Callback callback) {
    // One source serves both calls; an install in between could otherwise add the delay to one
    // clock's time and schedule it on another.
    auto& s = source();
    return s.schedule(s.now() + delay, std::move(callback));
}

ClockSource& Clock::source() noexcept { return *current().load(std::memory_order_acquire); }

bool Clock::isManual() noexcept { return source().isManual(); }

std::shared_ptr<ClockSource> Clock::install(std::shared_ptr<ClockSource> source) {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    if (!source) source = detail::LiveClock::shared();
    // Before the first install there is no owner, so the live clock is returned as the previous
    // source and the caller can put it back.
    auto previous = i.owner ? i.owner : std::shared_ptr<ClockSource>(detail::LiveClock::shared());
    i.retired.push_back(previous);
    if (i.retired.size() > 64) i.retired.erase(i.retired.begin());
    i.owner = source;
    current().store(source.get(), std::memory_order_release);
    return previous;
}

Clock::duration Clock::fromSeconds(double seconds) noexcept {
    // Rounds to the nearest nanosecond, so 1.5 becomes 1500000000, instead of truncating a product
    // that lands just below a whole number.
    return duration(static_cast<rep>(std::llround(seconds * 1e9)));
}

double Clock::toSeconds(duration d) noexcept { return static_cast<double>(d.count()) / 1e9; }

bool TimerHandle::cancel() noexcept {
    if (!entry_ || !entry_->claim(detail::TimerEntry::cancelled)) return false;
    // The entry may sit in the clock's heap until its deadline, so the callback is moved out here
    // to release its captures on return.
    Clock::Callback dropped = std::move(entry_->callback);
    return true;
}

bool TimerHandle::isPending() const noexcept {
    return entry_ && entry_->state.load() == detail::TimerEntry::pending;
}

Clock::time_point TimerHandle::deadline() const noexcept {
    return entry_ ? entry_->deadline : Clock::time_point{};
}

}  // namespace platform
