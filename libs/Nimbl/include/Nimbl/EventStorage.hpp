#pragma once
// The pending events: every recorded event not yet accepted by the upload
// service, oldest first. The list lives in memory and is written to user
// defaults ("nimbl_pending_events", one JSON array) at once while the
// application is in the background, otherwise on the 10-second tick when it
// has changed, and at every session end. A start reads the list back; a
// missing or undecodable stored value gives an empty list.
//
// Threading: add and removeEvents only queue their change on the storage
// queue (serial) and return; the list is read as a snapshot, never half of a
// change. Timer ticks only look at the dirty flag before queuing a save.
// Create it with std::make_shared (timers and listener handlers hold it weakly).
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Nimbl/BackgroundChecker.hpp"
#include "Nimbl/SessionListener.hpp"
#include "Nimbl/StoredEvent.hpp"
#include "Storages/KVStorage.hpp"
#include "ZNTChronel/Queue.hpp"
#include "ZNTChronel/Scheduler.hpp"

namespace nimbl {

namespace detail {
class RepeatingTimer;
}

struct EventStorageDependencies {
    BackgroundChecker backgroundChecker;
    std::shared_ptr<zntchronel::Scheduler> scheduler;
    std::shared_ptr<zntchronel::Queue> eventStorageQueue;
    std::shared_ptr<storages::KVStorage> kvStorage;
    SessionListener sessionListener;
};

class EventStorage {
public:
    virtual ~EventStorage() = default;
    virtual void start(EventStorageDependencies dependencies) = 0;
    virtual std::vector<StoredEvent> pendingEvents() const = 0;
    virtual void add(StoredEvent event) = 0;
    virtual void removeEvents(std::set<std::string> ids) = 0;
};

class EventStorageImpl final : public EventStorage, public std::enable_shared_from_this<EventStorageImpl> {
public:
    /// "nimbl_pending_events"
    static const storages::KVStorageKey<std::vector<StoredEvent>>& storageKey();

    EventStorageImpl();
    ~EventStorageImpl() override;

    void start(EventStorageDependencies dependencies) override;
    std::vector<StoredEvent> pendingEvents() const override;
    void add(StoredEvent event) override;
    void removeEvents(std::set<std::string> ids) override;

    void onSessionStart();
    void onSessionEnd();
    bool isDirty() const;

private:
    const EventStorageDependencies& dependencies() const;
    void setPendingEvents(std::vector<StoredEvent> events);
    void save();
    void write(const std::vector<StoredEvent>& events) const;
    void scheduleSaveTimer();
    void tick();

    mutable std::mutex mutex_;
    std::optional<EventStorageDependencies> unwrappedDependencies_;
    std::vector<StoredEvent> pendingEvents_;
    bool isDirty_ = false;
    std::optional<SessionListener::CancelToken> sessionStartToken_;
    std::optional<SessionListener::CancelToken> sessionEndToken_;
    std::unique_ptr<detail::RepeatingTimer> cancellable_;
};

}  // namespace nimbl
