#pragma once
// Turns each analytics event into one StoredEvent and hands it to the
// pending-event storage: it adds the user block (the persisted user info and
// every identifier, read anew for each event), the application's identifier,
// and for install and session events the store front when one is known. It
// filters nothing: callers decide what reaches it. Before start every track
// operation returns at once.
//
// Threading: track operations run on the caller's thread; the only lock is
// the keychain store's monitor taken by the user-info read. Events reach the
// pending list in the order they were handed over (the storage's serial queue).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Nimbl/EventPayloads.hpp"
#include "Nimbl/EventStorage.hpp"
#include "Nimbl/Storefront.hpp"
#include "Porterly/PorterlyManager.hpp"
#include "Storages/SecretsStorage.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/UUID.hpp"

namespace nimbl {

struct EventManagerDependencies {
    std::shared_ptr<EventStorage> storage;
    std::shared_ptr<porterly::PorterlyManager> idProvider;
    std::shared_ptr<storages::SecretsStorage> secretsStorage;
    std::string zntID;
    std::function<platform::Date()> now;
    std::function<platform::UUID()> uuidGenerator;
    std::function<std::optional<Storefront>()> storefrontProvider;
};

class EventManager {
public:
    virtual ~EventManager() = default;
    virtual void start(EventManagerDependencies dependencies) = 0;
    virtual void trackInstall(const InstallPayload& payload) = 0;
    virtual void trackSession(const SessionSubtype& subtype) = 0;
    virtual void trackUserInfoUpdated(const UserInfoUpdatedPayload& payload) = 0;
    virtual void trackUserAction(const UserActionPayload& payload) = 0;
    virtual void trackCustomEvent(const std::string& name, const CustomEventPayload& payload) = 0;
    virtual void trackDebugEvent(const DebugEventPayload& payload) = 0;
    virtual void trackExperimentSegmentsReceived() = 0;
};

class EventManagerImpl final : public EventManager {
public:
    void start(EventManagerDependencies dependencies) override;
    void trackInstall(const InstallPayload& payload) override;
    void trackSession(const SessionSubtype& subtype) override;
    void trackUserInfoUpdated(const UserInfoUpdatedPayload& payload) override;
    void trackUserAction(const UserActionPayload& payload) override;
    void trackCustomEvent(const std::string& name, const CustomEventPayload& payload) override;
    void trackDebugEvent(const DebugEventPayload& payload) override;
    void trackExperimentSegmentsReceived() override;

    bool isEnabled() const noexcept { return isEnabled_; }
    /// Stops the process before start.
    const EventManagerDependencies& dependencies() const;
    /// The user block of an event made now.
    User currentUser() const;

private:
    void store(StoredEvent event) const;
    /// Sets the store-front entries over the data when a store front is known.
    void addStorefront(JSONDictionary& data) const;

    std::optional<EventManagerDependencies> unwrappedDependencies_;
    bool isEnabled_ = false;
};

}  // namespace nimbl
