#pragma once
// The application's delegate, its only entry point from the system. At
// launch it brings the process up in a fixed order (the keychain session,
// logging, the outside SDKs, the process-wide managers, observers, the root
// coordinator, the local database, the launch reports); afterwards it turns
// activation, foreground, background, URL opening, shortcuts, push-token
// registration, remote notifications and notification taps into calls on the
// managers, and publishes the application events screens react to.
// Main thread only.
//
//   auto delegate = AppDelegate::make();
//   delegate->didFinishLaunching();   // kept for the whole process
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoApp/AppLaunchSource.hpp"
#include "QuorvoApp/DeveloperModeManager.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/app/Application.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/Observable.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/UserNotifications.hpp"

namespace quorvo::app {

/// What the application tells its screens; `background` is never sent.
enum class AppEvent { active, foreground, background };

/// The application became active (filters `active`).
platform::rx::Observable<platform::rx::Unit> didBecomeActiveSignal(const platform::rx::Observable<AppEvent>& events);
/// The application will enter the foreground (filters `foreground`).
platform::rx::Observable<platform::rx::Unit> willEnterForegroundSignal(const platform::rx::Observable<AppEvent>& events);

class SplashCoordinator;

/// The localisation service's project (build settings, replaceable at run
/// time; a reset restores the defaults). The token is a credential: it is
/// never logged or shown.
struct LokaliseSettings {
    /// Project identifier: 22 hexadecimal digits, a point and 8 digits.
    std::string projectID;
    /// SDK token: 40 lower-case hexadecimal digits.
    std::string token;

    static LokaliseSettings defaults();
    static LokaliseSettings current();
    static void setCurrent(LokaliseSettings settings);
};

class AppDelegate : public platform::services::UserNotificationCenterDelegate,
                    public platform::services::AdjustDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    /// Property-list keys of the attribution set-up.
    static constexpr std::string_view adjustAppTokenKey = "AdjustAppToken";
    static constexpr std::string_view adjustSubscriptionAPIKeyKey = "AdjustSubscriptionAPIKey";

    /// The user-information key of a keychain-synchronisation push (the
    /// integer 1 marks one).
    static constexpr std::string_view synchronizationPushKey = "keychain_to_userdefaults_synchronization";

    static constexpr std::string_view uiTestingArgument = "--uitesting";
    static constexpr std::string_view databaseErrorPrefix = "error creating database ";

    static std::shared_ptr<AppDelegate> make() { return std::make_shared<AppDelegate>(); }

    /// The delegate the launcher made (the shared application's delegate).
    static std::shared_ptr<AppDelegate> current();

    /// The main window; made at launch when the platform has none.
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SplashCoordinator> rootCoordinator;
    platform::rx::DisposeBag disposeBag;
    platform::rx::PublishSubject<AppEvent> appEventPublisher;

    /// One step of the start-up sequence as it ran, with its own cost.
    struct LaunchStep {
        std::string name;
        double seconds = 0;
    };
    /// The steps of the last launch, in the order they ran.
    std::vector<LaunchStep> launchSteps;

    /// What the shortcuts and the "record"/"recordings" hosts start; set by
    /// the modules of the recording line and of the recordings list.
    struct Actions {
        std::function<void()> callAccessNumber;
        std::function<void()> presentPhoneRecordings;
    };
    static Actions& actions();

    /// The start-up sequence. Always answers true.
    bool didFinishLaunching();

    /// With "--uitesting" among the launch arguments, removes the whole
    /// user-defaults domain of the main bundle.
    static void resetForUITesting();
    /// The localisation SDK: the project of `LokaliseSettings`, the main
    /// bundle's lookups through it, pre-release texts for a sandbox receipt
    /// and released texts otherwise.
    static void setupLokalise();
    /// The two home-screen quick actions.
    static void setupShortcutItems();
    /// The support-chat and help-centre SDK from "ZendeskAppID",
    /// "ZendeskClientID" and "ZendeskURL" (core and help centre, anonymous
    /// identity) and "ZendeskChatKey" (chat); a missing text skips its part.
    static void setupZendesk();
    /// The calendar provider's sign-in client: identifiers, first scope, the
    /// calendar manager as its delegate, the earlier sign-in restored.
    static void setupGoogleSignIn();
    void handleShortcutItem(const platform::app::ShortcutItem& item);

    /// Badge reset, developer label, a check for updated texts, `active`.
    void didBecomeActive();
    /// Synchronises the keychain, reports it, emits `foreground`.
    void willEnterForeground();
    /// Synchronises the keychain and reports it; nothing is emitted.
    void didEnterBackground();
    /// The attribution SDK sees every URL; the host decides the answer.
    bool handleOpenURL(const platform::URL& url);
    /// The same for a URL text that does not parse: only false.
    bool handleOpenURL(std::string_view text);

    /// With a text "AdjustAppToken": starts the attribution SDK (sandbox
    /// environment for a sandbox receipt, production otherwise; log level
    /// info; this delegate) and then, with a text "AdjustSubscriptionAPIKey",
    /// configures the subscription-attribution reporter. Without the token
    /// neither happens.
    void setupAdjust();
    /// A store receipt whose path names the simulator or a sandbox receipt.
    static bool isSandboxReceiptEnvironment();

    /// The attribution SDK's news: the account service keeps the record.
    void adjustAttributionChanged(std::shared_ptr<const platform::services::ADJAttribution> attribution) override;

    // Push registration.
    /// The attribution SDK, then the engagement SDK, then the manager.
    void didRegisterForRemoteNotifications(const platform::Data& deviceToken);
    /// The engagement SDK, then the push manager as a result without a token.
    void didFailToRegisterForRemoteNotifications(const platform::Error& error);
    /// The engagement SDK; its result answers the system's fetch completion.
    void didReceiveRemoteNotification(const platform::JSONNode& userInfo,
                                      std::function<void(platform::services::BackgroundFetchResult)> completion);

    // UserNotificationCenterDelegate
    void willPresent(const platform::services::UserNotification& notification,
                     std::function<void(unsigned options)> completion) override;
    void didReceive(const platform::services::UserNotification& notification,
                    std::optional<std::string> actionIdentifier) override;

    /// Records the launch source (before the launch report); a
    /// keychain-synchronisation push stops there; otherwise the engagement
    /// SDK and then the push-notifications manager get the response. The
    /// completion runs exactly once either way.
    void handleNotificationResponse(const platform::services::UserNotification& notification,
                                    const std::optional<std::string>& actionIdentifier,
                                    std::function<void()> completion);

    /// Its user information holds the integer 1 under `synchronizationPushKey`.
    static bool isSynchronizationPush(const platform::services::UserNotification& notification);

private:
    bool openHost(const platform::URL& url);
    /// The developer-mode manager, made on first use.
    std::shared_ptr<DeveloperModeManager> developerModeManager();
    /// Asks "Developer link" / `what` + " Continue?" in an alert of its own
    /// window: "Cancel" does nothing, "Continue" runs `confirmed`.
    static void confirmDeveloperLink(const std::string& what, std::function<void()> confirmed);
    std::shared_ptr<DeveloperModeManager> developerMode_;
};

}  // namespace quorvo::app
