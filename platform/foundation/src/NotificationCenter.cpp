/*
 * Delivers notifications to registered blocks, synchronously on the posting thread. Registrations
 * live in a list guarded by mutex_, and post works on a snapshot of it, so blocks run without the
 * lock and may post, add or remove observers themselves. An observer is tied either to an owner,
 * whose death ends it, or to a token that must be removed explicitly. The default centre is
 * created on demand and dropped by a reset hook.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>
#include <atomic>

#include "platform/core/ResetHooks.hpp"

namespace platform {

// One observer entry, shared between the list, snapshots being delivered and, for token observers,
// the caller.
class NotificationCenter::Registration {
public:
    std::optional<Notification::Name> name;
    const void* object = nullptr;
    Block block;
    const void* observer = nullptr;          // identity used by removeObserver
    std::weak_ptr<const void> owner;         // set for owner registrations
    bool hasOwner = false;
    // Atomic because removal clears it under the mutex while post reads it without.
    std::atomic<bool> active{true};

    bool alive() const { return active.load() && (!hasOwner || !owner.expired()); }
    // A missing name or a null object acts as a wildcard.
    bool matches(const Notification& n) const {
        return (!name || *name == n.name) && (object == nullptr || object == n.object);
    }
};

namespace {
// Never destroyed: an object destroyed at exit after them (a shared instance
// that stops observing in its destructor) still reaches the default centre.
std::mutex& defaultMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<NotificationCenter>& defaultSlot() {
    static auto* slot = new std::shared_ptr<NotificationCenter>;
    return *slot;
}
}  // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    // The static initialiser registers the hook exactly once, even with several threads calling.
    // After a reset the next call makes a new centre, while code still holding the old pointer
    // keeps using the old one.
    static const bool registered = [] {
        registerResetHook("platform.foundation.notificationCenter", [] {
            std::lock_guard lock(defaultMutex());
            defaultSlot().reset();
        });
        return true;
    }();
    (void)registered;
    std::lock_guard lock(defaultMutex());
    if (!defaultSlot()) defaultSlot() = std::make_shared<NotificationCenter>();
    return defaultSlot();
}

void NotificationCenter::addObserver(const std::shared_ptr<const void>& owner,
                                     std::optional<Notification::Name> name, const void* object,
                                     Block block) {
    auto r = std::make_shared<Registration>();
    r->name = std::move(name);
    r->object = object;
    r->block = std::move(block);
    r->observer = owner.get();
    // Held weakly, so observing does not keep the owner alive. A null owner counts as expired from
    // the start and receives nothing.
    r->owner = owner;
    r->hasOwner = true;
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(r));
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::optional<Notification::Name> name,
                                                                  const void* object, Block block) {
    auto r = std::make_shared<Registration>();
    r->name = std::move(name);
    r->object = object;
    r->block = std::move(block);
    // The registration's own address is its identity, which lets removal by token share the path
    // for owners. Dropping the token does not end the observation, since the list holds its own
    // reference.
    r->observer = r.get();
    std::lock_guard lock(mutex_);
    registrations_.push_back(r);
    return r;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
    if (token) removeObserver(static_cast<const void*>(token.get()));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
        if (r->observer != observer) return false;
        // Erasing alone would not reach snapshots already taken; clearing the flag makes a post in
        // progress skip this entry.
        r->active = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, std::optional<Notification::Name> name,
                                        const void* object) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
        if (r->observer != observer) return false;
        // An absent name or null object in the request removes regardless of that field. A given
        // name must equal the registered one, so an observer registered for all names stays when a
        // single name is removed.
        if (name && r->name != name) return false;
        if (object != nullptr && r->object != object) return false;
        r->active = false;
        return true;
    });
}

std::vector<std::shared_ptr<NotificationCenter::Registration>> NotificationCenter::snapshot() {
    std::lock_guard lock(mutex_);
    // Entries whose owner has died are cleared out here, on each post, as nothing reports the
    // death itself.
    std::erase_if(registrations_, [](const std::shared_ptr<Registration>& r) { return !r->alive(); });
    return registrations_;
}

void NotificationCenter::post(Notification notification) {
    for (const auto& r : snapshot()) {
        if (!r->matches(notification)) continue;
        // Hold the owner for the call, so it cannot go away mid-delivery.
        std::shared_ptr<const void> owner = r->hasOwner ? r->owner.lock() : nullptr;
        // Checked again right before the call, because an earlier block in this same post may have
        // removed this observer or released its owner. Observers added during the post are not in
        // the snapshot and wait for the next one.
        if (!r->active.load() || (r->hasOwner && !owner)) continue;
        r->block(notification);
    }
}

void NotificationCenter::post(Notification::Name name, const void* object, Notification::UserInfo userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    // Dead entries may still be in the list until the next post, so they are filtered out of the
    // count.
    return static_cast<std::size_t>(std::count_if(registrations_.begin(), registrations_.end(),
                                                  [](const auto& r) { return r->alive(); }));
}

}  // namespace platform
