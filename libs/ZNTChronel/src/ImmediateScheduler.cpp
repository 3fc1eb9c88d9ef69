/*
 * Calls each action inside the scheduling call, so an action that schedules again nests on the
 * stack.
 */
#include "ZNTChronel/ImmediateScheduler.hpp"

namespace zntchronel {

void ImmediateScheduler::schedule(Action action) { action(); }

void ImmediateScheduler::schedule(platform::DispatchTimeInterval, Action action) { action(); }

Scheduler::Cancel ImmediateScheduler::schedule(platform::DispatchTimeInterval, platform::DispatchTimeInterval,
                                               RepeatingAction action) {
    // A real no-op, because calling an empty std::function throws.
    const Cancel nothing = [] {};
    action(nothing);
    return nothing;
}

}  // namespace zntchronel
