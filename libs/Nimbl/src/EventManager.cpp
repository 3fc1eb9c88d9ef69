/*
 * Turns tracking calls into StoredEvents and hands them to the event storage. Each track method
 * returns at once while isEnabled_ is false, then reads the current user, so the event keeps the
 * user block of the moment of the call. Id, time and data come from the payload, and the
 * application identifier comes from the dependencies given to start. No event gets a request time
 * here.
 */
#include "Nimbl/EventManager.hpp"

#include "Nimbl/TypedEvents.hpp"
#include "Nimbl/UserInfo.hpp"
#include "platform/core/Fatal.hpp"

namespace nimbl {

void EventManagerImpl::start(EventManagerDependencies dependencies) {
    // The dependencies go in before the flag is set: a track method that passes the flag test goes
    // on to dependencies(), which stops the process when they are absent.
    unwrappedDependencies_ = std::move(dependencies);
    isEnabled_ = true;
}

const EventManagerDependencies& EventManagerImpl::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError("Call start before using the event manager");
    return *unwrappedDependencies_;
}

User EventManagerImpl::currentUser() const {
    const auto& deps = dependencies();
    User user;
    // This read can also write: when no record is stored, userInfo migrates the legacy one and
    // stores the result.
    user.info = userInfo(*deps.secretsStorage).data;
    for (const auto& [name, id] : deps.idProvider->allIDs()) user.ids.insert_or_assign(name, id.id);
    return user;
}

void EventManagerImpl::store(StoredEvent event) const { dependencies().storage->add(std::move(event)); }

// Leaves the data as it is when there is no provider or the provider knows no store front.
// Otherwise both keys replace entries of the same name, including any that came from a session's
// own data.
void EventManagerImpl::addStorefront(JSONDictionary& data) const {
    const auto& provider = dependencies().storefrontProvider;
    if (!provider) return;
    if (auto storefront = provider()) {
        data.insert_or_assign("storefront_id", brasko::JSONValue::string(storefront->identifier));
        data.insert_or_assign("storefront_country_code", brasko::JSONValue::string(storefront->countryCode));
    }
}

void EventManagerImpl::trackInstall(const InstallPayload& payload) {
    if (!isEnabled_) return;
    User user = currentUser();
    JSONDictionary data = payload.data();
    addStorefront(data);
    store(StoredEvent{EventType::install(), payload.id.uuidString(), payload.timestamp, std::nullopt,
                      dependencies().zntID, std::move(user), std::move(data)});
}

void EventManagerImpl::trackSession(const SessionSubtype& subtype) {
    if (!isEnabled_) return;
    User user = currentUser();
    // The event time depends on the subtype: a start uses its start date, an end its end
    // timestamp. An end payload with sessionEndTimestamp 160 gives an event with timestamp 160,
    // whenever the session began.
    auto [id, time, data] = std::visit(
        [](const auto& payload) -> std::tuple<std::string, double, JSONDictionary> {
            if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, SessionStartPayload>) {
                return {payload.id.uuidString(), payload.sessionStartDate, payload.data()};
            } else {
                return {payload.id.uuidString(), payload.sessionEndTimestamp, payload.data()};
            }
        },
        subtype);
    addStorefront(data);
    store(StoredEvent{EventType::session(), std::move(id), time, std::nullopt, dependencies().zntID, std::move(user),
                      std::move(data)});
}

void EventManagerImpl::trackUserInfoUpdated(const UserInfoUpdatedPayload& payload) {
    if (!isEnabled_) return;
    // The user block is read from the store now and is independent of the old and new user info
    // inside the payload.
    store(UserInfoUpdated(payload, currentUser()).storedEvent(dependencies().zntID));
}

void EventManagerImpl::trackUserAction(const UserActionPayload& payload) {
    if (!isEnabled_) return;
    store(UserAction(payload, currentUser()).storedEvent(dependencies().zntID));
}

void EventManagerImpl::trackCustomEvent(const std::string& name, const CustomEventPayload& payload) {
    if (!isEnabled_) return;
    User user = currentUser();
    store(StoredEvent{EventType::custom(name), payload.id.uuidString(), payload.timestamp, std::nullopt,
                      dependencies().zntID, std::move(user), payload.data()});
}

void EventManagerImpl::trackDebugEvent(const DebugEventPayload& payload) {
    if (!isEnabled_) return;
    store(DebugEvent(payload, currentUser()).storedEvent(dependencies().zntID));
}

// There is no payload to supply an id or a time, so both come from the injected generator and
// clock; the data stays empty.
void EventManagerImpl::trackExperimentSegmentsReceived() {
    if (!isEnabled_) return;
    User user = currentUser();
    const auto& deps = dependencies();
    const std::string id = deps.uuidGenerator().uuidString();
    const double time = deps.now().timeIntervalSince1970();
    store(StoredEvent{EventType::experimentSegmentsReceived(), id, time, std::nullopt, deps.zntID, std::move(user), {}});
}

}  // namespace nimbl
