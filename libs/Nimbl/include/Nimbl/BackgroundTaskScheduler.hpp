#pragma once
// Platform background tasks (time to finish work after the application left
// the foreground), as a value. `live` keeps the application object it found
// when built; `noop` answers the invalid identifier and never expires.
#include <functional>

#include "platform/app/Application.hpp"

namespace nimbl {

using BackgroundTaskIdentifier = platform::app::BackgroundTaskIdentifier;
inline constexpr BackgroundTaskIdentifier invalidBackgroundTask = platform::app::invalidBackgroundTask;

struct BackgroundTaskScheduler {
    /// Starts a task; the handler (may be empty) runs when its time ends.
    std::function<BackgroundTaskIdentifier(std::function<void()> expirationHandler)> beginBackgroundTask;
    std::function<void(BackgroundTaskIdentifier)> endBackgroundTask;

    static BackgroundTaskScheduler live();
    static BackgroundTaskScheduler noop();
};

}  // namespace nimbl
