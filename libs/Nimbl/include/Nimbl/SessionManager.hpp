#pragma once
// The analytics session: one stretch of foreground use. The running session
// is kept in user defaults ("Nimbl-Last-Session", and the last one set under
// "Nimbl-Last-Foreground-Session"); its age is stored every second
// ("Nimbl-Last-Session-Counter"). A session a process left open is ended at
// the next start as crashed, with the stored age as its duration (-1
// without one), or normally when it carries an end date. Start and end
// events go through the event manager; the listener's start signal ends a
// stored session and opens a new one, its end signal ends the running one.
//
// Reading `currentSession` with nothing stored makes a fresh, unsaved
// session, and in the foreground (automatic sessions) reports its start.
//
// Threading: start and the listener handlers run on main, counter ticks on
// the scheduler's queue, the data operations on callers' threads; session
// data changes are serialised by the manager's lock. Create it with
// std::make_shared.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Nimbl/BackgroundChecker.hpp"
#include "Nimbl/EventManager.hpp"
#include "Nimbl/SessionListener.hpp"
#include "Storages/KVStorage.hpp"
#include "ZNTChronel/Scheduler.hpp"
#include "ZNTChronel/TimeProvider.hpp"
#include "platform/foundation/Coding.hpp"

namespace nimbl {

namespace detail {
class RepeatingTimer;
}

struct Session {
    platform::UUID id;
    platform::Date startDate;
    JSONDictionary sessionData;
    bool isCrashed = false;
    std::optional<platform::Date> endDate;
    double duration = 0;

    friend bool operator==(const Session&, const Session&) = default;
    void encode(platform::Encoder& encoder) const;
    static Session decode(platform::Decoder& decoder);
};

struct SessionManagerDependencies {
    BackgroundChecker backgroundChecker;
    std::shared_ptr<EventManager> eventManager;
    bool isProduction = false;
    std::shared_ptr<storages::KVStorage> kvStorage;
    std::shared_ptr<zntchronel::Scheduler> scheduler;
    zntchronel::TimeProvider timeProvider;
    std::function<platform::UUID()> uuidProvider;
    SessionListener sessionListener;
};

class SessionManager {
public:
    virtual ~SessionManager() = default;
    virtual Session currentSession() = 0;
    virtual Session lastForegroundSession() = 0;
    virtual void start(SessionManagerDependencies dependencies) = 0;
    virtual void setSessionData(const brasko::JSONValue& value, const std::string& key) = 0;
    virtual void removeSessionData(const std::string& key) = 0;
    virtual void mergeSessionData(const JSONDictionary& data) = 0;
};

class SessionManagerImpl final : public SessionManager, public std::enable_shared_from_this<SessionManagerImpl> {
public:
    static const storages::KVStorageKey<Session>& lastSessionKey();
    static const storages::KVStorageKey<Session>& lastForegroundSessionKey();
    static const storages::KVStorageKey<double>& counterKey();

    SessionManagerImpl();
    ~SessionManagerImpl() override;

    Session currentSession() override;
    void setCurrentSession(const Session& session);
    Session lastForegroundSession() override;
    void start(SessionManagerDependencies dependencies) override;
    void setSessionData(const brasko::JSONValue& value, const std::string& key) override;
    void removeSessionData(const std::string& key) override;
    void mergeSessionData(const JSONDictionary& data) override;

    void trackStartSession();
    void trackEndSession();

private:
    const SessionManagerDependencies& dependencies() const;
    Session makeSession() const;
    std::optional<Session> storedSession() const;
    void trackSessionStart(const Session& session);
    void trackSessionEnd(const SessionEndPayload& payload);
    void startCounter();
    void updateSessionCounter();

    std::unique_ptr<detail::RepeatingTimer> cancellable_;
    std::optional<SessionManagerDependencies> unwrappedDependencies_;
    std::optional<SessionListener::CancelToken> startListenerToken_;
    std::optional<SessionListener::CancelToken> endListenerToken_;
    std::recursive_mutex dataMutex_;
};

}  // namespace nimbl
