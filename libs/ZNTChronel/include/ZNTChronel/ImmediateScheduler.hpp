#pragma once
// A Scheduler that runs everything at once, on the calling thread, before the
// scheduling call returns: delays and intervals are ignored, and a repeating
// action runs exactly once. Its time is the distant future.
#include "ZNTChronel/Scheduler.hpp"

namespace zntchronel {

class ImmediateScheduler final : public Scheduler {
public:
    platform::DispatchTime now() const override { return platform::DispatchTime::distantFuture(); }
    void schedule(Action action) override;
    void schedule(platform::DispatchTimeInterval delay, Action action) override;
    /// Runs the action once with a cancel function that does nothing, and
    /// returns such a function.
    Cancel schedule(platform::DispatchTimeInterval delay, platform::DispatchTimeInterval interval,
                    RepeatingAction action) override;
};

}  // namespace zntchronel
