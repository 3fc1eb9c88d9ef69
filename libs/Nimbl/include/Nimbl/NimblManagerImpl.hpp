#pragma once
// The live analytics facade: one per process, started once with the host's
// dependencies. Start draws the process identifier, enables the facade and
// starts, in this order, the upload API, the pending-event storage, the
// event manager, the standard user properties, the install manager, the
// session manager, the synchronisation manager and the tracking consent.
// From then on it passes user actions (when consent allows), custom events
// (in the foreground only), debug events, session data, user-info updates
// (with their change events) and experiment segments on.
//
// Threading: no lock or queue of its own; operations run on the callers'
// threads and return once their payload is handed over. Start runs before
// anything is reported.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Brasko/LateInit.hpp"
#include "Nimbl/EventManager.hpp"
#include "Nimbl/EventStorage.hpp"
#include "Nimbl/InstallManager.hpp"
#include "Nimbl/NimblAPIManager.hpp"
#include "Nimbl/NimblDependencies.hpp"
#include "Nimbl/NimblManager.hpp"
#include "Nimbl/SessionManager.hpp"
#include "Nimbl/SynchronizationManager.hpp"
#include "Nimbl/TrackingConsentManager.hpp"

namespace nimbl {

class NimblManagerImpl final : public NimblManager {
public:
    NimblManagerImpl();

    NimblDictionary sessionDataNimblValue() override;
    NimblDictionary userInfoNimblValue() override;
    std::optional<double> firstInstallTimestamp() override;
    std::string keychainId() override;
    std::string userDefaultsId() override;
    platform::UUID currentSessionId() override;
    platform::UUID currentProcessId() override;
    bool installedBeforeNimbl() const override;

    void start(std::shared_ptr<NimblDependencies> dependencies) override;
    void addSessionData(const std::string& key, const NimblValue& value) override;
    void updateSessionData(const NimblDictionary& data) override;
    void addUserInfo(const std::string& key, const NimblValue& value) override;
    void updateUserInfo(const NimblDictionary& data) override;
    void trackUserAction(const std::string& name, const NimblDictionary& info) override;
    void trackCustomEvent(const std::string& name, const NimblDictionary& data) override;
    void trackLog(const std::string& name, Severity severity, const NimblDictionary& data) override;
    void trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                         const std::optional<std::string>& domain, const std::optional<std::string>& code,
                         const NimblDictionary& info, const std::string& file, const std::string& function,
                         std::uint64_t line) override;
    void trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                         const std::optional<std::string>& domain, const std::optional<std::string>& code,
                         const std::optional<std::string>& type, const std::optional<std::string>& description,
                         const NimblDictionary& info, const std::string& file, const std::string& function,
                         std::uint64_t line) override;
    void trackExperimentSegmentsReceived(const std::map<std::string, std::int64_t>& segments) override;
    void setAnalyticsTrackingConsent(bool granted) override;
    void setProfilingTrackingConsent(bool granted) override;
    void addTechnicalEvents(const std::set<std::string>& names) override;
    void addProfilingOnlyEvents(const std::set<std::string>& names) override;

    /// Stops the process before start ("Call start before using Nimbl").
    const NimblDependencies& dependencies() const;
    void setCurrentProcessId(platform::UUID id) { currentProcessId_ = id; }

    /// The key paths an update changed and those it was given but that are
    /// found neither before nor after it.
    struct Changes {
        std::vector<std::string> updatedKeys;
        std::vector<std::string> lostKeys;
    };
    static Changes userInfoChanges(const JSONDictionary& oldUserInfo, const JSONDictionary& newUserInfo,
                                   const JSONDictionary& newData);
    /// The first non-empty piece of the identifier split at "_".
    static std::optional<std::string> languageCode(const std::string& localeIdentifier);

    // The sub-managers (tests and the developer menu look at them).
    const std::shared_ptr<NimblAPIManagerImpl> apiManager;
    const std::shared_ptr<EventStorageImpl> eventStorage;
    const std::shared_ptr<EventManagerImpl> eventManager;
    const std::shared_ptr<InstallManagerImpl> installManager;
    const std::shared_ptr<SessionManagerImpl> sessionManager;
    const std::shared_ptr<SynchronizationManagerImpl> synchronizationManager;

private:
    void updateStandardUserInfo();
    void applyUserInfoUpdate(const JSONDictionary& newData);
    void trackUserInfoUpdated(const JSONDictionary& oldUserInfo, const JSONDictionary& newUserInfo,
                              const JSONDictionary& newData);

    std::atomic<bool> enabled_{false};
    TrackingConsentManager trackingConsent_;
    std::shared_ptr<NimblDependencies> unwrappedDependencies_;
    brasko::LateInit<platform::UUID> currentProcessId_;
};

}  // namespace nimbl
