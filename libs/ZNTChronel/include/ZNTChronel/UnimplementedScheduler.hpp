#pragma once
// A Scheduler for code that must not use one: every call stops the process
// (through fatalError, without a message).
#include "ZNTChronel/Scheduler.hpp"

namespace zntchronel {

class UnimplementedScheduler final : public Scheduler {
public:
    [[noreturn]] platform::DispatchTime now() const override;
    [[noreturn]] void schedule(Action action) override;
    [[noreturn]] void schedule(platform::DispatchTimeInterval delay, Action action) override;
    [[noreturn]] Cancel schedule(platform::DispatchTimeInterval delay, platform::DispatchTimeInterval interval,
                                 RepeatingAction action) override;
};

}  // namespace zntchronel
