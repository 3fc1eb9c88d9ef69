/*
 * Connects the app to its analytics and attribution services: it starts them, keeps the engagement
 * user and attributes current, and forwards events and screens. start() needs an object already
 * owned by a shared_ptr and sets up the services before it registers the session observers. When
 * attribution changes later, identifyEngagementUser() reads the account afresh and sends it again.
 * Flags that must outlast the process sit in UserDefaults. Service callbacks hold the manager
 * weakly and reach it through the main queue, so a late answer can't revive or touch a destroyed
 * manager.
 */
#include "QuorvoManagers/AnalyticsManager.hpp"

#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "ProcessArguments.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/ADClient.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/AppsFlyerLib.hpp"
#include "platform/services/FirebaseAnalytics.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/Device.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"

namespace quorvo::managers {
namespace {

using platform::PropertyList;
using platform::services::Leanplum;

platform::SharedInstance<AnalyticsManager> sharedAnalytics("quorvo.managers.AnalyticsManager.shared");

// Gives nullopt both for a missing key and for a value that isn't a string, so callers have one
// case to handle.
std::optional<std::string> infoText(std::string_view key) {
    const auto* value = platform::Bundle::main()->object(key);
    if (const auto* text = value ? value->stringValue() : nullptr) return *text;
    return std::nullopt;
}

// A key whose token yields no event object is dropped silently.
void sendAttributionEvent(AdjustKey key) {
    if (auto event = platform::services::ADJEvent::eventWithEventToken(rawValue(key))) {
        platform::services::Adjust::trackEvent(*event);
    }
}

}  // namespace

std::shared_ptr<AnalyticsManager> AnalyticsManager::shared() {
    return sharedAnalytics.get([] { return std::make_shared<AnalyticsManager>(Private{}); },
                               [](AnalyticsManager& manager) { manager.start(); });
}

// Gives a separate, started manager that shared() doesn't know about.
std::shared_ptr<AnalyticsManager> AnalyticsManager::make() {
    auto manager = std::make_shared<AnalyticsManager>(Private{});
    manager->start();
    return manager;
}

AnalyticsManager::~AnalyticsManager() {
    // Uses the same address that start() passed as owner, so one call covers both session
    // observers.
    platform::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

void AnalyticsManager::start() {
    // A second call would register the observers again and each session change would then be
    // handled twice.
    if (hasInitialized) return;
    hasInitialized = true;
    requestSearchAdsAttribution();
    configureAppsFlyer();
    startEngagementService();

    auto center = platform::NotificationCenter::defaultCenter();
    // The observer blocks capture this weak pointer; a strong one would let the notification
    // center keep the manager alive, and its destructor would never get to unregister them.
    std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    const std::shared_ptr<const void> owner = shared_from_this();
    center->addObserver(owner, std::string(sdk::NotificationSessionCreated), nullptr, [weak](const auto&) {
        if (auto self = weak.lock()) self->notificationSessionCreated();
    });
    center->addObserver(owner, std::string(sdk::NotificationSessionDeleted), nullptr, [weak](const auto&) {
        if (auto self = weak.lock()) self->notificationSessionDeleted();
    });

    ui::ScreenViewTracking::setShared(shared_from_this());

    // Logged only while ad tracking is allowed, since advertisingIdentifier() is empty otherwise.
    if (const auto identifier = advertisingIdentifier()) {
        platform::services::FirebaseAnalytics::logEvent(
            std::string(advertisingIdEvent), PropertyList::Dictionary{{std::string(advertisingIdEvent), *identifier}});
    }
}

void AnalyticsManager::requestSearchAdsAttribution() {
    if (platform::UserDefaults::standard()->boolValue(downloadedAppleSearchAdsAttributionKey)) return;
    std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    platform::services::ADClient::shared().requestAttributionDetails(
        [weak](std::optional<PropertyList::Dictionary>, std::optional<platform::Error> error) {
            // Success and the user's own ad-tracking limit both end the request, because asking
            // again wouldn't change the latter. Any other error schedules a new attempt after
            // searchAdsRetryDelay, repeated for as long as the manager lives.
            if (!error || error->code() == platform::services::ADClient::errorLimitAdTracking) return;
            platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + searchAdsRetryDelay, [weak] {
                if (auto self = weak.lock()) self->requestSearchAdsAttribution();
            });
        });
}

// Sets both identifiers or neither: each is read and checked before the tracker is touched.
void AnalyticsManager::configureAppsFlyer() {
    const auto devKey = infoText("AppsFlyerDevKey");
    if (!devKey) return;
    const auto appID = infoText("App Store ID");
    if (!appID) return;
    auto& tracker = platform::services::AppsFlyerLib::shared();
    tracker.setAppsFlyerDevKey(*devKey);
    tracker.setAppleAppID(*appID);
}

// Brings up Leanplum at most once per process and not at all under UI tests. Device id, app id and
// the response handler are set before start(), so the session opens with the right identity and
// its answer finds a handler waiting.
void AnalyticsManager::startEngagementService() {
    if (detail::hasLaunchArgument(detail::uiTestingArgument)) return;
    if (Leanplum::hasStarted()) return;
    // With ad tracking off the device id is a fresh random UUID, so it differs from one launch to
    // the next.
    const std::string deviceId = advertisingIdentifier().value_or(platform::UUID().uuidString());
    const auto appId = infoText("LeanplumAppID");
    const auto productionKey = infoText("LeanplumProductionKey");
    if (!appId || !productionKey) return;
    Leanplum::setDeviceId(deviceId);
    Leanplum::setAppId(*appId, *productionKey);
    std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    Leanplum::onStartResponse([weak](bool) {
        // The SDK answers on its own thread; the account store is the main
        // thread's.
        platform::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) self->identifyEngagementUser();
        });
    });
    // Without attribution yet, content chosen now may not fit the user, so it is marked for an
    // update; attributionDidChange() marks it again once the data arrives.
    if (!sdk::AccountService::attribution()) setNeedsContentUpdate(true);
    // A known phone number serves as the user id from the start. Otherwise the session begins
    // without one, and identifyEngagementUser() can supply it later.
    if (const auto phone = accountPhoneNumber()) {
        Leanplum::start(*phone, userAttributes());
    } else {
        Leanplum::start(std::nullopt, userAttributes());
    }
}

std::optional<std::string> AnalyticsManager::advertisingIdentifier() {
    const auto& manager = platform::system::AdIdentifierManager::shared();
    if (!manager.isAdvertisingTrackingEnabled()) return std::nullopt;
    // Uppercased so that the device id, the user attribute and the logged event carry one
    // spelling.
    return platform::uppercased(manager.advertisingIdentifier());
}

std::optional<std::string> AnalyticsManager::identifierForVendor() {
    return platform::system::Device::current().identifierForVendor();
}

// Empty both when nobody is signed in and when the account has no number.
std::optional<std::string> AnalyticsManager::accountPhoneNumber() const {
    const auto info = sdk::AccountManager::shared()->info;
    if (!info) return std::nullopt;
    return info->phoneNumber;
}

// Collects the attributes anew from the device, account, attribution and settings on each call, so
// nothing here needs invalidating when one of them changes.
AnalyticsManager::Parameters AnalyticsManager::userAttributes() const {
    Parameters attributes;
    // Absent values are left out rather than sent as empty strings.
    auto put = [&](std::string_view key, const std::optional<std::string>& value) {
        if (value) attributes.insert_or_assign(std::string(key), PropertyList(*value));
    };
    put("apple_advertising_id", advertisingIdentifier());
    put("apple_id_for_vendor", identifierForVendor());
    if (const auto carrier = platform::system::TelephonyNetworkInfo().subscriberCellularProvider()) {
        put("account_carrier", carrier->carrierName());
    }
    if (const auto info = sdk::AccountManager::shared()->info) {
        put("phoneNumber", info->phoneNumber);
        put("email", info->email);
    }
    if (const auto attribution = sdk::AccountService::attribution()) {
        put("attribution_trackerToken", attribution->trackerToken);
        put("attribution_trackerName", attribution->trackerName);
        put("attribution_network", attribution->network);
        put("attribution_campaign", attribution->campaign);
        put("attribution_adgroup", attribution->adgroup);
        put("attribution_creative", attribution->creative);
        put("attribution_clickLabel", attribution->clickLabel);
        put("attribution_adid", attribution->adid);
    }
    // Unlike the entries above, this one is present on every call; an opt-in that was never stored
    // is sent as false.
    attributes.insert_or_assign(
        "promotional_notifications",
        PropertyList(platform::UserDefaults::standard()->boolValue(SettingsManager::keySMSOptIn)));
    return attributes;
}

void AnalyticsManager::updateUserAttributes() { Leanplum::setUserAttributes(userAttributes()); }

bool AnalyticsManager::engagementServiceHasStarted() const { return Leanplum::hasStarted(); }

// Does nothing without a phone number, so a signed-out state doesn't overwrite the current user
// id.
void AnalyticsManager::identifyEngagementUser() {
    const auto phone = accountPhoneNumber();
    if (!phone) return;
    Leanplum::setUserId(*phone);
    Leanplum::setUserAttributes(userAttributes());
}

void AnalyticsManager::attributionDidChange() {
    // Before the service has started there is nothing to correct: startEngagementService() reads
    // the attribution itself when it builds the attributes.
    if (!engagementServiceHasStarted()) return;
    // Attribution that arrives with no session open is not sent from here.
    if (!sdk::QuorvoSDK::shared()->currentSession()) return;
    identifyEngagementUser();
    setNeedsContentUpdate(true);
}

bool AnalyticsManager::needsContentUpdate() const {
    return platform::UserDefaults::standard()->boolValue(needsContentUpdateKey);
}

void AnalyticsManager::setNeedsContentUpdate(bool value) {
    platform::UserDefaults::standard()->set(PropertyList(value), needsContentUpdateKey);
}

// The completion is called on the main queue even if the manager is gone by then; only clearing
// the flag depends on the manager. The flag is cleared before the completion runs, so the caller
// already sees the new state.
void AnalyticsManager::forceContentUpdate(std::function<void()> completion) {
    std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    Leanplum::forceContentUpdate([weak, completion = std::move(completion)] {
        platform::DispatchQueue::main().async([weak, completion] {
            if (auto self = weak.lock()) self->setNeedsContentUpdate(false);
            if (completion) completion();
        });
    });
}

void AnalyticsManager::notificationSessionCreated() {
    std::weak_ptr<AnalyticsManager> weak = weak_from_this();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + sessionCreatedDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The number is read when the delay ends, not when the notification came, so it reflects
        // the account at that moment. If there is none by then, the user id stays as it was.
        if (const auto phone = self->accountPhoneNumber()) Leanplum::setUserId(*phone);
    });
}

void AnalyticsManager::notificationSessionDeleted() {
    // The promotions opt-in is the consent of the account that signed out:
    // the next account on the device is asked again, and until then reports
    // none. (The other device-level settings stay.)
    platform::UserDefaults::standard()->removeObject(SettingsManager::keySMSOptIn);
}

// Leaves the parameters as they are when there is no client or no cached id; otherwise it replaces
// a value the caller already put under the same key.
void AnalyticsManager::addTrackId(Parameters& parameters) const {
    const auto client = CorvaneManager::shared()->cvConfigs;
    if (!client) return;
    if (const auto trackId = client->cachedTrackId()) {
        parameters.insert_or_assign(std::string(trackIdParameter), PropertyList(*trackId));
    }
}

void AnalyticsManager::trackScreen(AnalyticsScreen screen, bool withTrackId) {
    trackScreenName(rawValue(screen), withTrackId);
}

// The track id goes to Leanplum alone; Firebase receives just the screen name.
void AnalyticsManager::trackScreenName(const std::string& name, bool withTrackId) {
    Parameters parameters;
    if (withTrackId) addTrackId(parameters);
    Leanplum::advanceTo(name, parameters);
    platform::services::FirebaseAnalytics::logEvent("screen_view", Parameters{{"screen_name", PropertyList(name)}});
}

// Takes the parameters by value, so adding the track id changes this copy and not the caller's.
// The review manager sees the event too, which lets events count towards its own triggers.
void AnalyticsManager::trackEvent(AnalyticsEvent event, Parameters parameters, bool withTrackId) {
    if (withTrackId) addTrackId(parameters);
    ReviewManager::shared()->track(event);
    Leanplum::track(rawValue(event), parameters);
}

// Skips the review manager and the track id, so use trackEvent() where either matters.
void AnalyticsManager::trackEngagementEvent(const std::string& name, const Parameters& parameters) {
    Leanplum::track(name, parameters);
}

void AnalyticsManager::trackLaunch() { sendAttributionEvent(AdjustKey::launchKey); }

// Sends its two events once per stored defaults, not once per launch. The flag is written last, so
// an exit midway leads to a repeat rather than a loss.
void AnalyticsManager::trackEnterNumber() {
    auto defaults = platform::UserDefaults::standard();
    if (defaults->boolValue(didTriggerEnterNumberEvent)) return;
    sendAttributionEvent(AdjustKey::enterNumberKey);
    platform::services::FirebaseAnalytics::logEvent("enter_phone_number", std::nullopt);
    defaults->set(PropertyList(true), didTriggerEnterNumberEvent);
}

}  // namespace quorvo::managers
