#pragma once
// The analytics facade as its users see it. The live facade
// (NimblManagerImpl) records once started; NimblNoop records nothing;
// NimblUnimplemented reports every use a test has not given an answer.
// None of the operations fails towards the caller.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>

#include "Nimbl/NimblValue.hpp"
#include "Nimbl/Severity.hpp"
#include "platform/foundation/UUID.hpp"

namespace nimbl {

class NimblDependencies;

class NimblManager {
public:
    virtual ~NimblManager() = default;

    virtual NimblDictionary sessionDataNimblValue() = 0;
    virtual NimblDictionary userInfoNimblValue() = 0;
    /// Seconds since 1970.
    virtual std::optional<double> firstInstallTimestamp() = 0;
    virtual std::string keychainId() = 0;
    virtual std::string userDefaultsId() = 0;
    virtual platform::UUID currentSessionId() = 0;
    virtual platform::UUID currentProcessId() = 0;
    /// Whether the application was installed before the analytics library
    /// was introduced (from the facade's start dependencies).
    virtual bool installedBeforeNimbl() const = 0;

    virtual void start(std::shared_ptr<NimblDependencies> dependencies) = 0;
    virtual void addSessionData(const std::string& key, const NimblValue& value) = 0;
    virtual void updateSessionData(const NimblDictionary& data) = 0;
    virtual void addUserInfo(const std::string& key, const NimblValue& value) = 0;
    virtual void updateUserInfo(const NimblDictionary& data) = 0;
    virtual void trackUserAction(const std::string& name, const NimblDictionary& info) = 0;
    virtual void trackCustomEvent(const std::string& name, const NimblDictionary& data) = 0;
    virtual void trackLog(const std::string& name, Severity severity, const NimblDictionary& data) = 0;
    /// A debug event without type and description.
    virtual void trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                                 const std::optional<std::string>& domain, const std::optional<std::string>& code,
                                 const NimblDictionary& info, const std::string& file, const std::string& function,
                                 std::uint64_t line) = 0;
    virtual void trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                                 const std::optional<std::string>& domain, const std::optional<std::string>& code,
                                 const std::optional<std::string>& type, const std::optional<std::string>& description,
                                 const NimblDictionary& info, const std::string& file, const std::string& function,
                                 std::uint64_t line) = 0;
    virtual void trackExperimentSegmentsReceived(const std::map<std::string, std::int64_t>& segments) = 0;
    virtual void setAnalyticsTrackingConsent(bool granted) = 0;
    virtual void setProfilingTrackingConsent(bool granted) = 0;
    virtual void addTechnicalEvents(const std::set<std::string>& names) = 0;
    virtual void addProfilingOnlyEvents(const std::set<std::string>& names) = 0;

    /// Records the user property "experiment": experiment name -> segment.
    virtual void updateExperimentUserProperty(const std::map<std::string, std::int64_t>& experiments) {
        addUserInfo("experiment", NimblValue(experiments));
    }
    /// Records the user property "is_baseline".
    virtual void updateBaselineUserProperty(bool isBaseline) { addUserInfo("is_baseline", NimblValue(isBaseline)); }
};

}  // namespace nimbl
