#pragma once
// The scheduler of the main executor (the main run loop). instance() runs
// work at once when called on the main executor with nothing of its own
// still queued, and otherwise queues it on the main executor in order;
// asyncInstance() always queues. Delayed work runs on the main executor when
// the platform clock reaches its deadline.
#include "platform/rx/Scheduler.hpp"

namespace platform::rx {

class MainScheduler {
public:
    static SchedulerPtr instance();
    static SchedulerPtr asyncInstance();
};

}  // namespace platform::rx
