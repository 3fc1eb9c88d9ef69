/*
 * Brings the application's services up in one fixed sequence at launch, then turns what the
 * platform reports afterwards (activation, links, shortcut items, push tokens, notifications) into
 * calls on the managers concerned. The launch runs named steps one after another on the caller's
 * thread and keeps how long each took. Later steps rely on earlier ones: handlers are installed
 * before the services that call them start, and the window exists before the splash coordinator is
 * made. Launch steps also fill a process-wide table of actions, which links and shortcuts read
 * when they arrive. Closures handed to other modules reach the delegate through weak pointers, so
 * they do not prolong its life.
 */
#include "QuorvoLaunch/AppDelegate.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cctype>
#include <chrono>
#include <iostream>

#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoApp/Logging.hpp"
#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/PushService.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoLaunch/Onboarding/SplashCoordinator.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AccessNumbersManager.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/ContactsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/DeveloperAccountMigrationManager.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoManagers/TambloAnalyticsManager.hpp"
#include "QuorvoRecord/MainViewController.hpp"
#include "QuorvoRecord/RecordingsRootViewController.hpp"
#include "QuorvoRecord/MergeReminderViewController.hpp"
#include "QuorvoRecord/RecordButton.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/uikit/AlertController.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/ConsentViewController.hpp"
#include "QuorvoOnboarding/OnboardingConsentViewController.hpp"
#include "QuorvoUI/AppDelegateWindow.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/AppsFlyerLib.hpp"
#include "QuorvoApp/QDXAdjustSubscription.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/Leanplum.hpp"
#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "platform/services/Zendesk.hpp"
#include "QuorvoSettings/SettingsFlow.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoPlayerScreens/TranscriptionsViewController.hpp"
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"
#include "QuorvoTranscriptions/TranscribeLanguagesTableViewController.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoRecord/AccessNumbersTableViewController.hpp"
#include "QuorvoLaunch/Onboarding/TutorialStep.hpp"
#include "QuorvoTutorials/TutorialInterfaceFiles.hpp"
#include "QuorvoCalendar/CalendarManager.hpp"
#include "platform/services/GoogleSignIn.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "platform/services/FacebookSettings.hpp"
#include "platform/services/FirebaseApp.hpp"
#include "platform/services/FirebaseMessaging.hpp"
#include "platform/services/Lokalise.hpp"
#include "platform/system/OperatingSystemVersion.hpp"

namespace quorvo::app {

namespace svc = platform::services;

namespace {

// Weak, so the slot never keeps the delegate alive: whoever created the delegate owns it. As a
// function-local static it is made on first use and does not depend on initialisation order
// between source files.
std::weak_ptr<AppDelegate>& currentSlot() {
    static std::weak_ptr<AppDelegate> slot;
    return slot;
}

using platform::hasLaunchArgument;

// Looks only at whether the session service holds a session now; the backend is not asked whether
// it is still accepted.
bool hasSession() { return sdk::QuorvoSDK::shared()->sessionService().current != nullptr; }

// The one holder behind both LokaliseSettings::current and setCurrent, so the two agree across the
// process. The defaults are given as a function, not as a finished value.
platform::ResettableSetting<LokaliseSettings>& lokaliseSettings() {
    static platform::ResettableSetting<LokaliseSettings> setting("quorvo.app.LokaliseSettings",
                                                                 [] { return LokaliseSettings::defaults(); });
    return setting;
}

}  // namespace

// Narrows the event stream to activations and drops the payload. For the sequence foreground,
// active, active a subscriber gets two units.
platform::rx::Observable<platform::rx::Unit> didBecomeActiveSignal(const platform::rx::Observable<AppEvent>& events) {
    return events.filter([](AppEvent e) { return e == AppEvent::active; }).map([](AppEvent) { return platform::rx::Unit{}; });
}

// The same narrowing for returns to the foreground. For the sequence foreground, active a
// subscriber here gets one unit, from the first event.
platform::rx::Observable<platform::rx::Unit> willEnterForegroundSignal(const platform::rx::Observable<AppEvent>& events) {
    return events.filter([](AppEvent e) { return e == AppEvent::foreground; }).map([](AppEvent) {
        return platform::rx::Unit{};
    });
}

// Null before didFinishLaunching has filled the slot and again once the delegate is destroyed, so
// callers must test the result.
std::shared_ptr<AppDelegate> AppDelegate::current() { return currentSlot().lock(); }

// One table for the process. Its entries start empty and are filled by launch steps
// (callAccessNumber by "accessNumbersManager", presentPhoneRecordings by "recordingsScreen"), so
// readers test an entry before calling it.
AppDelegate::Actions& AppDelegate::actions() {
    static Actions table;
    return table;
}

LokaliseSettings LokaliseSettings::defaults() {
    return {"7e3b4a90c1f8d62e5b7a49.50413976", "5c7d1b9e0f36a2d84e71c09b3f5a6e2d7c18b04f"};
}

LokaliseSettings LokaliseSettings::current() { return lokaliseSettings().current(); }

// setupLokalise reads the settings at the moment it runs. A value meant for the client has to be
// set before that launch step; a later one waits for the next call of setupLokalise.
void LokaliseSettings::setCurrent(LokaliseSettings settings) { lokaliseSettings().set(std::move(settings)); }

void AppDelegate::setupLokalise() {
    using Type = svc::Lokalise::LocalizationType;
    auto& lokalise = svc::Lokalise::shared();
    const auto settings = LokaliseSettings::current();
    lokalise.setProjectID(settings.projectID, settings.token);
    // Redirects the main bundle's text lookups to Lokalise, so code that asks the bundle for a
    // localized string gets the delivered translation without knowing the library.
    lokalise.swizzleMainBundle();
    // Test installations get the prerelease texts and store installations the released ones,
    // decided by the same receipt test that picks Adjust's environment.
    lokalise.setLocalizationType(isSandboxReceiptEnvironment() ? Type::prerelease : Type::release);
}

// Decides from the receipt's path alone; the receipt is not opened or checked. A path ending in
// "StoreKit/sandboxReceipt" gives true, one ending in "StoreKit/receipt" gives false, and a
// simulator path gives true through "CoreSimulator". Without a receipt URL the answer is false, so
// callers then use their production settings.
bool AppDelegate::isSandboxReceiptEnvironment() {
    const auto receipt = platform::Bundle::main()->appStoreReceiptURL();
    if (!receipt) return false;
    const auto path = receipt->path();
    return path.find("CoreSimulator") != std::string::npos || path.find("sandboxReceipt") != std::string::npos;
}

void AppDelegate::setupAdjust() {
    auto bundle = platform::Bundle::main();
    const auto* token = bundle->object(adjustAppTokenKey);
    // An absent or non-text token ends the whole set-up here, including the subscription service
    // configured at the end, even if that service's own key is present.
    if (!token || !token->stringValue()) return;
    const auto environment = isSandboxReceiptEnvironment() ? svc::ADJEnvironmentSandbox : svc::ADJEnvironmentProduction;
    auto config = svc::ADJConfig::configWithAppToken(*token->stringValue(), environment);
    // The factory can return nothing for the given token, so the log level and the delegate are
    // set only on a configuration that exists.
    if (config) {
        config->logLevel = svc::ADJLogLevel::info;
        // Held weakly. Through this delegate, attribution changes arrive in
        // adjustAttributionChanged.
        config->delegate = weak_from_this();
    }
    svc::Adjust::appDidLaunch(config);
    const auto* key = bundle->object(adjustSubscriptionAPIKeyKey);
    if (key && key->stringValue()) QDXAdjustSubscriptionService::shared()->configureWithAPIKey(*key->stringValue());
}

// The account service gets the attribution before analytics is told of the change, so a reader
// prompted by that call finds the new value, not the previous one.
void AppDelegate::adjustAttributionChanged(std::shared_ptr<const svc::ADJAttribution> attribution) {
    sdk::AccountService::setAttribution(attribution);
    managers::AnalyticsManager::shared()->attributionDidChange();
}

// The delegate must already be owned by a shared_ptr: weak_from_this would otherwise give empty
// pointers, and shared_from_this in the "sessionObservers" step would throw. The steps are
// synchronous, so the time they take is launch time. Their order carries dependencies; check what
// a step reads before moving it.
bool AppDelegate::didFinishLaunching() {
    // Set ahead of the steps, so AppDelegate::current() already answers for code that a step runs.
    currentSlot() = weak_from_this();
    launchSteps.clear();
    // Runs the given work at once and records its name and duration in seconds; a step of 250 ms
    // is stored as 0.25. The steady clock keeps a change of the device's time out of the result. A
    // step that throws gets no entry, and its exception leaves didFinishLaunching, so a step that
    // may fail without ending the launch has to catch for itself, as "setupDatabase" does.
    auto step = [this](std::string name, auto&& run) {
        const auto started = std::chrono::steady_clock::now();
        run();
        launchSteps.push_back(
            {std::move(name), std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()});
    };
    auto application = platform::app::Application::shared();
    // Runs ahead of the steps that read the stored account and session, such as "accountID" and
    // "shortcutItems".
    step("synchronizeKeychainSession", [] { managers::DeveloperAccountMigrationManager::synchronizeKeychainSession(); });
    step("setupLogging", [] { setupLogging(); });
    // Has to stay ahead of the managers made below: in a UI test they then start from an emptied
    // defaults domain, not from values an earlier run left.
    step("resetForUITesting", [] { resetForUITesting(); });
    step("idleTimerDisabled", [&] { application->setIdleTimerDisabled(true); });
    // Comes before the steps that look up texts, for example the shortcut titles.
    step("setupLokalise", [] { setupLokalise(); });
    step("setupZendesk", [] { setupZendesk(); });
    // The launch options: the launcher starts the app with none.
    step("facebookDidFinishLaunching", [] { svc::FacebookApplicationDelegate::didFinishLaunching(std::nullopt); });
    step("setupGoogleSignIn", [] { setupGoogleSignIn(); });
    // Firebase has to be configured before its messaging client is used, which the closures
    // installed in "pushNotificationsManager" do.
    step("configureFirebase", [] { svc::FirebaseApp::configure(); });
    step("settingsManager", [] { managers::SettingsManager::shared(); });
    step("accessNumbersManager", [] {
        managers::AccessNumbersManager::shared()->setup();
        // Filling the entry here is what makes the "record" link, the "start_recording" shortcut
        // and the record sheet able to dial.
        actions().callAccessNumber = [] { managers::callAccessNumber(); };
    });
    step("alertManager", [] { ui::AlertManager::shared().startReachabilityNotifier(); });
    step("setupAdjust", [this] {
        // What the reporter's track-id set-up does when its class loads.
        QDXAdjustConfig::load();
        setupAdjust();
    });
    step("analyticsManager", [] { managers::AnalyticsManager::shared(); });
    step("trackLaunch", [] { managers::AnalyticsManager::shared()->trackLaunch(); });
    step("corvaneManager", [] { managers::CorvaneManager::shared(); });
    step("appDelegateWindow", [this] {
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        // The window is read on each call, not captured: at this step it may still be null,
        // because "splashCoordinator" creates it later. A null answer is therefore possible, early
        // in the launch or after the delegate is gone.
        ui::setAppDelegateWindow([weak]() -> std::shared_ptr<platform::ui::Window> {
            auto self = weak.lock();
            return self ? self->window : nullptr;
        });
    });
    step("consentManager", [] {
        onboarding::registerConsentStoryboard();
        onboarding::ConsentManager::shared()->start();
    });
    step("contactsManager", [] { managers::ContactsManager::shared(); });
    step("lockdownManager", [] {
        LockdownManager::shared()->start();
        // A new session's account refresh checks the lockdown again (a
        // launch without an account stores the version as locked down).
        LockdownManager::shared()->attach(*sdk::AccountManager::shared());
    });
    step("pushNotificationsManager", [this] {
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        auto& registration = svc::PushRegistration::shared();
        // Both registration handlers are in place before push->start() below, so an answer that
        // comes as early as the start itself finds them. The registration object is process-wide,
        // hence the weak pointer.
        registration.didRegisterForRemoteNotifications = [weak](platform::Data token) {
            if (auto self = weak.lock()) self->didRegisterForRemoteNotifications(token);
        };
        registration.didFailToRegisterForRemoteNotifications = [weak](platform::Error error) {
            if (auto self = weak.lock()) self->didFailToRegisterForRemoteNotifications(error);
        };
        auto push = PushNotificationsManager::shared();
        push->start();
        auto& actions = push->actions;
        actions.fetchCalendarEvents = [] { calendar::CalendarManager::shared()->fetchEvents(); };
        // A tapped "new_transcription" opens the call's transcript.
        actions.openTranscription = [](const std::string& callID) {
            transcriptions::TranscriptionsManager::shared()->handleTranscriptionNotification(callID);
        };
        // A "new_recording" brings the call into the library.
        actions.refreshRecordings = [](bool resetFilter) {
            recordings::RecordingsManager::shared()->refresh(resetFilter);
        };
        // The push manager names events by text. The one matched here is turned into its analytics
        // event and other names are dropped, so a new event needs its own branch.
        actions.trackEvent = [](std::string_view event) {
            if (event == managers::rawValue(managers::AnalyticsEvent::recordingSaved)) {
                managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::recordingSaved);
            }
        };
        // The backend addresses the device by the messaging library's token,
        // which is deleted when the user signs out.
        actions.unregisterDevice = [] { svc::Messaging::messaging().deleteToken(nullptr); };
        // Lets the push service obtain the messaging token without depending on the messaging
        // library. The completion is handed on unchanged, so the library decides when it is
        // answered.
        sdk::QuorvoSDK::shared()->push->tokenQuery = [](sdk::PushService::TokenCompletion done) {
            svc::Messaging::messaging().token(std::move(done));
        };
        // Unlike the token query, this one answers by its return value, computed for one pair of
        // token and session.
        sdk::QuorvoSDK::shared()->push->proofQuery = [](const std::string& token, const std::string& session) {
            return svc::Messaging::messaging().deviceProof(token, session);
        };
    });
    step("recordingsManager", [] {
        // Made now: a stored session gets its first refresh.
        recordings::RecordingsManager::shared()->isOnboardingPresented = [] {
            // Evaluated at each question, since the onboarding appears and disappears after
            // launch. It reads isPresented alone, whereas the main screen's test in "recordFlow"
            // also counts isPresenting.
            return OnboardingManager::shared()->isPresented;
        };
    });
    // Made now, so that it follows the session and the on-device results
    // from the start rather than from the first transcript asked for.
    step("transcriptionsManager", [this] {
        auto manager = transcriptions::TranscriptionsManager::shared();
        // A save the backend refused reaches the user; the edit stays.
        manager->showBanner = [](const std::string& text) { ui::AlertManager::shared().showBanner(text); };
        // A tapped transcription notification is followed only in this
        // application, outside the onboarding; what the window presents is
        // put away before the transcript opens.
        manager->push.canHandle = [] { return AppDelegate::current() && !OnboardingManager::shared()->isPresented; };
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        manager->push.dismissPresented = [weak] {
            auto self = weak.lock();
            auto root = self && self->window ? self->window->rootViewController() : nullptr;
            // Dismissed without animation, so the transcript can be presented directly afterwards
            // instead of meeting a dismissal still under way.
            if (root && root->presentedViewController()) root->dismiss(false);
        };
    });
    step("initialDataManager", [] { InitialDataManager::shared(); });
    step("onboardingConsentReadiness", [] {
        // The subject replays its last value, so a consent screen that subscribes after the
        // documents were asked for still hears of it. It must be this shared instance's subject,
        // the one the rest of the launch uses.
        onboarding::OnboardingConsentViewModel::setInitialDataSignal(InitialDataManager::shared()->hasInitialData);
    });
    step("accountID", [] {
        auto accounts = sdk::AccountManager::shared();
        // Without stored account information the identifier is passed on as absent; the call is
        // made either way.
        managers::TambloAnalyticsManager::shared()->setAccountID(accounts->info ? accounts->info->id : std::nullopt);
    });
    step("sessionObservers", [this] {
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        auto center = platform::NotificationCenter::defaultCenter();
        // The home-screen shortcuts follow the session: set when one is created, emptied when it
        // is deleted. The notifications tell of changes only; a session already there at launch is
        // covered by the "shortcutItems" step below.
        center->addObserver(shared_from_this(), std::string(sdk::NotificationSessionCreated), nullptr,
                            [](const platform::Notification&) { setupShortcutItems(); });
        center->addObserver(shared_from_this(), std::string(sdk::NotificationSessionDeleted), nullptr,
                            [](const platform::Notification&) {
                                platform::app::Application::shared()->setShortcutItems({});
                            });
    });
    step("advertiserTrackingEnabled", [] {
        // From iOS 14.5 tracking needs the user's permission through the system prompt, so the
        // flag is switched on here only for earlier systems: 14.4 sets it, 14.5 leaves it alone.
        if (!platform::system::isOperatingSystemAtLeast(14, 5)) svc::FacebookSettings::setAdvertiserTrackingEnabled(true);
    });
    step("shortcutItems", [] {
        if (hasSession()) setupShortcutItems();
    });
    step("splashCoordinator", [this] {
        // A window is made only when the delegate has none and the process has none, so a host
        // that brought its own keeps it.
        if (!window && platform::ui::Window::allWindows().empty()) {
            // The platform's main interface: one full-screen window.
            window = std::make_shared<platform::ui::Window>();
            window->makeKeyAndVisible();
        }
        // Making the coordinator already begins the launch flow, so a window must exist by now.
        // Its subscriptions hold it weakly; this member is what keeps it, and with it the flow,
        // alive.
        rootCoordinator = SplashCoordinator::make();
    });
    // iOS needs this delegate set before didFinishLaunching returns, or the tap on a notification
    // that started the application is not delivered to it.
    step("notificationCenterDelegate", [this] { svc::UserNotificationCenter::current().delegate = weak_from_this(); });
    step("setupDatabase", [] {
        try {
            db::DatabaseManager::setupDatabase();
        } catch (const std::exception& e) {
            std::cout << databaseErrorPrefix << e.what() << std::endl;
            // Leaves this step only; the launch goes on without the database. The recovery below
            // is skipped, as it depends on knowing which files have a row.
            return;
        }
        // A memo cut off while it was recorded left its file without a row:
        // what of it is readable is kept, for the account that recorded it.
        try {
            // The owner is absent when there is no recordings service or it names none; the
            // recovery runs in both cases.
            const auto recordings = sdk::QuorvoSDK::shared()->recordings;
            sdk::RecordingsService::recoverUnreferencedVoiceFiles(recordings ? recordings->localOwner() : std::nullopt);
        } catch (const std::exception&) {
            // The files stay for the next launch.
        }
    });
    step("launchReports", [] {
        svc::AppsFlyerLib::shared().start();
        svc::FacebookAppEvents::activateApp();
    });
    step("appLaunchCount", [] { managers::QvoReviewManager::shared()->incrementAppLaunchCount(); });
    step("recordFlow", [] {
        record::registerRecordInterfaceFiles();
        record::registerMergeReminderStoryboard();
        // Either flag is enough, so the main screen also counts the onboarding as on screen while
        // it is still being presented.
        record::MainViewController::onboardingOnScreen() = [] {
            auto onboarding = OnboardingManager::shared();
            return onboarding->isPresented || onboarding->isPresenting;
        };
        // The record sheet and the main screen dial the recording line the
        // way the "record" shortcut and URL do (the access-numbers manager's
        // dial, installed by its step).
        record::callAccessNumberAction() = [] {
            // The entry is copied before the call, so replacing it in the table while the dial
            // runs does not touch the function being executed. The false result tells the caller
            // that no dial was installed; true means it was called, not that a call came about.
            const auto dial = actions().callAccessNumber;
            if (!dial) return false;
            dial();
            return true;
        };
        // The automatic-recording dialer dials the DID the service gave.
        record::callNumberAction() = [](const std::string& number) { return managers::callNumber(number); };
    });
    step("settingsFlow", [] {
        // The settings storyboards first: registering a storyboard replaces
        // it whole, and the access-number picker adds its scene to it.
        settings::registerSettingsInterfaceFiles();
        record::registerAccessNumbersInterfaceFiles();
        // Builds the details anew at each request, so the settings screen shows the number
        // selected at that time and not the one from launch.
        settings::settingsConnections().accessNumbers = [] {
            const auto manager = managers::AccessNumbersManager::shared();
            return settings::AccessNumberDetails{manager->dialNumber(), manager->selected};
        };
        settings::settingsConnections().documentScreen =
            [](settings::LegalDocument which) -> std::shared_ptr<platform::ui::ViewController> {
            using Type = onboarding::DocumentViewController::DocumentType;
            // Each request gets its own viewer. Whatever is not the privacy policy is shown as the
            // terms of service, so a third kind of document would need its own case here.
            auto viewer = std::make_shared<onboarding::DocumentViewController>();
            viewer->setDocument(which == settings::LegalDocument::privacyPolicy ? Type::privacyPolicy
                                                                                 : Type::termsOfService);
            return viewer;
        };
    });
    step("playerScreens", [] {
        // The full-screen player, the transcript screen and the language
        // picker; the engine stops when the store deletes the call it plays.
        player::registerPlayerScreens();
        transcriptions::registerTranscribeLanguagesScreen();
        player::connectPlayerToRecordings();
    });
    step("tutorials", [] {
        // The tutorial screen (settings, main screen, automatic recording)
        // and the onboarding's tutorial step.
        tutorials::registerTutorialInterfaceFiles();
        registerTutorialStep();
    });
    step("recordingsScreen", [] {
        // The recordings screen (the paged table in its container) that the
        // "recordings" link and the "view_recordings" shortcut present.
        record::registerRecordingsStoryboard();
        actions().presentPhoneRecordings = [] {
            recordings::RecordingsManager::shared()->presentRecordingsScreen(sdk::RecordingType::phoneRecording);
        };
    });
    return true;
}

void AppDelegate::setupGoogleSignIn() {
    // The client identifiers come with the app ("GoogleService-Info"); the
    // first scope asked for is the provider's file storage. Without the file
    // or its "CLIENT_ID" text the client is left alone.
    const auto path = platform::Bundle::main()->path("GoogleService-Info", "json");
    if (!path) return;
    std::ifstream in(*path);
    // A file that cannot be opened reads as an empty text. That yields no client identifier,
    // whether the parser rejects it or not, and the function ends without touching the client.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    platform::JSONNode info;
    try {
        info = platform::JSONSerialization::jsonObject(platform::Data::fromString(text));
    } catch (const std::exception&) {
        return;
    }
    // Points into `info`, which must stay alive and unchanged while `read` is used. It is null
    // when the top level is not an object, and every lookup then comes back absent.
    const auto* object = info.objectValue();
    auto read = [object](std::string_view key) -> std::optional<std::string> {
        const auto* value = object ? object->find(key) : nullptr;
        return value && value->isString() ? std::optional<std::string>(*value->stringValue()) : std::nullopt;
    };
    const auto clientID = read("CLIENT_ID");
    if (!clientID) return;
    auto& client = svc::GIDSignIn::sharedInstance();
    client.clientID = *clientID;
    // Optional, unlike the client identifier: its absence does not stop the set-up.
    client.serverClientID = read("SERVER_CLIENT_ID").value_or("");
    client.scopes = {"https://www.googleapis.com/auth/drive.file"};
    // The calendar manager becomes the client's delegate, then an earlier
    // sign-in comes back.
    calendar::CalendarManager::shared();
    client.restorePreviousSignIn();
}

void AppDelegate::setupZendesk() {
    // A bundle value of another type than text counts as absent, the same as a key that is not
    // there.
    auto text = [](std::string_view key) -> std::optional<std::string> {
        const auto* value = platform::Bundle::main()->object(key);
        const auto* string = value ? value->get_if<std::string>() : nullptr;
        return string ? std::optional<std::string>(*string) : std::nullopt;
    };
    namespace zendesk = svc::zendesk;
    const auto appId = text("ZendeskAppID"), clientId = text("ZendeskClientID"), url = text("ZendeskURL");
    // Support starts only with all three values; two of them are not enough. The chat below
    // depends on its own key alone, so either can run without the other.
    if (appId && clientId && url) {
        zendesk::Zendesk::initialize(*appId, *clientId, *url);
        zendesk::Zendesk::initializeSupport();
        // Zendesk needs some identity before support requests can be made; an anonymous one
        // without name or e-mail meets that.
        zendesk::Zendesk::setAnonymousIdentity(std::nullopt, std::nullopt);
    }
    if (auto chatKey = text("ZendeskChatKey")) zendesk::Chat::initialize(*chatKey);
}

// Does nothing without the UI-testing launch argument, so an ordinary launch keeps its stored
// values. With it, the application's own defaults domain is emptied; the database and the keychain
// are not touched here.
void AppDelegate::resetForUITesting() {
    if (!hasLaunchArgument(uiTestingArgument)) return;
    if (const auto identifier = platform::Bundle::main()->bundleIdentifier()) {
        platform::UserDefaults::standard()->removePersistentDomain(*identifier);
    }
}

void AppDelegate::setupShortcutItems() {
    // Sets the whole list, so calling this again for a new session adds no duplicates. The type
    // texts must match those compared in handleShortcutItem. Titles are looked up now and stay in
    // that language until the next call.
    platform::app::Application::shared()->setShortcutItems({
        {"view_recordings", ui::localized("label.view_recordings"), std::nullopt, "Shortcut.ViewRecordings"},
        {"start_recording", ui::localized("label.start_recording"), std::nullopt, "Shortcut.StartRecording"},
    });
}

// An unknown type is ignored, and so is a known one whose action has not yet been installed by its
// launch step.
void AppDelegate::handleShortcutItem(const platform::app::ShortcutItem& item) {
    if (item.type == "start_recording") {
        if (actions().callAccessNumber) actions().callAccessNumber();
    } else if (item.type == "view_recordings") {
        if (actions().presentPhoneRecordings) actions().presentPhoneRecordings();
    }
}

void AppDelegate::didBecomeActive() {
    platform::app::Application::shared()->setApplicationIconBadgeNumber(0);
    // Made on first need, here or in developerModeManager(), whichever comes first; both then use
    // the same object.
    if (!developerMode_) developerMode_ = DeveloperModeManager::make();
    developerMode_->refresh();
    // The result is dropped: a failed check leaves the present texts in use, and the next
    // activation asks again.
    svc::Lokalise::shared().checkForUpdates([](bool, std::optional<platform::Error>) {});
    // Published last, so subscribers run after the badge is cleared and the developer mode is
    // refreshed.
    appEventPublisher.onNext(AppEvent::active);
}

// Synchronizes before publishing the event, so whoever reacts to the return to the foreground
// reads the stored values after synchronization. The tracking call records which transition caused
// it.
void AppDelegate::willEnterForeground() {
    managers::DeveloperAccountMigrationManager::synchronize();
    managers::DeveloperAccountMigrationManager::trackSynchronization(
        {managers::KeychainSynchronizationSource::Kind::appMovedToForeground, std::nullopt});
    appEventPublisher.onNext(AppEvent::foreground);
}

// The counterpart of willEnterForeground with its own tracking source. It publishes no application
// event.
void AppDelegate::didEnterBackground() {
    managers::DeveloperAccountMigrationManager::synchronize();
    managers::DeveloperAccountMigrationManager::trackSynchronization(
        {managers::KeychainSynchronizationSource::Kind::appMovedToBackground, std::nullopt});
}

bool AppDelegate::handleOpenURL(std::string_view text) {
    // AppsFlyer gets the text as it came, even when it does not parse as a URL and the function
    // then answers false.
    svc::AppsFlyerLib::shared().handleOpen(std::string(text));
    const auto url = platform::URL::make(text);
    if (!url) return false;
    return openHost(*url);
}

bool AppDelegate::handleOpenURL(const platform::URL& url) {
    svc::AppsFlyerLib::shared().handleOpen(url.absoluteString());
    return openHost(url);
}

// Gives the same manager on every call, so the developer view hidden by one link is the one
// another link showed.
std::shared_ptr<DeveloperModeManager> AppDelegate::developerModeManager() {
    if (!developerMode_) developerMode_ = DeveloperModeManager::make();
    return developerMode_;
}

// Returns at once; `confirmed` runs later, and only from "Continue". It must hold a function,
// since calling an empty one throws. `what` is a full sentence: "The app will talk to the staging
// backend." becomes the question "The app will talk to the staging backend. Continue?"
void AppDelegate::confirmDeveloperLink(const std::string& what, std::function<void()> confirmed) {
    auto alert = platform::ui::AlertController::make("Developer link", what + " Continue?",
                                                     platform::ui::AlertControllerStyle::alert);
    alert->addAction(
        platform::ui::AlertAction::make("Cancel", platform::ui::AlertActionStyle::cancel, [](auto&) {}));
    alert->addAction(platform::ui::AlertAction::make("Continue", platform::ui::AlertActionStyle::destructive,
                                                     [confirmed = std::move(confirmed)](auto&) { confirmed(); }));
    // Shown in a window of its own, so it does not depend on what the main window is presenting at
    // that moment.
    ui::presentInOwnWindow(alert, true);
}

// Decides by the host alone; scheme, path and query play no part. A URL with the host "Recordings"
// and any path opens the recordings screen. True means the host is known, not that something was
// done: the user may still cancel the question, or the action may not be installed yet. No host or
// an unknown one gives false.
bool AppDelegate::openHost(const platform::URL& url) {
    const auto decoded = url.host();
    if (!decoded) return false;
    std::string host = *decoded;
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    auto& alerts = ui::AlertManager::shared();
    auto developer = [this] { return developerModeManager(); };
    // The mode is set first and the base URL loaded after it; the other way round the SDK would
    // load the address of the previous mode. The closure captures nothing, so the dialogs below
    // can keep copies of it.
    auto setMode = [](DeveloperMode mode) {
        DeveloperModeManager::setDeveloperMode(mode);
        sdk::QuorvoSDK::shared()->loadAPIBaseURL();
    };
    // For the confirmation closures, which run after this function has returned and perhaps after
    // the delegate is gone.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (host == "record") {
        if (actions().callAccessNumber) actions().callAccessNumber();
    } else if (host == "recordings") {
        if (actions().presentPhoneRecordings) actions().presentPhoneRecordings();
    } else if (host == "set_production" || host == "reset_china_settings") {
        // Both hosts lead back to production and act at once, without the question the other modes
        // ask.
        setMode(DeveloperMode::production);
        alerts.showBanner("Developer mode is Deactivated");
        developer()->hideDeveloperView();
    } else if (host == "set_staging") {
        // A link anyone can open: the switch to another backend (which then
        // receives the session), the cache clearing and the account removal
        // run only once the user confirms them.
        confirmDeveloperLink("The app will talk to the staging backend.", [setMode, weak] {
            setMode(DeveloperMode::staging);
            ui::AlertManager::shared().showSuccessBanner("Staging is Activated");
            if (auto self = weak.lock()) self->developerModeManager()->showDeveloperView();
        });
    } else if (host == "use_china_settings") {
        confirmDeveloperLink("The app will talk to the backend for China.", [setMode, weak] {
            setMode(DeveloperMode::chinese);
            ui::AlertManager::shared().showSuccessBanner("Chinese is Activated");
            if (auto self = weak.lock()) self->developerModeManager()->showDeveloperView();
        });
    } else if (host == "corvane_reset") {
        confirmDeveloperLink("The remote configuration's stored values will be cleared.", [weak] {
            auto self = weak.lock();
            if (!self) return;
            // Clearing waits until the configuration manager reports its start, which may be after
            // the confirmation. The subscription lives in the delegate's bag, which is why a
            // vanished delegate ends the closure above.
            managers::CorvaneManager::shared()
                ->onStart.subscribe([](bool started) {
                    // A report of false is passed over; the subscription stays and acts on a later
                    // true.
                    if (!started) return;
                    ui::AlertManager::shared().showSuccessBanner("Clearing Corvane");
                    if (auto client = managers::CorvaneManager::shared()->cvConfigs) client->clearStorage();
                })
                .disposed(self->disposeBag);
        });
    } else if (host == "delete_account") {
        confirmDeveloperLink("The account stored on this device will be deleted.", [] {
            ui::AlertManager::shared().showSuccessBanner("Deleting Account");
            // A static call that needs nothing from the delegate, so this closure captures nothing
            // and works whether or not the delegate still exists.
            sdk::AccountManager::deleteStoredInfo();
        });
    } else if (host == "reset_allow_tracking_screen") {
        DeveloperModeManager::resetAllowTrackingScreen();
    } else {
        return false;
    }
    return true;
}

void AppDelegate::didRegisterForRemoteNotifications(const platform::Data& deviceToken) {
    // First of the four receivers: Firebase ties its own token to the system's, so it should know
    // the latter before the push manager, told last, has others ask for the messaging token.
    svc::Messaging::messaging().setAPNSToken(deviceToken);
    svc::Adjust::setDeviceToken(deviceToken);
    svc::Leanplum::didRegisterForRemoteNotifications(deviceToken);
    PushNotificationsManager::shared()->didRegister(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const platform::Error& error) {
    svc::Leanplum::didFailToRegisterForRemoteNotifications(error);
    // Whoever waits for the registration (the onboarding's permission step)
    // is answered without a token instead of waiting for ever.
    PushNotificationsManager::shared()->registrationFailed();
}

void AppDelegate::didReceiveRemoteNotification(const platform::JSONNode& userInfo,
                                               std::function<void(svc::BackgroundFetchResult)> completion) {
    // The result comes from Leanplum, and the wrapper is the only place that passes it on. It also
    // allows a caller to give no completion.
    svc::Leanplum::didReceiveRemoteNotification(userInfo, [completion = std::move(completion)](svc::BackgroundFetchResult result) {
        if (completion) completion(result);
    });
}

void AppDelegate::willPresent(const svc::UserNotification& notification, std::function<void(unsigned)> completion) {
    PushNotificationsManager::shared()->willPresent(notification, std::move(completion));
}

// For callers without a completion: the same handling, with an empty function to run at its end.
void AppDelegate::didReceive(const svc::UserNotification& notification, std::optional<std::string> actionIdentifier) {
    handleNotificationResponse(notification, actionIdentifier, [] {});
}

bool AppDelegate::isSynchronizationPush(const svc::UserNotification& notification) {
    return managers::DeveloperAccountMigrationManager::isSynchronizationPush(notification);
}

void AppDelegate::handleNotificationResponse(const svc::UserNotification& notification,
                                             const std::optional<std::string>& actionIdentifier,
                                             std::function<void()> completion) {
    // The system's completion runs exactly once: the engagement SDK's
    // completion and the end of handling both end the response.
    auto finish = [completion = std::move(completion), done = std::make_shared<bool>(false)] {
        // The flag is shared, not a plain captured bool: Leanplum gets a copy of this closure, and
        // with a flag of its own each copy would run the completion once. It is set before the
        // completion is called, so a call from within the completion returns here too.
        if (*done) return;
        *done = true;
        if (completion) completion();
    };
    const bool synchronization = isSynchronizationPush(notification);
    // Only a notification opened before the launch was reported can be its source; a tap in an
    // application already running leaves the recorded source as it is.
    if (!AppLaunchSource::launchReported()) {
        AppLaunchSource::setPushNotificationOpened(synchronization
                                                       ? AppLaunchSource::PushKind::keychainToUserDefaultsSynchronization
                                                       : AppLaunchSource::PushKind::undefined);
    }
    if (synchronization) {
        // Nothing else handles it, but the system still hears that it ended.
        finish();
        return;
    }
    // Leanplum may call its copy of `finish` during this call, later or not at all. With the call
    // at the end, the response is ended in each case, and whichever comes first counts.
    svc::Leanplum::didReceiveNotificationResponse(notification, actionIdentifier, finish);
    PushNotificationsManager::shared()->handleNotificationResponse(notification, actionIdentifier);
    finish();
}

}  // namespace quorvo::app
