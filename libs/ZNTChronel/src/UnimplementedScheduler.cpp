/*
 * Each scheduler call here, reading the time included, ends in platform::fatalError, and no action
 * is kept or run. The value-returning methods need no return statement because that call never
 * returns normally.
 */
#include "ZNTChronel/UnimplementedScheduler.hpp"

#include "platform/core/Fatal.hpp"

namespace zntchronel {

platform::DispatchTime UnimplementedScheduler::now() const { platform::fatalError(); }

void UnimplementedScheduler::schedule(Action) { platform::fatalError(); }

void UnimplementedScheduler::schedule(platform::DispatchTimeInterval, Action) { platform::fatalError(); }

Scheduler::Cancel UnimplementedScheduler::schedule(platform::DispatchTimeInterval, platform::DispatchTimeInterval,
                                                   RepeatingAction) {
    platform::fatalError();
}

}  // namespace zntchronel
