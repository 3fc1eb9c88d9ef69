/*
 * Ties UI code to the main executor and the platform clock. Timed work passes through two stages:
 * the clock fires first, then the work is queued as a main executor job, so it runs in a main turn
 * and not in the timer callback. Calls scheduled as UI activity are also entered in one
 * mutex-guarded table, which owns them and answers the queries about what is pending. An entry
 * leaves the table when its call starts to run, is cancelled, or the table is reset.
 */
#include "MainThread.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform::ui::detail {

// Inside a job the executor decides, not the thread. The cached thread answer applies only when no
// executor is current.
bool isMainThread() {
    if (Executor* current = currentExecutor()) return current == &MainExecutor::shared();
    // Outside any job the answer depends on the thread alone: ask once.
    thread_local const bool processMain = MainExecutor::isMainThread();
    return processMain;
}

void checkMainThread(const char* api) {
    if (isMainThread()) return;
    const std::string message =
        std::string("Main Thread Checker: UI API called on a background thread: ") + api;
    // In live mode a violation is only logged and the caller carries on; in other modes it goes to
    // the fatal hook.
    if (Runtime::mode() == Runtime::Mode::live) {
        console::log(console::Level::error, message);
        return;
    }
    fatalError(message);
}

void postToMain(std::function<void()> work) {
    mainExecutor().enqueue([work = std::move(work)]() mutable { work(); });
}

namespace {

class ClockCall final : public ScheduledCall, public std::enable_shared_from_this<ClockCall> {
public:
    explicit ClockCall(std::function<void()> work) : work_(std::move(work)) {}
    void arm(double seconds) {
        // The timer holds only a weak reference, so a call whose last owner is gone by the time it
        // fires never runs. Once queued, the job itself keeps the call alive.
        std::weak_ptr<ClockCall> weak = shared_from_this();
        handle_ = Clock::scheduleAfter(Clock::fromSeconds(seconds), [weak] {
            if (auto self = weak.lock()) {
                mainExecutor().enqueue([self] { self->run(); });
            }
        });
    }
    void cancel() override {
        if (cancelled_.exchange(true)) return;
        handle_.cancel();
        if (onEnd) onEnd();
        work_ = nullptr;
    }
    void run() {
        // run() and cancel() claim the same flag, so whichever comes first wins and onEnd is
        // called at most once. A cancel can still stop a call that is already queued.
        if (cancelled_.exchange(true)) return;
        auto work = std::move(work_);
        // Ends the activity before the work starts, so the work doesn't see itself as pending.
        if (onEnd) onEnd();
        if (work) work();
    }
    std::function<void()> onEnd;

private:
    std::function<void()> work_;
    TimerHandle handle_;
    std::atomic<bool> cancelled_{false};
};

struct Activity {
    std::mutex mutex;
    std::multimap<double, std::uint64_t> deadlines;
    // Multimap iterators survive other inserts and erases, so one entry can be removed even when
    // several share a deadline.
    std::map<std::uint64_t, std::multimap<double, std::uint64_t>::iterator> byId;
    std::uint64_t next = 1;
    // Calls are kept alive while pending, so that dropping the returned handle
    // does not cancel them.
    std::map<std::uint64_t, std::shared_ptr<ClockCall>> calls;
};

Activity& activity() {
    static Activity a;
    static bool hooked = [] {
        registerResetHook("platform.ui.activity", [] {
            // The id counter is not reset, so marks taken earlier still compare correctly.
            std::lock_guard lock(activity().mutex);
            activity().deadlines.clear();
            activity().byId.clear();
            activity().calls.clear();
        });
        return true;
    }();
    (void)hooked;
    return a;
}

}  // namespace

// The caller must keep the returned handle until the timer fires, or the work is dropped.
std::shared_ptr<ScheduledCall> postToMainAfter(double seconds, std::function<void()> work) {
    auto call = std::make_shared<ClockCall>(std::move(work));
    call->arm(seconds < 0 ? 0 : seconds);
    return call;
}

std::shared_ptr<ScheduledCall> scheduleUIActivity(double seconds, std::function<void()> work) {
    if (seconds < 0) seconds = 0;
    auto call = std::make_shared<ClockCall>(std::move(work));
    auto& a = activity();
    std::uint64_t id;
    {
        std::lock_guard lock(a.mutex);
        id = a.next++;
        a.byId[id] = a.deadlines.emplace(now() + seconds, id);
        a.calls[id] = call;
    }
    // Set before arm(), so the timer cannot fire without it. It captures the id, not the call,
    // which would otherwise own itself.
    call->onEnd = [id] {
        auto& act = activity();
        std::shared_ptr<ClockCall> keep;
        std::lock_guard lock(act.mutex);
        if (auto it = act.byId.find(id); it != act.byId.end()) {
            act.deadlines.erase(it->second);
            act.byId.erase(it);
        }
        if (auto it = act.calls.find(id); it != act.calls.end()) {
            keep = std::move(it->second);  // released after the lock
            act.calls.erase(it);
        }
    };
    call->arm(seconds);
    return call;
}

std::optional<double> nextUIActivityDeadline() {
    auto& a = activity();
    std::lock_guard lock(a.mutex);
    if (a.deadlines.empty()) return std::nullopt;
    return a.deadlines.begin()->first;
}

std::size_t pendingUIActivityCount() {
    auto& a = activity();
    std::lock_guard lock(a.mutex);
    return a.deadlines.size();
}

std::uint64_t uiActivityMark() {
    auto& a = activity();
    std::lock_guard lock(a.mutex);
    // Ids start at 1: after three activities the mark is 3, and the next one gets id 4, which
    // counts as later.
    return a.next - 1;
}

std::vector<double> pendingUIActivityDeadlinesSince(std::uint64_t mark) {
    auto& a = activity();
    std::lock_guard lock(a.mutex);
    std::vector<double> deadlines;
    // Walks the map in deadline order, so the result is ascending.
    for (const auto& [deadline, id] : a.deadlines) {
        if (id > mark) deadlines.push_back(deadline);
    }
    return deadlines;
}

double now() { return Clock::toSeconds(Clock::now().time_since_epoch()); }

}  // namespace platform::ui::detail
