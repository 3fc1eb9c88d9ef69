/*
 * Two classes stand in for NimblManager, each with public fields a test can set directly. The
 * first answers its getters from plain fields and gives its operations empty bodies, which makes
 * it usable as a base class for doubles that override a few of them. The second keeps a variant
 * for each getter and a closure for each operation; a getter passes through one helper that picks
 * the stored value or a fallback, and an operation runs whatever closure its field holds at that
 * moment. Neither needs start to be called first. The key at the end hands out one of each through
 * the dependency container.
 */
#pragma once
// Stand-ins for the analytics facade. NimblNoop records nothing and answers
// its fields (empty values, the placeholder identifier). NimblUnimplemented
// reports "NimblUnimplemented.<member> is not implemented" through the test
// failure reporter for every member a test has not given a value or a
// closure, and carries on with an empty answer. NimblKey, the facade's key
// in the dependency container, gives the preview value (a NimblNoop) and the
// test value (a NimblUnimplemented); it defines no live value: the host
// starts a NimblManagerImpl and sets it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Nimbl/NimblManager.hpp"

namespace dependencies {
// A forward declaration is enough because the container appears below only by reference. Code that
// calls DependencyValues::current() needs the full definition.
class DependencyValues;
}  // namespace dependencies

namespace nimbl {

/// 123E4567-E89B-12D3-A456-426614174000
const platform::UUID& placeholderIdentifier();

/// Where NimblUnimplemented reports; by default an error line on the console.
void setTestFailureReporter(std::function<void(const std::string& message)> reporter);
// Reached when a member is used, not when a NimblUnimplemented is built, so a test that never
// touches an unset member gets no report. Code here carries on after the call: read still returns
// its fallback.
void reportTestFailure(const std::string& message);

// Not final, because NimblRecorder derives from it and overrides just the calls it records.
class NimblNoop : public NimblManager {
public:
    // The getters read these fields at each call and return copies, so a test can change an answer
    // between two calls, while changing a returned dictionary leaves the field as it was. No lock
    // is taken here; NimblRecorder guards userInfoValue with its own mutex in the overrides that
    // use it.
    NimblDictionary sessionDataValue;
    NimblDictionary userInfoValue;
    std::optional<double> firstInstallTimestampValue;
    std::string keychainIdValue;
    std::string userDefaultsIdValue;
    // Session and process start with the same identifier. A test that has to tell them apart must
    // set at least one of the two.
    platform::UUID currentSessionIdValue = placeholderIdentifier();
    platform::UUID currentProcessIdValue = placeholderIdentifier();
    bool installedBeforeNimblValue = false;

    NimblDictionary sessionDataNimblValue() override { return sessionDataValue; }
    NimblDictionary userInfoNimblValue() override { return userInfoValue; }
    std::optional<double> firstInstallTimestamp() override { return firstInstallTimestampValue; }
    std::string keychainId() override { return keychainIdValue; }
    std::string userDefaultsId() override { return userDefaultsIdValue; }
    platform::UUID currentSessionId() override { return currentSessionIdValue; }
    platform::UUID currentProcessId() override { return currentProcessIdValue; }
    bool installedBeforeNimbl() const override { return installedBeforeNimblValue; }
    void start(std::shared_ptr<NimblDependencies>) override {}
    // Nothing is written back to the fields: after addSessionData, sessionDataNimblValue still
    // returns what sessionDataValue held before. A subclass that wants updates to show in a getter
    // has to store them itself, as NimblRecorder does for user info.
    void addSessionData(const std::string&, const NimblValue&) override {}
    void updateSessionData(const NimblDictionary&) override {}
    void addUserInfo(const std::string&, const NimblValue&) override {}
    void updateUserInfo(const NimblDictionary&) override {}
    void trackUserAction(const std::string&, const NimblDictionary&) override {}
    void trackCustomEvent(const std::string&, const NimblDictionary&) override {}
    void trackLog(const std::string&, Severity, const NimblDictionary&) override {}
    void trackDebugEvent(Severity, const std::string&, const std::string&, const std::optional<std::string>&,
                         const std::optional<std::string>&, const NimblDictionary&, const std::string&,
                         const std::string&, std::uint64_t) override {}
    void trackDebugEvent(Severity, const std::string&, const std::string&, const std::optional<std::string>&,
                         const std::optional<std::string>&, const std::optional<std::string>&,
                         const std::optional<std::string>&, const NimblDictionary&, const std::string&,
                         const std::string&, std::uint64_t) override {}
    void trackExperimentSegmentsReceived(const std::map<std::string, std::int64_t>&) override {}
    void setAnalyticsTrackingConsent(bool) override {}
    void setProfilingTrackingConsent(bool) override {}
    void addTechnicalEvents(const std::set<std::string>&) override {}
    void addProfilingOnlyEvents(const std::set<std::string>&) override {}
    // The base versions of these two call addUserInfo. With the empty bodies here, a subclass that
    // overrides only addUserInfo is not told of updateBaselineUserProperty(true); it would have to
    // override that method as well.
    void updateExperimentUserProperty(const std::map<std::string, std::int64_t>&) override {}
    void updateBaselineUserProperty(bool) override {}
};

/// Marks a result field without a value.
struct Unimplemented {};

// The experiment and baseline property updates are not overridden, so they take the base class
// route through addUserInfo. With nothing set, updateBaselineUserProperty(true) therefore reports
// addUserInfo as the missing member, and a closure in _addUserInfo receives the key "is_baseline"
// with the value true.
class NimblUnimplemented final : public NimblManager {
public:
    // Unimplemented must stay the first alternative: a default-constructed variant holds its first
    // one, and that is what makes a new field count as unset.
    template <class T>
    using Result = std::variant<Unimplemented, T>;
    using DebugEventClosure = std::function<void(Severity, const std::string&, const std::string&,
                                                 const std::optional<std::string>&, const std::optional<std::string>&,
                                                 const std::optional<std::string>&, const std::optional<std::string>&,
                                                 const NimblDictionary&, const std::string&, const std::string&,
                                                 std::uint64_t)>;

    Result<NimblDictionary> _sessionDataNimblValue;
    Result<NimblDictionary> _userInfoNimblValue;
    // Has three states: unset, which reports; set to an empty optional, which answers "no
    // timestamp" without a report; and set to a number.
    Result<std::optional<double>> _firstInstallTimestamp;
    Result<std::string> _keychainId;
    Result<std::string> _userDefaultsId;
    Result<platform::UUID> _currentSessionId;
    Result<platform::UUID> _currentProcessId;
    Result<bool> _installedBeforeNimbl;

    std::function<void(std::shared_ptr<NimblDependencies>)> _start = failing<std::shared_ptr<NimblDependencies>>("dependencies");
    // Assigning a closure replaces the reporting one. To ignore a call, assign a lambda that does
    // nothing; an empty std::function would throw std::bad_function_call when the operation runs.
    std::function<void(const std::string&, const NimblValue&)> _addSessionData =
        failing<const std::string&, const NimblValue&>("addSessionData");
    std::function<void(const NimblDictionary&)> _updateSessionData = failing<const NimblDictionary&>("updateSessionData");
    std::function<void(const std::string&, const NimblValue&)> _addUserInfo =
        failing<const std::string&, const NimblValue&>("addUserInfo");
    std::function<void(const NimblDictionary&)> _updateUserInfo = failing<const NimblDictionary&>("updateUserInfo");
    std::function<void(const std::string&, const NimblDictionary&)> _trackUserAction =
        failing<const std::string&, const NimblDictionary&>("trackUserAction");
    std::function<void(const std::string&, const NimblDictionary&)> _trackCustomEvent =
        failing<const std::string&, const NimblDictionary&>("trackCustomEvent");
    std::function<void(const std::string&, Severity, const NimblDictionary&)> _trackLog =
        failing<const std::string&, Severity, const NimblDictionary&>("trackLog");
    // One closure serves both trackDebugEvent overloads. The generic lambda accepts the eleven
    // arguments without naming their types, and builds its text only when called.
    DebugEventClosure _trackDebugEvent = [](auto&&...) { reportTestFailure(message("trackDebugEvent")); };
    std::function<void(const std::map<std::string, std::int64_t>&)> _trackExperimentSegmentsReceived =
        failing<const std::map<std::string, std::int64_t>&>("trackExperimentSegmentsReceived");
    std::function<void(bool)> _setAnalyticsTrackingConsent = failing<bool>("setAnalyticsTrackingConsent");
    std::function<void(bool)> _setProfilingTrackingConsent = failing<bool>("setProfilingTrackingConsent");
    std::function<void(const std::set<std::string>&)> _addTechnicalEvents =
        failing<const std::set<std::string>&>("addTechnicalEvents");
    std::function<void(const std::set<std::string>&)> _addProfilingOnlyEvents =
        failing<const std::set<std::string>&>("addProfilingOnlyEvents");

    // The type comes from the field alone, since a bare {} takes no part in template deduction; it
    // then becomes an empty dictionary.
    NimblDictionary sessionDataNimblValue() override { return read(_sessionDataNimblValue, "sessionDataNimblValue", {}); }
    NimblDictionary userInfoNimblValue() override { return read(_userInfoNimblValue, "userInfoNimblValue", {}); }
    std::optional<double> firstInstallTimestamp() override {
        return read(_firstInstallTimestamp, "firstInstallTimestamp", std::optional<double>());
    }
    // The fallback is spelled as std::string because read deduces T from this argument too; a
    // plain literal would deduce a different type and not compile.
    std::string keychainId() override { return read(_keychainId, "keychainId", std::string()); }
    std::string userDefaultsId() override { return read(_userDefaultsId, "userDefaultsId", std::string()); }
    platform::UUID currentSessionId() override {
        return read(_currentSessionId, "currentSessionId", placeholderIdentifier());
    }
    platform::UUID currentProcessId() override {
        return read(_currentProcessId, "currentProcessId", placeholderIdentifier());
    }
    bool installedBeforeNimbl() const override { return read(_installedBeforeNimbl, "installedBeforeNimbl", false); }

    // Same effect as assigning the field: the variant leaves its unset state, and keychainId stops
    // reporting, even for an empty id.
    void setKeychainId(std::string id) { _keychainId = std::move(id); }
    void setCurrentSessionId(platform::UUID id) { _currentSessionId = id; }

    // The pointer is moved into the closure and no share of it is kept here, so the dependencies
    // outlive the call only if the closure or another owner holds them.
    void start(std::shared_ptr<NimblDependencies> dependencies) override { _start(std::move(dependencies)); }
    // Key and value go on by reference. A closure that collects them for later checks must store
    // copies.
    void addSessionData(const std::string& key, const NimblValue& value) override { _addSessionData(key, value); }
    void updateSessionData(const NimblDictionary& data) override { _updateSessionData(data); }
    void addUserInfo(const std::string& key, const NimblValue& value) override { _addUserInfo(key, value); }
    void updateUserInfo(const NimblDictionary& data) override { _updateUserInfo(data); }
    void trackUserAction(const std::string& name, const NimblDictionary& info) override { _trackUserAction(name, info); }
    void trackCustomEvent(const std::string& name, const NimblDictionary& data) override { _trackCustomEvent(name, data); }
    void trackLog(const std::string& name, Severity severity, const NimblDictionary& data) override {
        _trackLog(name, severity, data);
    }
    void trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                         const std::optional<std::string>& domain, const std::optional<std::string>& code,
                         const NimblDictionary& info, const std::string& file, const std::string& function,
                         std::uint64_t line) override {
        // Type and description are passed as strings, so the closure sees optionals that hold a
        // value, not std::nullopt. A closure cannot use has_value() to recognise this shorter
        // overload.
        _trackDebugEvent(severity, message, category, domain, code, std::string(), std::string(), info, file, function,
                         line);
    }
    void trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                         const std::optional<std::string>& domain, const std::optional<std::string>& code,
                         const std::optional<std::string>& type, const std::optional<std::string>& description,
                         const NimblDictionary& info, const std::string& file, const std::string& function,
                         std::uint64_t line) override {
        _trackDebugEvent(severity, message, category, domain, code, type, description, info, file, function, line);
    }
    void trackExperimentSegmentsReceived(const std::map<std::string, std::int64_t>& segments) override {
        _trackExperimentSegmentsReceived(segments);
    }
    void setAnalyticsTrackingConsent(bool granted) override { _setAnalyticsTrackingConsent(granted); }
    void setProfilingTrackingConsent(bool granted) override { _setProfilingTrackingConsent(granted); }
    void addTechnicalEvents(const std::set<std::string>& names) override { _addTechnicalEvents(names); }
    void addProfilingOnlyEvents(const std::set<std::string>& names) override { _addProfilingOnlyEvents(names); }

private:
    // Static, so the field initialisers and their lambdas can call it without an object. Inside
    // the trackDebugEvent methods the parameter of the same name hides it.
    static std::string message(const std::string& member) {
        return "NimblUnimplemented." + member + " is not implemented";
    }
    // Args must be written out at each use, as nothing in the call lets them be deduced. The text
    // is built once and captured by value; the closure holds no pointer to the double, so it stays
    // valid when copied or when it outlives the object.
    template <class... Args>
    static std::function<void(Args...)> failing(const std::string& member) {
        return [text = message(member)](Args...) { reportTestFailure(text); };
    }
    template <class T>
    static T read(const Result<T>& field, const std::string& member, T fallback) {
        // Tests whether a value is present, not what it is: with _installedBeforeNimbl set to
        // false, get_if returns a non-null pointer and false is returned without a report.
        if (const auto* value = std::get_if<T>(&field)) return *value;
        // The field stays unset, so a second read reports again.
        reportTestFailure(message(member));
        return fallback;
    }
};

/// The analytics facade's entry in the dependency container:
///
///   auto manager = nimbl::nimbl(dependencies::DependencyValues::current());
///   nimbl::setNimbl(dependencies::DependencyValues::current(), started);
///
/// Unset, it reads as the context's value: the test value in tests, the
/// preview value in previews; a live run must set the started facade.
struct NimblKey {
    using Value = std::shared_ptr<NimblManager>;
    /// A NimblNoop, made on first use; replaceable.
    static std::shared_ptr<NimblManager>& previewValue();
    /// A NimblUnimplemented, made on first use; replaceable.
    static std::shared_ptr<NimblManager>& testValue();
};

/// The `nimbl` entry of the dependency values.
std::shared_ptr<NimblManager> nimbl(const dependencies::DependencyValues& values);
// Needs a mutable container, where the reader above accepts a const one. The pointer is taken by
// value, so a caller can keep its own share of the manager.
void setNimbl(dependencies::DependencyValues& values, std::shared_ptr<NimblManager> manager);

}  // namespace nimbl
