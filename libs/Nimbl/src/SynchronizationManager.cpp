/*
 * Sends stored events to the server in batches. The timer, session signals and changes of the
 * suspended flag queue a pass, which takes up to one batch, sends it and removes the events once
 * they are delivered. Each pass runs as a queue operation that holds a background task and blocks
 * until its finish callback has run. start() must come first, on an object that a shared pointer
 * already owns, since the callbacks reach it through weak pointers.
 */
#include "Nimbl/SynchronizationManager.hpp"

#include <set>

#include "RepeatingTimer.hpp"
#include "platform/concurrency/DispatchSemaphore.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"

namespace nimbl {
namespace {

constexpr std::int64_t passIntervalSeconds = 2;

}  // namespace

SynchronizationManagerImpl::SynchronizationManagerImpl() : cancellable_(std::make_unique<detail::RepeatingTimer>()) {}

SynchronizationManagerImpl::~SynchronizationManagerImpl() {
    // Tokens can be detached only through the listener, which is absent if start() never ran.
    if (unwrappedDependencies_) {
        if (sessionStartToken_) unwrappedDependencies_->sessionListener.detachSessionStart(*sessionStartToken_);
        if (sessionEndToken_) unwrappedDependencies_->sessionListener.detachSessionEnd(*sessionEndToken_);
    }
    cancellable_->cancel();
}

const SynchronizationManagerDependencies& SynchronizationManagerImpl::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError("Call start before trying to use the synch manager");
    return *unwrappedDependencies_;
}

void SynchronizationManagerImpl::start(SynchronizationManagerDependencies dependencies) {
    unwrappedDependencies_ = std::move(dependencies);
    std::weak_ptr<SynchronizationManagerImpl> weak = weak_from_this();
    sessionStartToken_ = unwrappedDependencies_->sessionListener.onSessionStart([weak] {
        if (auto self = weak.lock()) self->resume();
    });
    sessionEndToken_ = unwrappedDependencies_->sessionListener.onSessionEnd([weak] {
        if (auto self = weak.lock()) self->handleSessionEnd();
    });
    resume();
}

void SynchronizationManagerImpl::setSuspended(bool suspended) {
    // exchange() returns the old value, so a pass is queued just when the flag really changes.
    // Setting false on a manager that is not suspended does nothing.
    if (isSuspended_.exchange(suspended) != suspended) synchronize();
}

void SynchronizationManagerImpl::scheduleTimer() {
    std::weak_ptr<SynchronizationManagerImpl> weak = weak_from_this();
    const auto interval = platform::DispatchTimeInterval::seconds(passIntervalSeconds);
    *cancellable_ = detail::RepeatingTimer(dependencies().scheduler->schedule(interval, interval, [weak](const auto&) {
        if (auto self = weak.lock()) self->synchronize();
    }));
}

void SynchronizationManagerImpl::resume() {
    cancellable_->call();
    // Going to true and then to false makes sure that the flag changes at least once, whatever it
    // was before. A pass is therefore queued at once and does not wait for the first timer tick.
    setSuspended(true);
    setSuspended(false);
    scheduleTimer();
}

void SynchronizationManagerImpl::handleSessionEnd() {
    if (!unwrappedDependencies_ || unwrappedDependencies_->syncOnSessionEnd) {
        synchronize();
        return;
    }
    cancellable_->call();
    // The change of the flag itself queues a pass, but that pass finishes without sending as long
    // as the flag is still set.
    setSuspended(true);
}

void SynchronizationManagerImpl::synchronize() {
    const auto& deps = dependencies();
    // The identifier is known only once beginBackgroundTask() has returned, after the expiry
    // handler was created. The shared cell lets the handler and the queued pass both read it
    // later.
    auto box = std::make_shared<std::atomic<BackgroundTaskIdentifier>>(invalidBackgroundTask);
    const auto scheduler = deps.backgroundTaskScheduler;
    box->store(scheduler.beginBackgroundTask([box, scheduler] {
        scheduler.endBackgroundTask(box->load());
        box->store(invalidBackgroundTask);
    }));
    std::weak_ptr<SynchronizationManagerImpl> weak = weak_from_this();
    deps.syncQueue->add([weak, box, scheduler] {
        // The upload answers through a callback, so the operation waits on this semaphore to stay
        // open until then. A path through pass() that did not call finish would block the
        // operation for good.
        auto semaphore = std::make_shared<platform::DispatchSemaphore>(0);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        auto finish = [box, scheduler, semaphore, finished] {
            // Lets the body run once; a repeated call neither ends the background task again nor
            // signals a second time.
            if (finished->exchange(true)) return;
            scheduler.endBackgroundTask(box->load());
            box->store(invalidBackgroundTask);
            semaphore->signal();
        };
        auto self = weak.lock();
        if (!self) {
            scheduler.endBackgroundTask(box->load());
            box->store(invalidBackgroundTask);
            return;
        }
        self->pass(finish);
        // Released before the wait, so that a slow upload does not keep the manager alive.
        self.reset();
        semaphore->wait();
    });
}

void SynchronizationManagerImpl::pass(const std::function<void()>& finish) {
    const auto& deps = dependencies();
    if (isSuspended_.load()) {
        finish();
        return;
    }
    auto pending = deps.storage->pendingEvents();
    // Takes the front of the list; what is cut off stays in storage for a later pass.
    if (pending.size() > maxBatchSize) pending.resize(maxBatchSize);
    if (pending.empty()) {
        setSuspended(false);
        finish();
        return;
    }
    std::weak_ptr<SynchronizationManagerImpl> weak = weak_from_this();
    // Removal goes by the ids of the events handed to the callback, so events stored during the
    // upload are kept. After a failure nothing is removed, and a later pass can read the same
    // events again.
    deps.apiManager->send(std::move(pending), [weak, finish](std::vector<StoredEvent> events, bool delivered,
                                                             std::optional<UploadError> error) {
        auto self = weak.lock();
        if (delivered && self) {
            std::set<std::string> ids;
            for (const auto& event : events) ids.insert(event.id);
            self->dependencies().storage->removeEvents(std::move(ids));
            self->setSuspended(false);
        } else if (!delivered) {
            platform::console::print("\"[NIMBL] ❌ ERROR: " +
                                     (error ? description(*error) : std::string("request failed with no error")) +
                                     "\"");
        }
        // Runs even if the manager is gone by now, because the queue operation is still waiting
        // for it.
        finish();
    });
}

}  // namespace nimbl
