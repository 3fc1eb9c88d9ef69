#pragma once
// Moves pending events to the upload service: a pass takes at most 500
// pending events, oldest first, and hands them to the upload API inside a
// platform background task; delivered events are removed from the storage,
// after a failure they stay for a later pass (and one diagnostic line is
// printed). Passes run at start, at every session start, every 2 seconds
// from then on, and at a session end when asked to; otherwise a session end
// stops the timer and suspends the manager until the next session start.
// Every change of the suspended flag starts one pass.
//
// Threading: passes run one at a time on the serial sync queue, each holding
// it until its upload has answered; timer ticks only queue passes. The
// suspended flag is atomic. Create it with std::make_shared.
#include <atomic>
#include <memory>
#include <optional>

#include "Nimbl/BackgroundTaskScheduler.hpp"
#include "Nimbl/EventStorage.hpp"
#include "Nimbl/NimblAPIManager.hpp"
#include "Nimbl/SessionListener.hpp"
#include "ZNTChronel/Queue.hpp"
#include "ZNTChronel/Scheduler.hpp"

namespace nimbl {

namespace detail {
class RepeatingTimer;
}

struct SynchronizationManagerDependencies {
    std::shared_ptr<EventStorage> storage;
    SessionListener sessionListener;
    BackgroundTaskScheduler backgroundTaskScheduler;
    std::shared_ptr<NimblAPIManager> apiManager;
    std::shared_ptr<zntchronel::Scheduler> scheduler;
    std::shared_ptr<zntchronel::Queue> syncQueue;
    bool syncOnSessionEnd = true;
};

class SynchronizationManager {
public:
    virtual ~SynchronizationManager() = default;
    virtual void start(SynchronizationManagerDependencies dependencies) = 0;
};

class SynchronizationManagerImpl final : public SynchronizationManager,
                                         public std::enable_shared_from_this<SynchronizationManagerImpl> {
public:
    static constexpr std::size_t maxBatchSize = 500;

    SynchronizationManagerImpl();
    ~SynchronizationManagerImpl() override;

    void start(SynchronizationManagerDependencies dependencies) override;
    void resume();
    void handleSessionEnd();
    /// Queues one pass.
    void synchronize();
    bool isSuspended() const noexcept { return isSuspended_.load(); }

private:
    const SynchronizationManagerDependencies& dependencies() const;
    void setSuspended(bool suspended);
    void scheduleTimer();
    /// Runs on the sync queue; calls `finish` exactly once.
    void pass(const std::function<void()>& finish);

    std::optional<SynchronizationManagerDependencies> unwrappedDependencies_;
    std::unique_ptr<detail::RepeatingTimer> cancellable_;
    std::optional<SessionListener::CancelToken> sessionStartToken_;
    std::optional<SessionListener::CancelToken> sessionEndToken_;
    std::atomic<bool> isSuspended_{true};
};

}  // namespace nimbl
