#include "platform/rx/MainScheduler.hpp"

#include <atomic>
#include <memory>
#include <utility>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TimerHandle.hpp"

namespace platform::rx {
namespace {

// Work queued on the main executor that a disposal may still stop.
struct PendingWork {
    std::atomic<bool> cancelled{false};
    std::function<void()> work;

    void runUnlessCancelled() {
        if (!cancelled.exchange(true) && work) {
            auto job = std::move(work);
            work = nullptr;
            job();
        }
    }
    Disposable canceller(const std::shared_ptr<PendingWork>& self) {
        std::weak_ptr<PendingWork> weak = self;
        return Disposable([weak] {
            if (auto pending = weak.lock()) {
                pending->cancelled.store(true);
            }
        });
    }
};

class MainExecutorScheduler final : public Scheduler {
public:
    explicit MainExecutorScheduler(bool runsInline) : runsInline_(runsInline) {}

    Duration now() const override { return Clock::now().time_since_epoch(); }

    Disposable schedule(std::function<void()> work) override {
        // Counts work queued by this scheduler and not yet run, so that work
        // never overtakes earlier work. A queued job that the runtime drops
        // unrun still gives its count back when it is destroyed.
        const int before = enqueued_->fetch_add(1);
        if (runsInline_ && before == 0 && MainExecutor::isMainThread()) {
            struct Release {
                std::atomic<int>* count;
                ~Release() { count->fetch_sub(1); }
            } release{enqueued_.get()};
            work();
            return Disposable();
        }
        struct Token {
            std::shared_ptr<std::atomic<int>> count;
            ~Token() { count->fetch_sub(1); }
        };
        auto pending = std::make_shared<PendingWork>();
        pending->work = std::move(work);
        auto token = std::make_shared<Token>(enqueued_);
        MainExecutor::shared().enqueue([pending, token] { pending->runUnlessCancelled(); });
        return pending->canceller(pending);
    }

    Disposable scheduleAfter(Duration delay, std::function<void()> work) override {
        auto pending = std::make_shared<PendingWork>();
        pending->work = std::move(work);
        // The clock's callback only hands the work to the main executor.
        TimerHandle timer = Clock::scheduleAfter(delay, [pending] {
            MainExecutor::shared().enqueue([pending] { pending->runUnlessCancelled(); });
        });
        std::weak_ptr<PendingWork> weak = pending;
        return Disposable([timer, weak]() mutable {
            timer.cancel();
            if (auto p = weak.lock()) {
                p->cancelled.store(true);
            }
        });
    }

private:
    bool runsInline_;
    std::shared_ptr<std::atomic<int>> enqueued_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace

SchedulerPtr MainScheduler::instance() {
    static const SchedulerPtr scheduler = std::make_shared<MainExecutorScheduler>(true);
    return scheduler;
}

SchedulerPtr MainScheduler::asyncInstance() {
    static const SchedulerPtr scheduler = std::make_shared<MainExecutorScheduler>(false);
    return scheduler;
}

}  // namespace platform::rx
