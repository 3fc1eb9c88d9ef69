/*
 * Checks the scheduler that runs work inside the schedule call and the doubles that refuse each
 * call. No World or clock is driven here: ImmediateScheduler's effects are visible as soon as a
 * call returns, and the unimplemented doubles report through a FatalError that the test catches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZNTChronel/ImmediateScheduler.hpp"
#include "ZNTChronel/UnimplementedQueue.hpp"
#include "ZNTChronel/UnimplementedScheduler.hpp"
#include "platform/concurrency/BlockOperation.hpp"
#include "platform/core/Fatal.hpp"

namespace zntchronel {
namespace {

using platform::DispatchTimeInterval;

TEST(ImmediateScheduler, RunsEverythingBeforeTheCallReturns) {
    ImmediateScheduler scheduler;
    EXPECT_TRUE(scheduler.now().isDistantFuture());
    std::vector<std::string> runs;
    scheduler.schedule([&] { runs.push_back("now"); });
    EXPECT_EQ(runs.size(), 1u);
    scheduler.schedule(DispatchTimeInterval::seconds(100), [&] { runs.push_back("delayed"); });
    EXPECT_EQ(runs.size(), 2u);
    // The action has already run when this returns, so it can only stop itself through the cancel
    // function passed to it; the returned one comes too late for that and must simply be harmless.
    auto cancel = scheduler.schedule(DispatchTimeInterval::seconds(1), DispatchTimeInterval::seconds(1),
                                     [&](const Scheduler::Cancel& inner) {
                                         runs.push_back("repeating");
                                         inner();
                                     });
    cancel();
    EXPECT_EQ(runs, (std::vector<std::string>{"now", "delayed", "repeating"}));
}

// Every requirement of the unimplemented doubles stops without a message.
TEST(UnimplementedDoubles, EveryRequirementStops) {
    UnimplementedQueue queue;
    UnimplementedScheduler scheduler;
    // Each call is paired with a label, so a failure inside the shared loop below still tells
    // which requirement it concerns.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"queue.add(block)", [&] { queue.add([] {}); }},
        {"queue.add(operation)", [&] { queue.add(platform::BlockOperation::make([] {})); }},
        {"queue.cancelAll", [&] { queue.cancelAll(); }},
        {"scheduler.now", [&] { static_cast<void>(scheduler.now()); }},
        {"scheduler.schedule", [&] { scheduler.schedule([] {}); }},
        {"scheduler.schedule(after)", [&] { scheduler.schedule(DispatchTimeInterval::seconds(1), [] {}); }},
        {"scheduler.schedule(after, interval)",
         [&] {
             scheduler.schedule(DispatchTimeInterval::seconds(1), DispatchTimeInterval::seconds(1),
                                [](const Scheduler::Cancel&) {});
         }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            // Reached only when the call came back without throwing. ADD_FAILURE does not leave
            // the test, so the remaining entries are still checked.
            ADD_FAILURE() << name << " returned";
        } catch (const platform::FatalError& error) {
            EXPECT_EQ(error.message(), "") << name;
        }
    }
}

}  // namespace
}  // namespace zntchronel
