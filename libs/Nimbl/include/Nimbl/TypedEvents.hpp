#pragma once
// The three events built from a typed payload: a user action, a change of
// the user properties and the library's own debug event (not the monitoring
// library's). Each takes its id and time from the payload, starts without a
// request time, and becomes a StoredEvent whose data is the payload's.
#include <optional>
#include <string>

#include "Nimbl/EventPayloads.hpp"
#include "Nimbl/StoredEvent.hpp"

namespace nimbl {

template <class PayloadType>
struct TypedEvent {
    using Payload = PayloadType;

    std::string id;
    double timestamp = 0;
    std::optional<double> requestTimestamp;
    User user;
    Payload payload;

    TypedEvent(Payload payload, User user)
        : id(payload.id.uuidString()), timestamp(payload.timestamp), user(std::move(user)), payload(std::move(payload)) {}

    static EventType type();
    JSONDictionary data() const { return payload.data(); }

    StoredEvent storedEvent(std::string app) const {
        return StoredEvent{type(), id, timestamp, requestTimestamp, std::move(app), user, data()};
    }
};

using UserAction = TypedEvent<UserActionPayload>;
using UserInfoUpdated = TypedEvent<UserInfoUpdatedPayload>;
using DebugEvent = TypedEvent<DebugEventPayload>;

template <>
inline EventType UserAction::type() { return EventType::userAction(); }
template <>
inline EventType UserInfoUpdated::type() { return EventType::userInfoUpdated(); }
template <>
inline EventType DebugEvent::type() { return EventType::debugEvent(); }

}  // namespace nimbl
