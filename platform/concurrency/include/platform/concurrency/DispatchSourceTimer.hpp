#pragma once
// A dispatch timer source: fires its event handler on its queue at a deadline
// and, when repeating, every interval after (each deadline computed from the
// previous one, missed ones skipped). Created suspended: schedule, set the
// handler, resume(). While armed, the Clock holds the timer, so it keeps
// firing whether or not the caller keeps a reference, until cancel().
#include <functional>
#include <memory>
#include <mutex>

#include "platform/concurrency/DispatchTime.hpp"
#include "platform/concurrency/DispatchTimeInterval.hpp"
#include "platform/concurrency/TimerHandle.hpp"

namespace platform {

class DispatchQueue;

class DispatchSourceTimer : public std::enable_shared_from_this<DispatchSourceTimer> {
    struct Private {};

public:
    /// DispatchSource.makeTimerSource(flags: [], queue:); events go to `queue`.
    static std::shared_ptr<DispatchSourceTimer> make(DispatchQueue& queue);
    DispatchSourceTimer(Private, std::shared_ptr<DispatchQueue> queue);

    /// Sets the first deadline and the repeat interval (never: one event).
    /// Leeway is accepted and ignored. Rescheduling replaces the old plan.
    void schedule(DispatchTime deadline, DispatchTimeInterval repeating = DispatchTimeInterval::never(),
                  DispatchTimeInterval leeway = DispatchTimeInterval::nanoseconds(0));
    void schedule(DispatchTime deadline, double repeatingSeconds);
    void setEventHandler(std::function<void()> handler);
    void setCancelHandler(std::function<void()> handler);
    void resume();
    void suspend();
    /// Stops all further events and releases the handlers; the cancel
    /// handler runs once on the queue.
    void cancel();
    bool isCancelled() const;

private:
    void armLocked();
    void fire(unsigned long long generation);

    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::function<void()> handler_;
    std::function<void()> cancelHandler_;
    DispatchTime deadline_ = DispatchTime::distantFuture();
    DispatchTimeInterval interval_ = DispatchTimeInterval::never();
    TimerHandle armed_;
    unsigned long long generation_ = 0;
    int suspendCount_ = 1;
    bool cancelled_ = false;
};

}  // namespace platform
