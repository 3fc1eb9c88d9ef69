/*
 * Turns tracking calls into payloads for the event manager, and keeps user info and session data
 * as JSON. `start` has to come first: it stores the dependencies and then starts the sub-managers,
 * the later ones receiving objects started earlier. User info updates go through
 * `applyUserInfoUpdate`, which merges the new data, compares the state before and after, and
 * reports the difference as an event. The `enabled_` flag, turned on in `start`, is checked before
 * session data or user info is changed and before user actions, custom events and debug events are
 * sent.
 */
#include "Nimbl/NimblManagerImpl.hpp"

#include "Nimbl/DeviceModelIdentifier.hpp"
#include "Nimbl/UserInfo.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

double secondsSince1970() { return platform::Date::now().timeIntervalSince1970(); }

// Reported as the source file of the debug events that this class creates by itself; callers of
// the public `trackDebugEvent` pass their own.
constexpr const char* sourceFile = __FILE__;

}  // namespace

// The sub-managers exist from construction on, but they get their dependencies only in `start`.
NimblManagerImpl::NimblManagerImpl()
    : apiManager(std::make_shared<NimblAPIManagerImpl>()),
      eventStorage(std::make_shared<EventStorageImpl>()),
      eventManager(std::make_shared<EventManagerImpl>()),
      installManager(std::make_shared<InstallManagerImpl>()),
      sessionManager(std::make_shared<SessionManagerImpl>()),
      synchronizationManager(std::make_shared<SynchronizationManagerImpl>()),
      trackingConsent_(TrackingConsentManager::live()) {}

// The reference points into the object held by `unwrappedDependencies_`, so it must not be kept
// across another `start`, which replaces that pointer.
const NimblDependencies& NimblManagerImpl::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError("Call start before using Nimbl");
    return *unwrappedDependencies_;
}

void NimblManagerImpl::start(std::shared_ptr<NimblDependencies> given) {
    // Has to be stored before anything else, because each step below reads it through
    // `dependencies()`, which is fatal while the pointer is empty.
    unwrappedDependencies_ = std::move(given);
    currentProcessId_ = unwrappedDependencies_->uuidProvider();
    // Must be on before `updateStandardUserInfo` runs below, since `applyUserInfoUpdate` returns
    // at once while it is off and the standard values would not be stored.
    enabled_ = true;

    {
        const auto& deps = this->dependencies();
        apiManager->start(APIManagerDependencies{deps.baseURL, deps.secondaryURLs,
                                                 NimblURLSession::live(deps.urlSession), deps.kvStorage,
                                                 deps.isTestEnvironment, deps.zntID, deps.nimblVersion,
                                                 deps.quilletKey, deps.idProvider->userDefaultsID().id,
                                                 deps.tinglet.pullback({"nimbl"})});
    }
    {
        const auto& deps = this->dependencies();
        // Comes before the event manager, which is handed this same `eventStorage` in the next
        // step.
        eventStorage->start(EventStorageDependencies{deps.backgroundChecker, deps.scheduler, deps.eventStorageQueue,
                                                     deps.kvStorage, deps.sessionListener});
    }
    {
        const auto& deps = this->dependencies();
        eventManager->start(EventManagerDependencies{eventStorage, deps.idProvider, deps.secretsStorage, deps.zntID,
                                                     [] { return platform::Date::now(); },
                                                     [] { return platform::UUID::random(); },
                                                     deps.storefrontProvider});
    }
    // Needs a started event manager: if the standard values differ from the stored ones, for
    // example after an app update, the change is tracked from inside this call.
    updateStandardUserInfo();
    {
        const auto& deps = this->dependencies();
        installManager->start(InstallManagerDependencies{deps.kvStorage, deps.secretsStorage, deps.idProvider,
                                                         deps.currentAppVersion, deps.bundleVersion, eventManager,
                                                         deps.installedBeforeNimbl, deps.fileManager,
                                                         [] { return platform::Date::now(); }});
    }
    {
        const auto& deps = this->dependencies();
        // The test flag is passed inverted: a test environment hands over false here, any other
        // environment true.
        sessionManager->start(SessionManagerDependencies{deps.backgroundChecker, eventManager, !deps.isTestEnvironment,
                                                         deps.kvStorage, deps.scheduler, deps.timeProvider,
                                                         deps.uuidProvider, deps.sessionListener});
    }
    {
        const auto& deps = this->dependencies();
        // Takes the same `eventStorage` and `apiManager` objects that were started above, so both
        // are ready when synchronization begins.
        synchronizationManager->start(SynchronizationManagerDependencies{
            eventStorage, deps.sessionListener, deps.backgroundTaskScheduler, apiManager, deps.scheduler,
            deps.syncQueue, deps.syncOnSessionEnd});
    }
    trackingConsent_.start(this->dependencies().kvStorage);
}

// Readers.

NimblDictionary NimblManagerImpl::sessionDataNimblValue() { return nimblValues(sessionManager->currentSession().sessionData); }

// Entries stored as JSON null are missing from the result, because `nimblValues` has no
// counterpart for them.
NimblDictionary NimblManagerImpl::userInfoNimblValue() {
    const auto& deps = dependencies();
    return nimblValues(userInfo(*deps.secretsStorage).data);
}

std::optional<double> NimblManagerImpl::firstInstallTimestamp() { return installManager->firstInstallTimestamp(); }
std::string NimblManagerImpl::keychainId() { return dependencies().idProvider->keychainID().id; }
std::string NimblManagerImpl::userDefaultsId() { return dependencies().idProvider->userDefaultsID().id; }
platform::UUID NimblManagerImpl::currentSessionId() { return sessionManager->currentSession().id; }
platform::UUID NimblManagerImpl::currentProcessId() { return currentProcessId_.wrappedValue(); }
bool NimblManagerImpl::installedBeforeNimbl() const { return dependencies().installedBeforeNimbl; }

// Session data.

void NimblManagerImpl::addSessionData(const std::string& key, const NimblValue& value) {
    const JSONValue converted = value.jsonValue();
    if (enabled_) sessionManager->setSessionData(converted, key);
}

void NimblManagerImpl::updateSessionData(const NimblDictionary& data) {
    const JSONDictionary converted = jsonValues(data);
    Session session = sessionManager->currentSession();
    if (!enabled_) return;
    // New values win over existing ones and other keys stay: session data {a: 1, b: 2} updated
    // with {b: 3} gives {a: 1, b: 3}. This works on a copy of the session, so nothing changes
    // until the merge call below.
    for (const auto& [key, value] : converted) session.sessionData.insert_or_assign(key, value);
    sessionManager->mergeSessionData(session.sessionData);
}

// User info.

void NimblManagerImpl::addUserInfo(const std::string& key, const NimblValue& value) {
    (void)dependencies();
    const JSONValue converted = value.jsonValue();
    // A single key takes the same path as a whole dictionary, so it is compared and reported in
    // the same way.
    if (enabled_) applyUserInfoUpdate({{key, converted}});
}

void NimblManagerImpl::updateUserInfo(const NimblDictionary& data) {
    (void)dependencies();
    applyUserInfoUpdate(jsonValues(data));
}

// Returns the first non-empty piece between underscores: "en_US" gives "en", "zh-Hans_CN" gives
// "zh-Hans" and "_US" gives "US". An empty text, or one made of underscores only, gives no value.
std::optional<std::string> NimblManagerImpl::languageCode(const std::string& localeIdentifier) {
    std::size_t start = 0;
    // Equality is allowed because `start` may land just past a trailing underscore. `substr`
    // accepts that position and yields an empty piece, and the missing separator then ends the
    // loop.
    while (start <= localeIdentifier.size()) {
        const std::size_t end = localeIdentifier.find('_', start);
        const std::string piece =
            localeIdentifier.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) return piece;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// Collects app, locale, time zone and device facts and applies them as one update, so all
// differences since the last run end up in a single user info event.
void NimblManagerImpl::updateStandardUserInfo() {
    const auto& deps = dependencies();
    // Both clean-up steps run before `applyUserInfoUpdate` takes its snapshot of the old user
    // info, so what they change in the store does not count as a difference.
    removeDeviceName(*deps.secretsStorage);
    normalizeBundleVersion(*deps.secretsStorage);

    // One instant serves both the GMT offset and the daylight saving flag, so the two cannot
    // disagree around a clock change.
    const auto now = platform::Date::now();
    const std::string identifier = deps.locale.identifier();
    JSONDictionary standard{
        {"is_frozen_app", JSONValue::null()},
        {"locale", JSONValue::string(identifier)},
        {"app_version", JSONValue::string(deps.currentAppVersion)},
        {"bundle_version", JSONValue::string(deps.bundleVersion)},
        {"timezone", JSONValue::object({{"seconds", JSONValue::int_(deps.timeZone.secondsFromGMT(now))},
                                        {"name", JSONValue::string(deps.timeZone.identifier())},
                                        {"daylight_saving", JSONValue::bool_(deps.timeZone.isDaylightSavingTime(now))}})},
    };
    // Country and language are left out of the update when unknown, rather than sent as null or as
    // empty text.
    if (auto region = deps.locale.regionCode()) standard.insert_or_assign("country", JSONValue::string(*region));
    if (auto language = languageCode(identifier)) standard.insert_or_assign("app_language", JSONValue::string(*language));
    const auto languages = platform::Locale::preferredLanguages();
    // An empty list of preferred languages gives "" for "language" and an empty array for
    // "all_languages"; the check also keeps `front` from being called on an empty list.
    standard.insert_or_assign(
        "device", JSONValue::object({{"ios_version", JSONValue::string(deps.device->systemVersion())},
                                     {"type", JSONValue::string(deps.device->model())},
                                     {"platform", JSONValue::string(deviceModelIdentifier())},
                                     {"language", JSONValue::string(languages.empty() ? "" : languages.front())},
                                     {"all_languages", jsonValue(languages)}}));
    if (auto bundle = platform::Bundle::main()) {
        if (const auto* version = bundle->object("CFBundleShortVersionString"); version && version->stringValue()) {
            standard.insert_or_assign("nimbl_lib_version", JSONValue::string(*version->stringValue()));
        }
    }
    applyUserInfoUpdate(standard);
}

// The common path for user info: read the old state, merge, then report what changed. While
// disabled it neither stores nor reports.
void NimblManagerImpl::applyUserInfoUpdate(const JSONDictionary& newData) {
    if (!enabled_) return;
    auto& store = *dependencies().secretsStorage;
    // Read before the merge and held by value, so that the comparison still has the earlier state
    // once the store has been updated.
    const JSONDictionary oldUserInfo = userInfo(store).data;
    const JSONDictionary newUserInfo = mergeUserInfo(store, newData);
    trackUserInfoUpdated(oldUserInfo, newUserInfo, newData);
}

// Compares only the keys named in `newData`, so a difference in some other key is not reported.
// Nested objects are walked recursively and give dotted paths: if `newData` is {device: {type:
// "B"}} and the stored type went from "A" to "B", the updated key is "device.type". A key is lost
// when it was supplied but is present neither before nor after the merge.
NimblManagerImpl::Changes NimblManagerImpl::userInfoChanges(const JSONDictionary& oldUserInfo,
                                                            const JSONDictionary& newUserInfo,
                                                            const JSONDictionary& newData) {
    Changes changes;
    for (const auto& [key, value] : newData) {
        const auto oldIt = oldUserInfo.find(key);
        const auto newIt = newUserInfo.find(key);
        const JSONValue* before = oldIt == oldUserInfo.end() ? nullptr : &oldIt->second;
        const JSONValue* after = newIt == newUserInfo.end() ? nullptr : &newIt->second;
        // Recursion needs an object on all three sides. An object stored for the first time has no
        // earlier side, so it is reported under its own name, "device" for example, without paths
        // for its members.
        if (value.objectValue() && before && after && before->objectValue() && after->objectValue()) {
            const Changes inner = userInfoChanges(*before->objectValue(), *after->objectValue(), *value.objectValue());
            for (const auto& path : inner.updatedKeys) changes.updatedKeys.push_back(key + "." + path);
            for (const auto& path : inner.lostKeys) changes.lostKeys.push_back(key + "." + path);
            continue;
        }
        // The value was passed in, yet the merged user info has no trace of it.
        if (!before && !after) {
            changes.lostKeys.push_back(key);
        } else if (value.objectValue() || !before || !after || !(*before == *after)) {
            // Reached when the key appeared, disappeared or changed its value, or when an object
            // was supplied that could not be compared member by member. Equal plain values add
            // nothing.
            changes.updatedKeys.push_back(key);
        }
    }
    return changes;
}

void NimblManagerImpl::trackUserInfoUpdated(const JSONDictionary& oldUserInfo, const JSONDictionary& newUserInfo,
                                            const JSONDictionary& newData) {
    if (!enabled_) return;
    Changes changes = userInfoChanges(oldUserInfo, newUserInfo, newData);
    // Applying the same values again gives two empty lists, so repeated updates produce no events.
    if (changes.updatedKeys.empty() && changes.lostKeys.empty()) return;
    // Copied first because the original list is moved into the payload below, while the warning
    // afterwards still needs the names.
    const std::vector<std::string> lostKeys = changes.lostKeys;
    eventManager->trackUserInfoUpdated(UserInfoUpdatedPayload{oldUserInfo, newUserInfo, std::move(changes.updatedKeys),
                                                              std::move(changes.lostKeys), platform::UUID::random(),
                                                              secondsSince1970()});
    if (lostKeys.empty()) return;
    // Lost keys are sent a second time as a warning of their own, in addition to the list inside
    // the user info event.
    eventManager->trackDebugEvent(DebugEventPayload{Severity::warning,
                                                    "UserInfoUpdated_LostKeys",
                                                    "nimbl_automatic",
                                                    std::nullopt,
                                                    std::nullopt,
                                                    std::nullopt,
                                                    std::nullopt,
                                                    {{"lost_keys", jsonValue(lostKeys)}},
                                                    sourceFile,
                                                    "trackUserInfoUpdated(oldUserInfo:newUserInfo:newData:eventManager:)",
                                                    846,
                                                    platform::UUID::random(),
                                                    secondsSince1970()});
}

// Events.

void NimblManagerImpl::trackUserAction(const std::string& name, const NimblDictionary& info) {
    const JSONDictionary converted = jsonValues(info);
    // Taken on entry, so the offset from the session start reflects the moment of the call and not
    // the time spent on the checks and the session lookup.
    const auto date = platform::Date::now();
    if (!enabled_) return;
    // Consent is decided by event name, and a refused action is dropped without a trace.
    if (!trackingConsent_.canTrackUserAction(name)) return;
    const bool background = dependencies().backgroundChecker.isInBackground();
    // The session fields start out empty and the timestamp is a placeholder; both are filled in
    // below, depending on where the app is.
    UserActionPayload payload{name, converted, std::nullopt, std::nullopt, currentProcessId(), std::nullopt,
                              background, platform::UUID::random(), 0};
    if (background) {
        // In the background there is no session id and no offset; the action refers to the last
        // foreground session instead.
        payload.lastForegroundSessionId = sessionManager->lastForegroundSession().id;
    } else {
        const Session session = sessionManager->currentSession();
        // A session that began at second 100 and an action at second 130 give 30.
        payload.secondsFromSessionStart = date.timeIntervalSince(session.startDate);
        payload.sessionId = session.id;
    }
    payload.timestamp = secondsSince1970();
    eventManager->trackUserAction(payload);
}

void NimblManagerImpl::trackCustomEvent(const std::string& name, const NimblDictionary& data) {
    const JSONDictionary converted = jsonValues(data);
    const auto date = platform::Date::now();
    if (!enabled_) return;
    // Unlike user actions, custom events are dropped in the background, so each one sent carries a
    // session id and an offset from that session's start.
    if (dependencies().backgroundChecker.isInBackground()) return;
    const Session session = sessionManager->currentSession();
    eventManager->trackCustomEvent(name, CustomEventPayload{converted, platform::UUID::random(), secondsSince1970(),
                                                            session.id, date.timeIntervalSince(session.startDate)});
}

void NimblManagerImpl::trackLog(const std::string& name, Severity severity, const NimblDictionary& data) {
    // Becomes a debug event with a fixed category. File, function and line are constants too, so
    // they do not tell where `trackLog` was called; only the name and data do.
    trackDebugEvent(severity, name, "track_log_legacy", std::nullopt, std::nullopt, std::nullopt, std::nullopt, data,
                    sourceFile, "trackLog(name:severity:data:)", 594);
}

void NimblManagerImpl::trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                                       const std::optional<std::string>& domain,
                                       const std::optional<std::string>& code, const NimblDictionary& info,
                                       const std::string& file, const std::string& function, std::uint64_t line) {
    // The public form has no error type or description, so it passes them on as absent to the full
    // overload, which does the conversion and the `enabled_` check.
    trackDebugEvent(severity, message, category, domain, code, std::nullopt, std::nullopt, info, file, function, line);
}

void NimblManagerImpl::trackDebugEvent(Severity severity, const std::string& message, const std::string& category,
                                       const std::optional<std::string>& domain,
                                       const std::optional<std::string>& code, const std::optional<std::string>& type,
                                       const std::optional<std::string>& description, const NimblDictionary& info,
                                       const std::string& file, const std::string& function, std::uint64_t line) {
    // Converted here for both the public form and `trackLog`, so callers hand over unconverted
    // values.
    const JSONDictionary converted = jsonValues(info);
    if (!enabled_) return;
    eventManager->trackDebugEvent(DebugEventPayload{severity, message, category, domain, code, type, description,
                                                    converted, file, function, line, platform::UUID::random(),
                                                    secondsSince1970()});
}

void NimblManagerImpl::trackExperimentSegmentsReceived(const std::map<std::string, std::int64_t>& segments) {
    (void)dependencies();
    JSONValue::Object experiment;
    for (const auto& [name, segment] : segments) experiment.insert_or_assign(name, JSONValue::int_(segment));
    // All segments sit under one "experiment" key. The first time they are stored the change is
    // reported as "experiment"; later, a segment named "a" going from 1 to 2 is reported as
    // "experiment.a".
    applyUserInfoUpdate({{"experiment", JSONValue::object(std::move(experiment))}});
    // Sent whether or not the segments differ from the stored ones, since it marks the receipt and
    // not a change.
    eventManager->trackExperimentSegmentsReceived();
}

void NimblManagerImpl::setAnalyticsTrackingConsent(bool granted) { trackingConsent_.setAnalyticsTrackingConsent(granted); }
void NimblManagerImpl::setProfilingTrackingConsent(bool granted) { trackingConsent_.setProfilingTrackingConsent(granted); }
void NimblManagerImpl::addTechnicalEvents(const std::set<std::string>& names) { trackingConsent_.addTechnicalEvents(names); }
void NimblManagerImpl::addProfilingOnlyEvents(const std::set<std::string>& names) {
    trackingConsent_.addProfilingOnlyEvents(names);
}

}  // namespace nimbl
