#pragma once
// The application-wide facade over the outside analytics and attribution
// services. It starts the engagement service (Leanplum) and identifies the
// user there; screen states, named events and user attributes go to it.
// Screen views and two fixed events ("device.advertising_id",
// "enter_phone_number") go to Firebase Analytics; the launch and the first
// phone-number events go to the attribution service (Adjust); AppsFlyer is
// configured; search-ads attribution is asked for, and retried every 15 s
// while it fails for another reason than limited ad tracking. Every named
// event is counted by the review rules before it is sent.
//
// Persisted (standard user defaults): "AnalyticsManager.didTriggerEnterNumberEvent"
// (the phone-number event was sent: once per installation),
// "AnalyticsManager.downloadedAppleSearchAdsAttributionKey" (suppresses the
// search-ads request), "leanplum.needs_content_update".
//
// Its start makes it the tracker the screens report their screen views to
// (ui::ScreenViewTracking).
//
// Main thread only; the delayed steps run on the main queue and hold the
// manager weakly.
//
//   AnalyticsManager::shared()->trackEvent(AnalyticsEvent::callRecordingButton);
//   AnalyticsManager::shared()->trackScreen(AnalyticsScreen::settingsScreen);
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoManagers/AnalyticsVocabulary.hpp"
#include "QuorvoUI/ScreenViewTracking.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace quorvo::managers {

class AnalyticsManager : public ui::ScreenViewTracking, public std::enable_shared_from_this<AnalyticsManager> {
    struct Private {};

public:
    using Parameters = platform::PropertyList::Dictionary;

    static constexpr std::string_view downloadedAppleSearchAdsAttributionKey =
        "AnalyticsManager.downloadedAppleSearchAdsAttributionKey";
    static constexpr std::string_view didTriggerEnterNumberEvent = "AnalyticsManager.didTriggerEnterNumberEvent";
    static constexpr std::string_view needsContentUpdateKey = "leanplum.needs_content_update";
    static constexpr std::string_view trackIdParameter = "LDTrackID";
    static constexpr std::string_view advertisingIdEvent = "device.advertising_id";
    static constexpr double sessionCreatedDelay = 0.3;
    static constexpr double searchAdsRetryDelay = 15.0;

    /// The process-wide manager; its creation runs start(). A reset drops it.
    static std::shared_ptr<AnalyticsManager> shared();
    /// A started manager (tests).
    static std::shared_ptr<AnalyticsManager> make();
    explicit AnalyticsManager(Private) {}
    ~AnalyticsManager();

    bool hasInitialized = false;

    /// First-time set-up; later calls return at once.
    void start();
    /// The attribution event of `launchKey`, one per call.
    void trackLaunch();
    void trackScreen(AnalyticsScreen screen, bool withTrackId = false);
    void trackScreenName(const std::string& name, bool withTrackId = false) override;
    void trackEvent(AnalyticsEvent event, Parameters parameters = {}, bool withTrackId = false);
    /// A free-named event for the engagement service only.
    void trackEngagementEvent(const std::string& name, const Parameters& parameters);
    /// The attribution event of `enterNumberKey` and "enter_phone_number",
    /// at most once per installation.
    void trackEnterNumber();
    /// The user's attributes, built anew (absent sources are left out).
    Parameters userAttributes() const;
    void updateUserAttributes();
    bool engagementServiceHasStarted() const;
    /// With a stored phone number: the engagement user id and attributes.
    void identifyEngagementUser();
    /// A new attribution record was stored.
    void attributionDidChange();
    bool needsContentUpdate() const;
    void setNeedsContentUpdate(bool value);
    void forceContentUpdate(std::function<void()> completion);

    void notificationSessionCreated();
    void notificationSessionDeleted();

    // Steps of start().
    void requestSearchAdsAttribution();
    void configureAppsFlyer();
    void startEngagementService();
    /// The advertising identifier (upper-case UUID text) when advertising
    /// tracking is enabled.
    static std::optional<std::string> advertisingIdentifier();
    static std::optional<std::string> identifierForVendor();

private:
    void addTrackId(Parameters& parameters) const;
    std::optional<std::string> accountPhoneNumber() const;
};

}  // namespace quorvo::managers
