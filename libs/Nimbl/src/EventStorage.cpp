/*
 * Keeps the pending events in memory and writes the whole list to the key-value storage. Additions
 * and removals run as blocks on eventStorageQueue and mark the list dirty; mutex_ guards the list
 * and the flag, since readers may be on other threads. In the foreground a repeating timer saves a
 * dirty list, in the background each change is written at once, and a session end queues a save.
 * start must come first, as it supplies the queue and loads the stored list.
 */
#include "Nimbl/EventStorage.hpp"

#include <algorithm>

#include "RepeatingTimer.hpp"
#include "platform/core/Fatal.hpp"

namespace nimbl {
namespace {

constexpr std::int64_t saveIntervalSeconds = 10;

}  // namespace

const storages::KVStorageKey<std::vector<StoredEvent>>& EventStorageImpl::storageKey() {
    static const storages::KVStorageKey<std::vector<StoredEvent>> key("nimbl_pending_events");
    return key;
}

EventStorageImpl::EventStorageImpl() : cancellable_(std::make_unique<detail::RepeatingTimer>()) {}

// The tokens are unset if start never ran, so each is tested before its handler is detached.
EventStorageImpl::~EventStorageImpl() {
    cancellable_->cancel();
    if (unwrappedDependencies_) {
        if (sessionStartToken_) unwrappedDependencies_->sessionListener.detachSessionStart(*sessionStartToken_);
        if (sessionEndToken_) unwrappedDependencies_->sessionListener.detachSessionEnd(*sessionEndToken_);
    }
}

const EventStorageDependencies& EventStorageImpl::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError("Call start before using the EventStorage");
    return *unwrappedDependencies_;
}

void EventStorageImpl::start(EventStorageDependencies dependencies) {
    unwrappedDependencies_ = std::move(dependencies);
    // Loading comes before the timer and the session handlers exist, because a save made earlier
    // would overwrite the stored events with an empty list. When nothing is loaded the list starts
    // empty.
    auto loaded = unwrappedDependencies_->kvStorage->get(storageKey(), platform::JSONDecoder{});
    {
        std::lock_guard lock(mutex_);
        pendingEvents_ = loaded ? std::move(*loaded) : std::vector<StoredEvent>{};
    }
    scheduleSaveTimer();
    // The handlers hold a weak pointer, so the listener does not keep this object alive. It needs
    // ownership by a shared_ptr: otherwise the pointer is empty and the callbacks, like the blocks
    // queued by add and removeEvents, do nothing.
    std::weak_ptr<EventStorageImpl> weak = weak_from_this();
    sessionStartToken_ = unwrappedDependencies_->sessionListener.onSessionStart([weak] {
        if (auto self = weak.lock()) self->onSessionStart();
    });
    sessionEndToken_ = unwrappedDependencies_->sessionListener.onSessionEnd([weak] {
        if (auto self = weak.lock()) self->onSessionEnd();
    });
}

std::vector<StoredEvent> EventStorageImpl::pendingEvents() const {
    std::lock_guard lock(mutex_);
    return pendingEvents_;
}

bool EventStorageImpl::isDirty() const {
    std::lock_guard lock(mutex_);
    return isDirty_;
}

// The event joins the list when the queued block runs, so pendingEvents may not show it as soon as
// this returns.
void EventStorageImpl::add(StoredEvent event) {
    const auto& queue = dependencies().eventStorageQueue;
    std::weak_ptr<EventStorageImpl> weak = weak_from_this();
    queue->add([weak, event = std::move(event)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        // Added in place: the list is copied only to be written at once.
        {
            std::lock_guard lock(self->mutex_);
            self->pendingEvents_.push_back(std::move(event));
            self->isDirty_ = true;
        }
        // Called after the lock is released, because save takes mutex_ itself. In the background
        // the process may be suspended before the next timer tick, so the event is written now.
        if (self->dependencies().backgroundChecker.isInBackground()) self->save();
    });
}

void EventStorageImpl::removeEvents(std::set<std::string> ids) {
    const auto& queue = dependencies().eventStorageQueue;
    std::weak_ptr<EventStorageImpl> weak = weak_from_this();
    queue->add([weak, ids = std::move(ids)] {
        auto self = weak.lock();
        if (!self) return;
        // Copying, filtering and putting back are separate locked steps, so this relies on the
        // queue running one block at a time; an add in between would be lost. With a, b and c
        // pending, the ids {b, x} leave a and c, and the unknown x is ignored.
        auto events = self->pendingEvents();
        std::erase_if(events, [&](const StoredEvent& event) { return ids.contains(event.id); });
        self->setPendingEvents(std::move(events));
    });
}

// In the foreground this only marks the list dirty and leaves the write to the timer or the
// session end.
void EventStorageImpl::setPendingEvents(std::vector<StoredEvent> events) {
    {
        std::lock_guard lock(mutex_);
        pendingEvents_ = events;
        isDirty_ = true;
    }
    if (dependencies().backgroundChecker.isInBackground()) {
        write(events);
        std::lock_guard lock(mutex_);
        isDirty_ = false;
    }
}

// Writes a copy, so mutex_ is not held while the list is encoded and readers are not blocked. The
// flag is cleared after the write, which again relies on no add running in between.
void EventStorageImpl::save() {
    const auto events = pendingEvents();
    write(events);
    std::lock_guard lock(mutex_);
    isDirty_ = false;
}

void EventStorageImpl::write(const std::vector<StoredEvent>& events) const {
    dependencies().kvStorage->setEncoded(events, storageKey(), platform::JSONEncoder{});
}

void EventStorageImpl::scheduleSaveTimer() {
    const auto& scheduler = dependencies().scheduler;
    std::weak_ptr<EventStorageImpl> weak = weak_from_this();
    const auto interval = platform::DispatchTimeInterval::seconds(saveIntervalSeconds);
    *cancellable_ = detail::RepeatingTimer(scheduler->schedule(interval, interval, [weak](const auto&) {
        if (auto self = weak.lock()) self->tick();
    }));
}

void EventStorageImpl::tick() {
    // An unchanged list costs no write. A changed one is saved through the queue, in line with the
    // additions and removals.
    if (!isDirty()) return;
    std::weak_ptr<EventStorageImpl> weak = weak_from_this();
    dependencies().eventStorageQueue->add([weak] {
        if (auto self = weak.lock()) self->save();
    });
}

void EventStorageImpl::onSessionStart() {
    // Keeps repeated session starts from replacing a timer that is already set.
    if (cancellable_->isSet()) return;
    scheduleSaveTimer();
}

// Saves without testing the dirty flag and leaves the timer set.
void EventStorageImpl::onSessionEnd() {
    std::weak_ptr<EventStorageImpl> weak = weak_from_this();
    dependencies().eventStorageQueue->add([weak] {
        if (auto self = weak.lock()) self->save();
    });
}

}  // namespace nimbl
