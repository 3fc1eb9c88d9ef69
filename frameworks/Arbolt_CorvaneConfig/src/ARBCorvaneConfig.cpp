/*
 * Fetches a configuration and a track id for this installation, stores them and hands callers the
 * stored values, or the default configuration when there are none. An update asks the configs list
 * when a track id is known and requests an assignment otherwise, if need be after waiting for
 * attribution. Answers are decided on the main queue and lead to handleConfigReceived, which must
 * save before it completes the pending task source, because completions read the stores and not
 * the answer. Failed updates go through forceDefaultConfigWithTrackID. A redistribution waits for
 * a running update, then follows the same path with its own source and sub track id.
 */
#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"

#include <cstdio>
#include <utility>

#include "Arbolt_AdjustConfig/ARBAdjustConfig.hpp"
#include "Arbolt_CorvaneConfig/ARBConfigValidator.hpp"
#include "Arbolt_CorvaneConfig/ARBTargeting.hpp"
#include "Arbolt_DeviceInfo/UIDevice.hpp"
#include "Arbolt_Log/Log.hpp"
#include "Arbolt_RequestSignature/RequestSignature.hpp"
#include "JSONText.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"

#ifndef QUORVO_CORVANE_BASE_URL
#define QUORVO_CORVANE_BASE_URL "https://config.quorvo.app"
#endif

namespace arbolt {
namespace {

using platform::JSONNode;
using platform::JSONObject;

#define CORVANE_LOG(...) ::arbolt::_Log("", __FILE__, __LINE__, __func__, __VA_ARGS__)

std::string describe(const std::optional<std::string>& text) { return text ? *text : std::string("(null)"); }
std::string describe(const std::optional<ARBConfig>& config) {
    return config ? detail::jsonText(JSONNode(*config)) : std::string("(null)");
}

std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standard(); }

// The configs list gives null, as an unknown type does, because its address comes whole from
// configsListUrl. Callers use the null to tell the types that post a form from the rest.
const char* pathOf(int type) {
    switch (type) {
        case kCorvaneRequestAssignment: return "/";
        case kCorvaneRequestMissed: return "/missed";
        case kCorvaneRequestInvalid: return "/invalid";
        case kCorvaneRequestRedistribute: return "/redistribute";
        default: return nullptr;
    }
}

// Trailing slashes of the base are dropped because the paths from pathOf begin with one: a base
// ending in "/" and the path "/missed" join with a single slash.
std::optional<platform::URL> serviceURL(const platform::URL& base, std::string_view path) {
    std::string text = base.absoluteString();
    while (!text.empty() && text.back() == '/') text.pop_back();
    return platform::URL::make(text + std::string(path));
}

// Works byte by byte, so UTF-8 text gets one escape per byte: "é" is C3 A9 and becomes "%C3%A9". A
// space becomes "%20", not "+".
std::string percentEncodedFormComponent(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte above 0x7F would be negative, and shifting it would index
        // outside digits.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[byte >> 4]);
            encoded.push_back(digits[byte & 0xF]);
        }
    }
    return encoded;
}

// A missing value leaves its key out of the form instead of sending it empty.
void addField(ARBFormFields& fields, std::string key, const std::optional<std::string>& value) {
    if (value) fields.emplace_back(std::move(key), *value);
}

bool succeeded(const std::optional<platform::net::HTTPURLResponse>& response, const std::optional<platform::Error>& error) {
    return !error && response && response->statusCode() == 200;
}

}  // namespace

// Class operations.

std::string ARBCorvaneConfig::sdkVersion() {
    if (const auto path = platform::Bundle::main()->path("Arbolt_CorvaneConfig", "bundle")) {
        if (const auto bundle = platform::Bundle::atPath(*path)) {
            if (const auto* version = bundle->object("CFBundleShortVersionString"); version && version->stringValue()) {
                return *version->stringValue();
            }
        }
    }
    return "2.6.0";
}

platform::URL ARBCorvaneConfig::defaultBaseURL() {
    static const platform::URL url = *platform::URL::make(QUORVO_CORVANE_BASE_URL);
    return url;
}

// Reads and writes the HTTP date form of Last-Modified and If-Modified-Since. The fixed en_US
// locale and GMT keep the day and month names English and the hours unshifted, whatever the device
// is set to.
const platform::DateFormatter& ARBCorvaneConfig::dateFormatter() {
    static const platform::DateFormatter formatter = [] {
        platform::DateFormatter f;
        f.setLocale(platform::Locale("en_US"));
        f.setTimeZone(platform::TimeZone::gmt());
        f.setDateFormat("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'");
        return f;
    }();
    return formatter;
}

// When this gives nothing, the cache stamps the entry with the time of writing instead.
std::optional<platform::Date> ARBCorvaneConfig::lastModifiedDateFromResponse(
    const platform::net::HTTPURLResponse& response) {
    const auto header = response.value("Last-Modified");
    if (!header || header->empty()) return std::nullopt;
    return dateFormatter().date(*header);
}

// Keeps the order of the fields and any repeated keys; the fields a = 1 and b = "x y" give
// "a=1&b=x%20y".
std::string ARBCorvaneConfig::formText(const ARBFormFields& fields) {
    std::string text;
    for (const auto& [key, value] : fields) {
        if (!text.empty()) text += '&';
        text += percentEncodedFormComponent(key);
        text += '=';
        text += percentEncodedFormComponent(value);
    }
    return text;
}

// Initialisation.

ARBCorvaneConfig::ARBCorvaneConfig(Parameters p)
    : apiKey(std::move(p.apiKey)),
      apiSecret(std::move(p.apiSecret)),
      defaultConfig(std::move(p.defaultConfig)),
      configValidationSchema(std::move(p.configValidationSchema)),
      configsListUrl(std::move(p.configsListUrl)),
      cache(std::make_shared<ARBCorvaneCache>(kCacheDirectoryName)),
      baseUrl(p.baseUrl ? std::move(*p.baseUrl) : defaultBaseURL()),
      adjustLDTrackToken(std::move(p.adjustLDTrackToken)),
      adjustSubLDTrackToken(std::move(p.adjustSubLDTrackToken)) {
    configStorage = ARBCorvaneStorageGroup::storageWithArray(
        {ARBCorvaneStorageUserDefaults::storageWithKey(std::string(kConfigStorageKey))});
    trackIdStorage = ARBCorvaneStorageGroup::trackStorageWithArray(ARBStorageService::storagesWith(std::string(kTrackIdKey)));
    subTrackIdStorage =
        ARBCorvaneStorageGroup::trackStorageWithArray(ARBStorageService::storagesWith(std::string(kSubTrackIdKey)));
    missedReasonStorage = ARBCorvaneStorageUserDefaults::storageWithKey(std::string(kMissedReasonKey));
    urlSession = platform::net::URLSession::shared();
}

// A client has to be owned by a shared_ptr: its callbacks take weak_from_this, which is empty for
// an object made otherwise, and would then do nothing. oldUser is copied first because the
// parameters are moved into the constructor.
std::shared_ptr<ARBCorvaneConfig> ARBCorvaneConfig::make(Parameters parameters) {
    const bool oldUser = parameters.oldUser;
    auto client = std::make_shared<ARBCorvaneConfig>(std::move(parameters));
    client->initialise(oldUser);
    return client;
}

// An old user without a track id is given the default one, saved and reported to Adjust, so that
// the first update asks the configs list and does not request an assignment. An id known by then
// is passed on to ARBAdjustConfig on each start.
void ARBCorvaneConfig::initialise(bool oldUser) {
    if (oldUser && !savedLDTrackID()) {
        const auto trackId = ARBAdjustConfig::defaultTrackID();
        trackIdStorage->saveTrackId(trackId);
        reportLDTrackToAdjust(trackId);
    }
    if (const auto trackId = savedLDTrackID()) ARBAdjustConfig::setupAndSave(*trackId);
}

// Readers.

std::optional<ARBConfig> ARBCorvaneConfig::savedConfig() {
    auto stored = configStorage->savedConfig();
    if (!stored || !configValidationSchema) return stored;
    // A stored configuration that breaks the schema is answered with the default one but stays in
    // the store, so a later read checks it again and gets the same answer until another is saved.
    if (const auto reasons = ARBConfigValidator::invalidReasonsFor(*stored, *configValidationSchema)) {
        informAboutInvalidConfigSchemaWith(*reasons);
        return defaultConfig;
    }
    return stored;
}

std::optional<std::string> ARBCorvaneConfig::savedLDTrackID() const {
    // The stores come first; ARBAdjustConfig may still know an id when they hold none.
    if (auto trackId = trackIdStorage->savedTrackId()) return trackId;
    return ARBAdjustConfig::currentTrackId();
}

std::optional<std::string> ARBCorvaneConfig::savedSubLDTrackID() const { return subTrackIdStorage->savedTrackId(); }

ARBConfig ARBCorvaneConfig::targetedConfigFrom(const ARBConfig& config) const {
    return targetedConfig(config, ARBTargetingDevice::current());
}

// Update.

void ARBCorvaneConfig::updateWithTimeout(double timeout, Completion completion) {
    // Set by the first update and kept by later ones, so the seconds in missed reasons and in
    // X-Since-Launch count from that first call.
    if (!startLoadDate) startLoadDate = platform::Date::now();
    bool mustStart = false;
    // A call made while an update runs joins it: its completion is added to the same source, no
    // second request goes out and its timeout is not used.
    if (!loadingTaskSource || loadingTaskSource->isCompleted()) {
        // The source has to exist before the start below, since the process may complete it within
        // this very call, as it does when a track id is known but no configs list URL is set.
        loadingTaskSource = std::make_shared<ARBTaskCompletionSource>();
        mustStart = true;
    }
    // The client owns the source and the source owns this continuation; a strong pointer here
    // would keep both alive while the update is pending.
    std::weak_ptr<ARBCorvaneConfig> weak = weak_from_this();
    loadingTaskSource->continueWith([weak, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->completeWithSavedValues(completion, false, "[CorvaneConfig] Update completed LDTrackID %@ config %@");
    });
    if (mustStart) {
        adjustTimeout = timeout;
        startCongfigUpdateProcessWithTimeout(timeout);
    }
}

// Reads the stores and not the answer, so after a failure the caller still gets what is in force.
// Since savedConfig checks the schema, a newly received configuration that breaks it is delivered
// as the default one.
void ARBCorvaneConfig::completeWithSavedValues(const Completion& completion, bool redistribution,
                                               const char* logFormat) {
    const auto config = savedConfig();
    const auto trackId = redistribution ? savedSubLDTrackID() : savedLDTrackID();
    const ARBConfig delivered = config ? *config : defaultConfig;
    CORVANE_LOG(logFormat, describe(trackId), describe(std::optional<ARBConfig>(delivered)));
    if (completion) completion(trackId, delivered);
}

// There are three ways on. A known track id leads to the configs list. Without one, and with no
// attribution yet, an Adjust token and a timeout above 0 lead to the attribution wait. Otherwise,
// for example with a timeout of 0, the assignment is requested at once.
void ARBCorvaneConfig::startCongfigUpdateProcessWithTimeout(double timeout) {
    const auto config = savedConfig();
    if (const auto trackId = savedLDTrackID()) {
        CORVANE_LOG("[CorvaneConfig] Start updating config");
        updatedConfigWithLDTrackID(*trackId, savedSubLDTrackID(), config);
    } else if (!platform::services::Adjust::attribution() && adjustLDTrackToken && !adjustLDTrackToken->empty() &&
               timeout > 0) {
        startAttributionWait();
    } else {
        CORVANE_LOG("[CorvaneConfig] Start new config loading");
        loadConfigWithType(kCorvaneRequestAssignment);
    }
    // The flag is kept in the user defaults, so a missed report that did not get through, even in
    // an earlier launch, is tried again here.
    if (defaults()->boolValue(kInformAboutDefaultKey)) informAboutDefault();
}

// Checks every 0.1 seconds until Adjust has an attribution or adjustTimeout has passed; a timeout
// of 3 seconds allows about 30 checks. Either way the assignment is requested, and the timer is
// invalidated first so that it happens once.
void ARBCorvaneConfig::startAttributionWait() {
    const auto noted = platform::Date::now();
    std::weak_ptr<ARBCorvaneConfig> weak = weak_from_this();
    timeoutTimer = platform::Timer::scheduledTimer(0.1, true, [weak, noted](platform::Timer& timer) {
        auto self = weak.lock();
        if (!self) {
            timer.invalidate();
            return;
        }
        const bool attributed = platform::services::Adjust::attribution() != nullptr;
        if (!attributed && platform::Date::now().timeIntervalSince(noted) < self->adjustTimeout) return;
        timer.invalidate();
        self->timeoutTimer.reset();
        self->loadConfigWithType(kCorvaneRequestAssignment);
    });
    timeoutTimer->fire();
}

// Answers.

void ARBCorvaneConfig::handleAssignmentAnswer(int type, const Answer& answer) {
    // find is reached only through an object, so an absent body, a body of another JSON kind and a
    // missing member all end in the failure branches below.
    const auto* object = answer.json ? answer.json->objectValue() : nullptr;
    const auto* config = object ? object->find("config") : nullptr;
    const auto* trackId = object ? object->find("trackId") : nullptr;
    if (config && config->objectValue() && trackId && trackId->stringValue()) {
        handleConfigReceived(targetedConfigFrom(*config->objectValue()), *trackId->stringValue(),
                             kCorvaneConfigStateReceived, type);
        return;
    }
    // A failed redistribution changes nothing in the stores. Its source completes with nothing,
    // and the waiting completions get the values saved before.
    if (type == kCorvaneRequestRedistribute) {
        if (redistributeTaskSource) redistributeTaskSource->trySetResult(std::nullopt);
        return;
    }
    const double seconds = startLoadDate ? platform::Date::now().timeIntervalSince(*startLoadDate) : 0;
    // The reason is recorded before the default configuration is forced, because the missed report
    // that this may send carries it.
    if (answer.error) {
        addMissedInfo(4, "Load error", seconds,
                      JSONObject{{"code", static_cast<std::int64_t>(answer.error->code())},
                                 {"localizedDescription", answer.error->localizedDescription()}});
    } else {
        JSONObject headers;
        if (answer.response) {
            for (const auto& [name, value] : answer.response->allHeaderFields()) headers.set(name, value);
        }
        std::string received;
        if (answer.data) received = answer.data->utf8String().value_or("");
        addMissedInfo(5, "Wrong JSON", seconds,
                      JSONObject{{"headers", answer.response ? JSONNode(std::move(headers)) : JSONNode("")},
                                 {"receivedData", received}});
    }
    forceDefaultConfigWithTrackID(std::nullopt, savedConfig());
}

void ARBCorvaneConfig::handleListAnswer(const Answer& answer, const std::string& trackId,
                                        const std::optional<std::string>& subTrackId,
                                        const std::optional<ARBConfig>& saved) {
    const auto* list = answer.json ? answer.json->objectValue() : nullptr;
    if (!list) {
        forceDefaultConfigWithTrackID(trackId, saved);
        return;
    }
    // The first key present wins, in the order sub track id, track id, "DEFAULT". With sub track
    // id "b", track id "a" and a list holding "a" and "DEFAULT", the entry of "a" is taken. A key
    // whose value is not an object still ends the search and leads to the kept configuration.
    const JSONNode* entry = nullptr;
    if (subTrackId) entry = list->find(*subTrackId);
    if (!entry) entry = list->find(trackId);
    if (!entry) entry = list->find("DEFAULT");
    if (!entry || !entry->objectValue()) {
        // No usable entry: the saved configuration stays (the default one
        // when nothing was saved).
        handleConfigReceived(saved ? *saved : defaultConfig, trackId, kCorvaneConfigStateKept,
                             kCorvaneRequestConfigsList);
        return;
    }
    handleConfigReceived(targetedConfigFrom(*entry->objectValue()), trackId, kCorvaneConfigStateReceived,
                         kCorvaneRequestConfigsList);
}

// Received, kept and forced configurations all pass through here. The state is stored beside the
// configuration; the request type decides which identifier may be updated and which source is
// completed.
void ARBCorvaneConfig::handleConfigReceived(const ARBConfig& config, const std::optional<std::string>& trackId,
                                            int state, int requestType) {
    // Here the installation falls back without an assignment from the server. The flag is set
    // before the report goes out, so that it is still there if the report fails.
    if (state == kCorvaneConfigStateForced && requestType == kCorvaneRequestAssignment) {
        CORVANE_LOG("[CorvaneConfig] Loading new config failed");
        defaults()->set(platform::PropertyList(true), kInformAboutDefaultKey);
        informAboutDefault();
    }
    // An assignment that arrives after the default one was forced is dropped; taking it would move
    // a user who already has a track id to another configuration.
    if (requestType == kCorvaneRequestAssignment && savedLDTrackID()) {
        CORVANE_LOG("[CorvaneConfig] Skip new config, default used already");
        return;
    }
    CORVANE_LOG("[CorvaneConfig] Save new config %@", describe(std::optional<ARBConfig>(config)));
    // This has to come before the sources are completed below, since their continuations run
    // inside trySetResult and read the stores.
    configStorage->saveConfig(config);
    auto store = defaults();
    const auto build = UIDevice::buildVersion();
    store->set(build ? std::optional<platform::PropertyList>(*build) : std::nullopt, kVersionKey);
    store->set(platform::PropertyList(static_cast<std::int64_t>(state)), kStateKey);
    store->synchronize();

    switch (requestType) {
        case kCorvaneRequestRedistribute:
            // A sub track id equal to the saved one is neither stored nor reported again, so a
            // repeated answer causes no second event.
            if (trackId && trackId != savedSubLDTrackID()) {
                CORVANE_LOG("[CorvaneConfig] Save new SubLDTrackID %@", *trackId);
                subTrackIdStorage->saveTrackId(*trackId);
                ARBCorvaneAnalyticsService::reportAssignedRedistributionTrackId(*trackId);
                reportSubLDTrackToAdjust(*trackId);
            }
            if (redistributeTaskSource) redistributeTaskSource->trySetResult(config);
            break;
        case kCorvaneRequestConfigsList:
            if (loadingTaskSource) loadingTaskSource->trySetResult(config);
            break;
        case kCorvaneRequestAssignment:
            if (trackId && trackId != savedLDTrackID()) {
                CORVANE_LOG("[CorvaneConfig] Save new LDTrackID %@", *trackId);
                ARBAdjustConfig::setupAndSave(*trackId);
                trackIdStorage->saveTrackId(*trackId);
                ARBCorvaneAnalyticsService::reportAssignedTrackId(*trackId);
                reportLDTrackToAdjust(*trackId);
            }
            if (loadingTaskSource) loadingTaskSource->trySetResult(config);
            break;
        default: break;
    }
}

// Takes the given id, else the saved one, else the default one. Only the last case counts as an
// assignment, which is what makes handleConfigReceived store the id and raise the missed report;
// the others pass as a list answer and leave the stored id alone. A saved configuration is
// preferred to the default one.
void ARBCorvaneConfig::forceDefaultConfigWithTrackID(const std::optional<std::string>& trackId,
                                                     const std::optional<ARBConfig>& saved) {
    std::optional<std::string> chosen = trackId;
    int type = kCorvaneRequestConfigsList;
    if (!chosen) chosen = savedLDTrackID();
    if (!chosen) {
        chosen = ARBAdjustConfig::defaultTrackID();
        type = kCorvaneRequestAssignment;
    }
    handleConfigReceived(saved ? *saved : defaultConfig, chosen, kCorvaneConfigStateForced, type);
}

// Requests on their way are not cancelled. A late assignment answer is dropped by
// handleConfigReceived, because a track id is known by then, while a late list answer is still
// saved for the next read.
void ARBCorvaneConfig::forceDefaultConfigIfNotReadyNewUpdateStarted(bool newUpdateStarted) {
    if (startLoadDate) {
        const double seconds = platform::Date::now().timeIntervalSince(*startLoadDate);
        if (newUpdateStarted) {
            addMissedInfo(1, "New config update started", seconds, {});
        } else {
            addMissedInfo(2, "forceDefaultConfigIfNotReady called by developer", seconds, {});
        }
    } else {
        addMissedInfo(3, "forceDefaultConfigIfNotReady called before update", 0, {});
    }
    forceDefaultConfigWithTrackID(std::nullopt, savedConfig());
}

void ARBCorvaneConfig::addMissedInfo(std::int64_t code, const std::string& errorDescription, double seconds,
                                     const JSONObject& customInfo) {
    // The first reason is kept and later ones are dropped until clearStorage removes it, so the
    // report tells what went wrong first.
    if (missedReasonStorage->savedConfig()) return;
    missedReasonStorage->saveConfig(JSONObject{
        {"code", code}, {"description", errorDescription}, {"customInfo", customInfo}, {"seconds", seconds}});
}

// Reports.

void ARBCorvaneConfig::informAboutDefault() {
    if (loadingInformDefault) return;
    auto request = baseCorvaneRequestWithType(kCorvaneRequestMissed);
    if (!request) return;
    CORVANE_LOG("[CorvaneConfig] Start informing server about default config");
    loadingInformDefault = true;
    sendReport(std::move(*request), [](ARBCorvaneConfig& self, bool success) {
        self.loadingInformDefault = false;
        // A failure clears only the flag in memory; the stored one stays true, so the next update
        // sends the report again.
        if (!success) return;
        CORVANE_LOG("[CorvaneConfig] Completed informing server about default config");
        defaults()->set(platform::PropertyList(false), kInformAboutDefaultKey);
    });
}

void ARBCorvaneConfig::informAboutInvalidConfigSchemaWith(const std::vector<std::string>& reasons) {
    // savedConfig comes here on each read of an invalid configuration, so two flags are needed:
    // one while a report is on its way, one once it has arrived. After a failure both are false
    // and the next read tries again.
    if (isServerInformedAboutInvalidConfigSchema || loadingInformInvalidConfigSchema) return;
    ARBFormFields fields;
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        // The validator gives description and path in turn, so "reason[0]" and "reason[1]" belong
        // to the first violation, "reason[2]" and "reason[3]" to the second.
        fields.emplace_back("reason[" + std::to_string(i) + "]", reasons[i]);
    }
    auto request = baseCorvaneRequestWithType(kCorvaneRequestInvalid, fields);
    if (!request) return;
    CORVANE_LOG("[CorvaneConfig] Start informing server about invalid config schema");
    loadingInformInvalidConfigSchema = true;
    sendReport(std::move(*request), [](ARBCorvaneConfig& self, bool success) {
        self.loadingInformInvalidConfigSchema = false;
        if (!success) return;
        CORVANE_LOG("[CorvaneConfig] Completed informing server about invalid config schema");
        self.isServerInformedAboutInvalidConfigSchema = true;
    });
}

// Without a token nothing is sent; the track id itself is saved by the caller in any case.
void ARBCorvaneConfig::reportLDTrackToAdjust(const std::string& trackId) const {
    if (!adjustLDTrackToken) return;
    auto event = platform::services::ADJEvent::eventWithEventToken(*adjustLDTrackToken);
    if (!event) return;
    event->addCallbackParameter("ldtrackid", trackId);
    platform::services::Adjust::trackEvent(*event);
}

void ARBCorvaneConfig::reportSubLDTrackToAdjust(const std::string& subTrackId) const {
    if (!adjustSubLDTrackToken) return;
    auto event = platform::services::ADJEvent::eventWithEventToken(*adjustSubLDTrackToken);
    if (!event) return;
    event->addCallbackParameter("subldtrackid", subTrackId);
    platform::services::Adjust::trackEvent(*event);
}

// Redistribution and clearing.

void ARBCorvaneConfig::redistributeWith(const ARBFormFields& fields, Completion completion) {
    // Both kinds of request write the same configuration store, so an update answered later could
    // overwrite the redistributed configuration. The waiting call starts again from the top,
    // because another update may have begun in the meantime.
    if (loadingTaskSource && !loadingTaskSource->isCompleted()) {
        std::weak_ptr<ARBCorvaneConfig> weak = weak_from_this();
        loadingTaskSource->continueWith([weak, fields, completion = std::move(completion)]() mutable {
            if (auto self = weak.lock()) self->redistributeWith(fields, std::move(completion));
        });
        return;
    }
    bool mustSend = false;
    // A call made while a redistribution runs shares its outcome; its own fields are not sent.
    if (!redistributeTaskSource || redistributeTaskSource->isCompleted()) {
        redistributeTaskSource = std::make_shared<ARBTaskCompletionSource>();
        mustSend = true;
    }
    std::weak_ptr<ARBCorvaneConfig> weak = weak_from_this();
    redistributeTaskSource->continueWith([weak, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->completeWithSavedValues(completion, true,
                                      "[CorvaneConfig] Redistribute completed SubLDTrackID %@ config %@");
    });
    if (mustSend) loadConfigWithType(kCorvaneRequestRedistribute, fields);
}

void ARBCorvaneConfig::clearStorage() {
    // savedLDTrackID falls back to ARBAdjustConfig, so clearing the stores alone could leave the
    // old id visible. The response cache is not touched here.
    ARBAdjustConfig::clearStorage();
    trackIdStorage->saveTrackId(std::nullopt);
    subTrackIdStorage->saveTrackId(std::nullopt);
    configStorage->saveConfig(std::nullopt);
    missedReasonStorage->saveConfig(std::nullopt);
    defaults()->set(platform::PropertyList(false), kInformAboutDefaultKey);
}

// Requests.

ARBFormFields ARBCorvaneConfig::deviceContextDictionaryWithType(int type) const {
    ARBFormFields fields;
    if (type == kCorvaneRequestConfigsList || !pathOf(type)) return fields;
    // The sub track id takes the place of the track id when there is one. Both are read straight
    // from the stores, without the fallback of savedLDTrackID, and the field is left out while
    // they hold neither.
    auto trackId = subTrackIdStorage->savedTrackId();
    if (!trackId) trackId = trackIdStorage->savedTrackId();
    addField(fields, "track_id", trackId);
    addField(fields, "api_key", apiKey);
    addField(fields, "bundle_id", UIDevice::bundleIdentifier());
    addField(fields, "sdk_version", sdkVersion());
    addField(fields, "platform", std::string(UIDevice::isIPad() ? "ipad" : "iphone"));
    addField(fields, "os_version", UIDevice::osVersion());
    addField(fields, "app_version", UIDevice::buildVersion());
    addField(fields, "store_version", UIDevice::appVersion());
    addField(fields, "build_version", UIDevice::buildVersion());
    addField(fields, "device_id", UIDevice::deviceId());
    addField(fields, "device_name", UIDevice::deviceName());
    addField(fields, "device_lang", UIDevice::languageCode());
    addField(fields, "device_country", UIDevice::countryCode());
    addField(fields, "idfa", UIDevice::idfa());
    addField(fields, "idfv", UIDevice::idfv());
    addField(fields, "original_app_version", UIDevice::originalAppVersion());
    addField(fields, "deferred_deeplink", deferredDeeplink);
    // These fields are present only once Adjust has an attribution, which is what
    // startAttributionWait holds the assignment back for.
    if (const auto attribution = platform::services::Adjust::attribution()) {
        addField(fields, "trackerToken", attribution->trackerToken);
        addField(fields, "trackerName", attribution->trackerName);
        addField(fields, "network", attribution->network);
        addField(fields, "campaign", attribution->campaign);
        addField(fields, "adgroup", attribution->adgroup);
        addField(fields, "creative", attribution->creative);
        addField(fields, "clickLabel", attribution->clickLabel);
        addField(fields, "adid", attribution->adid);
    }
    if (type == kCorvaneRequestMissed) {
        if (const auto reason = missedReasonStorage->savedConfig()) {
            auto text = detail::jsonText(JSONNode(*reason));
            if (!text.empty()) fields.emplace_back("reason", std::move(text));
        }
    }
    return fields;
}

// Nothing means that the request cannot be made: no configs list URL, a service address that does
// not form a URL, or an unknown type.
std::optional<platform::URLRequest> ARBCorvaneConfig::baseCorvaneRequestWithType(int type,
                                                                                 const ARBFormFields& customFields) {
    std::optional<platform::URLRequest> request;
    if (type == kCorvaneRequestConfigsList) {
        if (!configsListUrl) return std::nullopt;
        request.emplace(*configsListUrl);
    } else if (const char* path = pathOf(type)) {
        const auto url = serviceURL(baseUrl, path);
        if (!url) return std::nullopt;
        request.emplace(*url);
        addSignatureWith(*request, apiKey, apiSecret, path);
        request->setHTTPMethod("POST");
        request->setValue("application/x-www-form-urlencoded", "Content-Type");
        auto fields = deviceContextDictionaryWithType(type);
        // The caller's fields are added at the end without a check for equal keys, so a key in
        // both lists is sent twice.
        fields.insert(fields.end(), customFields.begin(), customFields.end());
        request->setHTTPBody(platform::Data::fromString(formText(fields)));
    } else {
        return std::nullopt;
    }
    // The client checks its own cached copy with the server below. URLSession's cache is passed
    // over, since it could otherwise answer by itself.
    request->setCachePolicy(platform::URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
    request->setTimeoutInterval(kRequestTimeout);
    // Before the first update the value is 0; 1.5 seconds are written as "1.500000".
    const double sinceLaunch = startLoadDate ? platform::Date::now().timeIntervalSince(*startLoadDate) : 0;
    char sinceLaunchText[64];
    std::snprintf(sinceLaunchText, sizeof sinceLaunchText, "%f", sinceLaunch);
    request->setValue(std::string(sinceLaunchText), "X-Since-Launch");
    // The header is sent only when a body is stored: a 304 answer brings none, so the cached one
    // has to be there to read.
    if (cache->isResourceDataPresentForURL(*request->url())) {
        if (const auto modified = cache->modificationDateForResourceDataWithURL(*request->url())) {
            request->setValue(dateFormatter().string(*modified), "If-Modified-Since");
        }
    }
    return request;
}

void ARBCorvaneConfig::sendReadingAnswer(platform::URLRequest request, int type, AnswerHandler decide) {
    std::weak_ptr<ARBCorvaneConfig> weak = weak_from_this();
    const auto url = *request.url();
    // The callback holds the cache itself, so a body that arrives after the client is gone is
    // still stored.
    auto responseCache = cache;
    auto task = urlSession->dataTask(
        std::move(request), [weak, url, type, responseCache, decide = std::move(decide)](
                                std::optional<platform::Data> data, std::optional<platform::net::HTTPURLResponse> response,
                                std::optional<platform::Error> error) mutable {
            std::optional<platform::Data> body;
            const int status = response ? response->statusCode() : 0;
            // If the cached body has vanished since the request was made, the answer has no JSON
            // and is handled as a failed one.
            if (status == 304) {
                body = responseCache->resourceDataForURL(url);
            } else if (!error && data && status == 200) {
                body = data;
                responseCache->addResourceDataForURL(url, data, lastModifiedDateFromResponse(*response));
            }
            // The region is stored before the decision is queued, because targeting reads it when
            // it picks the variant for this same answer.
            if ((type == kCorvaneRequestAssignment || type == kCorvaneRequestRedistribute) && response) {
                if (const auto region = response->value(kRegionHeader)) {
                    defaults()->set(platform::PropertyList(*region), kRegionKey);
                }
            }
            Answer answer{std::nullopt, std::move(error), std::move(response), std::move(data)};
            if (body) {
                try {
                    answer.json = platform::JSONSerialization::jsonObject(*body);
                } catch (const platform::Error&) {
                }
            }
            // The task sources, flags and stores are used on the main thread without a lock, so
            // the decision moves there. If the client is gone by then, the answer is dropped.
            platform::DispatchQueue::main().async([weak, decide = std::move(decide), answer = std::move(answer)]() mutable {
                if (auto self = weak.lock()) decide(*self, std::move(answer));
            });
        });
    task->resume();
}

void ARBCorvaneConfig::sendReport(platform::URLRequest request, std::function<void(ARBCorvaneConfig&, bool)> done) {
    std::weak_ptr<ARBCorvaneConfig> weak = weak_from_this();
    auto task = urlSession->dataTask(
        std::move(request), [weak, done = std::move(done)](std::optional<platform::Data>,
                                                           std::optional<platform::net::HTTPURLResponse> response,
                                                           std::optional<platform::Error> error) mutable {
            const bool success = succeeded(response, error);
            // Only the outcome is passed on, since reports have no body to read; done resets the
            // client's flags and therefore runs on the main queue.
            platform::DispatchQueue::main().async([weak, done = std::move(done), success] {
                if (auto self = weak.lock()) done(*self, success);
            });
        });
    task->resume();
}

void ARBCorvaneConfig::loadConfigWithType(int type, const ARBFormFields& marketingAttribution) {
    if (type != kCorvaneRequestAssignment && type != kCorvaneRequestRedistribute) return;
    auto request = baseCorvaneRequestWithType(type, marketingAttribution);
    if (!request) return;
    sendReadingAnswer(std::move(*request), type,
                      [type](ARBCorvaneConfig& self, Answer answer) { self.handleAssignmentAnswer(type, answer); });
}

void ARBCorvaneConfig::updatedConfigWithLDTrackID(const std::string& trackId,
                                                  const std::optional<std::string>& subTrackId,
                                                  const std::optional<ARBConfig>& saved) {
    auto request = baseCorvaneRequestWithType(kCorvaneRequestConfigsList);
    // The update still has to finish for its waiting completions, so the saved or the default
    // configuration is forced under the same track id, within this call.
    if (!request) {
        forceDefaultConfigWithTrackID(trackId, saved);
        return;
    }
    sendReadingAnswer(std::move(*request), kCorvaneRequestConfigsList,
                      [trackId, subTrackId, saved](ARBCorvaneConfig& self, Answer answer) {
                          self.handleListAnswer(answer, trackId, subTrackId, saved);
                      });
}

}  // namespace arbolt
