/*
 * Keeps the open session in key-value storage and reports session starts and ends as events.
 * start() first closes a session left over from an earlier run, then opens a new one if automatic
 * sessions are on and the app is in the foreground, then arms a one-second timer that saves the
 * session's age. At the next launch that saved age serves as the duration of a session that has no
 * end date. Session calls need start() to have run, since they reach their collaborators through
 * dependencies(), which raises a fatal error otherwise.
 */
#include "Nimbl/SessionManager.hpp"

#include "RepeatingTimer.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace nimbl {

// The keys must match those in decode(), because a later launch reads back what this one wrote. An
// unset end date leaves its key out, and start() takes that absence as the sign of a crash.
void Session::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
    c.encode("start_date", startDate);
    c.encode("session_data", sessionData);
    c.encode("is_crashed", isCrashed);
    c.encodeIfPresent("end_date", endDate);
    c.encode("duration", duration);
}

Session Session::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return Session{c.decode<platform::UUID>("id"),       c.decode<platform::Date>("start_date"),
                   c.decode<JSONDictionary>("session_data"), c.decode<bool>("is_crashed"),
                   c.decodeIfPresent<platform::Date>("end_date"), c.decode<double>("duration")};
}

// A value under this key means that a session is open: setCurrentSession() writes it and
// trackSessionEnd() removes it.
const storages::KVStorageKey<Session>& SessionManagerImpl::lastSessionKey() {
    static const storages::KVStorageKey<Session> key("Nimbl-Last-Session");
    return key;
}
// Written along with the last session but left in place when a session ends, so it can still be
// read afterwards.
const storages::KVStorageKey<Session>& SessionManagerImpl::lastForegroundSessionKey() {
    static const storages::KVStorageKey<Session> key("Nimbl-Last-Foreground-Session");
    return key;
}
// Age of the running session in seconds, set to 0 by trackSessionStart() and refreshed by the
// timer.
const storages::KVStorageKey<double>& SessionManagerImpl::counterKey() {
    static const storages::KVStorageKey<double> key("Nimbl-Last-Session-Counter");
    return key;
}

SessionManagerImpl::SessionManagerImpl() : cancellable_(std::make_unique<detail::RepeatingTimer>()) {}

SessionManagerImpl::~SessionManagerImpl() {
    cancellable_->cancel();
    // The dependencies are empty if start() never ran, and then there is no listener to detach
    // from.
    if (unwrappedDependencies_) {
        if (startListenerToken_) unwrappedDependencies_->sessionListener.detachSessionStart(*startListenerToken_);
        if (endListenerToken_) unwrappedDependencies_->sessionListener.detachSessionEnd(*endListenerToken_);
    }
}

const SessionManagerDependencies& SessionManagerImpl::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError("Call start before using the SessionManager");
    return *unwrappedDependencies_;
}

Session SessionManagerImpl::makeSession() const {
    const auto& deps = dependencies();
    return Session{deps.uuidProvider(), deps.timeProvider._time(), {}, false, std::nullopt, 0};
}

std::optional<Session> SessionManagerImpl::storedSession() const {
    return dependencies().kvStorage->get(lastSessionKey(), platform::JSONDecoder{});
}

// Returns the stored session if there is one, else a fresh one that is not written to storage
// here. The start event for a fresh one is skipped when automatic sessions are off or the app is
// in the background.
Session SessionManagerImpl::currentSession() {
    const auto& deps = dependencies();
    if (auto stored = storedSession()) return *stored;
    Session fresh = makeSession();
    if (deps.sessionListener.disableAutomaticSession) return fresh;
    if (deps.backgroundChecker.isInBackground()) return fresh;
    trackSessionStart(fresh);
    return fresh;
}

// Writes the same session under both keys, so the foreground copy has the latest session data when
// trackSessionEnd() later removes the other one.
void SessionManagerImpl::setCurrentSession(const Session& session) {
    const auto& deps = dependencies();
    deps.kvStorage->setEncoded(session, lastSessionKey(), platform::JSONEncoder{});
    deps.kvStorage->setEncoded(session, lastForegroundSessionKey(), platform::JSONEncoder{});
}

Session SessionManagerImpl::lastForegroundSession() {
    if (auto stored = dependencies().kvStorage->get(lastForegroundSessionKey(), platform::JSONDecoder{})) return *stored;
    return currentSession();
}

void SessionManagerImpl::trackSessionStart(const Session& session) {
    const auto& deps = dependencies();
    // With the counter at 0 from the outset, a crash before the first tick is reported with
    // duration 0 and not with the -1 that start() uses for a missing counter.
    deps.kvStorage->store(0.0, counterKey());
    deps.eventManager->trackSession(SessionStartPayload{session.id, session.startDate.timeIntervalSince1970()});
}

// Removing the last session is what closes it: storedSession() then finds nothing, and the next
// launch does not report the same session again.
void SessionManagerImpl::trackSessionEnd(const SessionEndPayload& payload) {
    const auto& deps = dependencies();
    deps.eventManager->trackSession(payload);
    deps.kvStorage->remove(lastSessionKey());
    deps.kvStorage->remove(counterKey());
}

// The callback holds a weak pointer, so the timer does not keep the manager alive and a tick after
// its destruction does nothing. The manager must be owned by a shared pointer, or the weak pointer
// is empty from the start.
void SessionManagerImpl::startCounter() {
    std::weak_ptr<SessionManagerImpl> weak = weak_from_this();
    const auto second = platform::DispatchTimeInterval::seconds(1);
    *cancellable_ = detail::RepeatingTimer(dependencies().scheduler->schedule(second, second, [weak](const auto&) {
        if (auto self = weak.lock()) self->updateSessionCounter();
    }));
}

// The age is measured anew from the start date and not added up tick by tick, so late ticks cause
// no drift: a session begun at 100 and seen at 130 stores 30.
void SessionManagerImpl::updateSessionCounter() {
    const Session session = currentSession();
    const double age = dependencies().timeProvider._time().timeIntervalSince(session.startDate);
    dependencies().kvStorage->store(age, counterKey());
}

void SessionManagerImpl::start(SessionManagerDependencies dependencies) {
    unwrappedDependencies_ = std::move(dependencies);
    const auto& deps = *unwrappedDependencies_;
    // Must come before the new session is written, since both use the same key and the stale one
    // would be lost. A stale session that ran from 100 to 160 is reported with 60 seconds. One
    // without an end date counts as crashed and gets the last saved counter, or -1 if none was
    // saved.
    if (auto stale = storedSession()) {
        // The duration of 0 is a placeholder that both branches below replace.
        SessionEndPayload payload{stale->id, false, 0, stale->sessionData, platform::UUID::random(),
                                  platform::Date::now().timeIntervalSince1970()};
        if (stale->endDate) {
            payload.duration = stale->endDate->timeIntervalSince(stale->startDate);
        } else {
            payload.crashed = true;
            payload.duration = deps.kvStorage->value(counterKey()).value_or(-1);
        }
        trackSessionEnd(payload);
    }
    if (!deps.sessionListener.disableAutomaticSession && !deps.backgroundChecker.isInBackground()) {
        // Stored first so that the currentSession() call on the next line finds it. Otherwise that
        // call would build yet another session and report that one as well.
        setCurrentSession(makeSession());
        trackSessionStart(currentSession());
    }
    startCounter();
    std::weak_ptr<SessionManagerImpl> weak = weak_from_this();
    // Attached after the launch session is set up, so these signals act on a state where any stale
    // session is already settled.
    startListenerToken_ = deps.sessionListener.onSessionStart([weak] {
        if (auto self = weak.lock()) self->trackStartSession();
    });
    endListenerToken_ = deps.sessionListener.onSessionEnd([weak] {
        if (auto self = weak.lock()) self->trackEndSession();
    });
}

void SessionManagerImpl::trackStartSession() {
    // A start signal can arrive while a session is open. That session is ended first, so it gets
    // its own end event before its record is overwritten.
    if (storedSession()) trackEndSession();
    setCurrentSession(makeSession());
    trackSessionStart(currentSession());
    startCounter();
}

void SessionManagerImpl::trackEndSession() {
    cancellable_->call();
    // Without this check, currentSession() would build a session just to end it when the signal
    // comes with none open.
    if (!storedSession()) return;
    const Session session = currentSession();
    const auto& deps = dependencies();
    // Here the duration runs from the start date to the present moment. The saved counter is not
    // used, as it lags behind by the time since the last tick.
    trackSessionEnd(SessionEndPayload{session.id, false, deps.timeProvider._time().timeIntervalSince(session.startDate),
                                      session.sessionData, platform::UUID::random(),
                                      platform::Date::now().timeIntervalSince1970()});
}

void SessionManagerImpl::setSessionData(const brasko::JSONValue& value, const std::string& key) {
    // The lock spans read, change and write because the session is stored as a whole. Two callers
    // without it could each write back a copy that lacks the other's key.
    std::lock_guard lock(dataMutex_);
    Session session = currentSession();
    session.sessionData.insert_or_assign(key, value);
    setCurrentSession(session);
}

void SessionManagerImpl::removeSessionData(const std::string& key) {
    std::lock_guard lock(dataMutex_);
    Session session = currentSession();
    session.sessionData.erase(key);
    setCurrentSession(session);
}

// Incoming values win over stored ones with the same key, and other keys stay: {a: 1, b: 2} merged
// with {b: 3} gives {a: 1, b: 3}.
void SessionManagerImpl::mergeSessionData(const JSONDictionary& data) {
    std::lock_guard lock(dataMutex_);
    JSONDictionary merged = currentSession().sessionData;
    for (const auto& [key, value] : data) merged.insert_or_assign(key, value);
    Session session = currentSession();
    session.sessionData = std::move(merged);
    setCurrentSession(session);
}

}  // namespace nimbl
