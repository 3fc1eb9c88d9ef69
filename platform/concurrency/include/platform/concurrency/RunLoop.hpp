#pragma once
// The run loop timers are added to. There is one, the main run loop: the app
// also arms timers on worker threads whose run loops never run, and those
// timers run on main as well.
#include <memory>

namespace platform {

class Timer;

class RunLoop {
public:
    enum class Mode { defaultMode, common };

    static RunLoop& main();
    /// The current thread's run loop: main, see the class comment.
    static RunLoop& current() { return main(); }

    /// Schedules `timer` (once; adding it again does nothing).
    void add(const std::shared_ptr<Timer>& timer, Mode mode = Mode::common);
    /// CFRunLoopWakeUp: nothing to do, the main executor wakes on new work.
    void wakeUp() noexcept {}
};

}  // namespace platform
