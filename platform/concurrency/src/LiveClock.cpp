#include "LiveClock.hpp"

#include <algorithm>

#include "ExecutionScope.hpp"

namespace platform::detail {

const std::shared_ptr<LiveClock>& LiveClock::shared() {
    static const auto* instance = new std::shared_ptr<LiveClock>(std::make_shared<LiveClock>());
    return *instance;
}

Clock::time_point LiveClock::now() const noexcept {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::steady_clock::now().time_since_epoch()));
}

std::chrono::system_clock::time_point LiveClock::wallNow() const noexcept {
    return std::chrono::system_clock::now();
}

TimerHandle LiveClock::schedule(Clock::time_point deadline, Clock::Callback callback) {
    std::shared_ptr<TimerEntry> entry;
    bool earliest = false;
    {
        std::lock_guard lock(mutex_);
        entry = std::make_shared<TimerEntry>(deadline, ++sequence_, std::move(callback));
        // Cancelled timers leave the heap only when their deadline comes up;
        // time-outs that are armed and cancelled for every request would pile
        // up for their whole delay. Whenever the heap has doubled, the
        // cancelled ones are swept out (amortised over the adds).
        if (heap_.size() >= sweepAt_) {
            std::erase_if(heap_, [](const auto& e) { return e->state.load() != TimerEntry::pending; });
            std::make_heap(heap_.begin(), heap_.end(), TimerEntryLater{});
            sweepAt_ = std::max(kFirstSweep, 2 * heap_.size());
        }
        heap_.push_back(entry);
        std::push_heap(heap_.begin(), heap_.end(), TimerEntryLater{});
        // The timer thread only needs waking when its next deadline moved.
        earliest = heap_.front() == entry;
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
    }
    if (earliest) wake_.notify_one();
    return TimerHandle(entry);
}

std::size_t LiveClock::heldTimers() {
    std::lock_guard lock(mutex_);
    return heap_.size();
}

void LiveClock::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!heap_.empty() && heap_.front()->state.load() != TimerEntry::pending) {
            std::pop_heap(heap_.begin(), heap_.end(), TimerEntryLater{});
            heap_.pop_back();
        }
        if (heap_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto deadline = heap_.front()->deadline;
        auto current = now();
        if (deadline > current) {
            wake_.wait_for(lock, deadline - current);
            continue;
        }
        std::pop_heap(heap_.begin(), heap_.end(), TimerEntryLater{});
        auto entry = std::move(heap_.back());
        heap_.pop_back();
        lock.unlock();
        Job fire = [&entry] { entry->fire(); };
        runJob(fire, false);  // a throwing callback must not end the timer thread
        entry.reset();
        lock.lock();
    }
}

}  // namespace platform::detail
