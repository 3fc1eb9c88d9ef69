#pragma once
// The application object (UIApplication.shared) as the libraries read it: the
// application state, background tasks, and the life-cycle notifications it
// posts on the default notification centre. One per world: a reset (or a
// reinstall) gives a fresh, active application without background tasks.
//
//   auto app = platform::app::Application::shared();
//   auto id = app->beginBackgroundTask([] { /* time is up */ });
//   app->endBackgroundTask(id);
//   app->enterBackground();   // state background, then didEnterBackground posted
//
// Threading: state reads and background-task calls may come from any thread
// (the device wants the state read on main; callers hop there themselves).
// The life-cycle entry points post their notifications on the calling thread,
// which is the main thread when the launcher or a test drives them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.hpp"

namespace platform::ui {
class Scene;
}  // namespace platform::ui

namespace platform::app {

enum class ApplicationState { active, inactive, background };

/// A home-screen quick action (UIApplicationShortcutItem).
struct ShortcutItem {
    std::string type;
    std::string localizedTitle;
    std::optional<std::string> localizedSubtitle;
    /// The template image's name.
    std::string iconTemplateImageName;
    friend bool operator==(const ShortcutItem&, const ShortcutItem&) = default;
};

/// UIBackgroundTaskIdentifier.
using BackgroundTaskIdentifier = std::uint64_t;
/// UIBackgroundTaskInvalid.
inline constexpr BackgroundTaskIdentifier invalidBackgroundTask = 0;

/// UIApplicationWillEnterForegroundNotification and its siblings.
inline constexpr std::string_view willEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr std::string_view didEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr std::string_view didBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
/// UIApplicationWillTerminateNotification: the app is about to end (the user
/// quit it, or the system ends it); observers finish what must not be lost,
/// synchronously, before the process goes.
inline constexpr std::string_view willTerminateNotification = "UIApplicationWillTerminateNotification";
/// `UIApplication.openSettingsURLString`: opening it shows the app's page of
/// the system settings.
inline constexpr std::string_view openSettingsURLString = "app-settings:";

class Application {
public:
    /// The application of the current world.
    static std::shared_ptr<Application> shared();

    ApplicationState applicationState() const;
    /// Sets the state without posting anything.
    void setApplicationState(ApplicationState state);

    /// Starts a background task; the handler runs when the granted time ends
    /// (expireBackgroundTasks). Never answers invalidBackgroundTask.
    BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler = nullptr);
    /// Ends the task; unknown or invalid identifiers are ignored.
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    /// The identifiers of the tasks begun and not ended, oldest first.
    std::vector<BackgroundTaskIdentifier> backgroundTasks() const;
    /// Runs the expiration handler of every running task (outside the lock).
    /// The tasks stay running until their owners end them.
    void expireBackgroundTasks();

    /// willEnterForeground posted, then the state becomes active and
    /// didBecomeActive is posted.
    void enterForeground();
    /// The state becomes background, then didEnterBackground is posted.
    void enterBackground();
    /// The app's end as the system runs it: willTerminate is posted, once;
    /// later calls do nothing. What its observers do on the posting thread
    /// is done when it returns.
    void terminate();

    /// `open(_:options:completionHandler:)` without options: recorded; a
    /// "tel:" URL dials its number on the phone (system/Telephony.hpp);
    /// other URLs open nothing here. The completion, when given, gets
    /// whether the URL was opened, asynchronously on the main queue.
    void open(const URL& url, std::function<void(bool)> completion = nullptr);
    /// `canOpenURL`: "tel:" while the phone can place calls; "http" and
    /// "https" always; any other scheme not.
    bool canOpenURL(const URL& url) const;
    /// The URLs opened, oldest first.
    std::vector<URL> openedURLs() const;

    /// `begin/endReceivingRemoteControlEvents`: counted; events reach the
    /// first responder while the count is above zero.
    void beginReceivingRemoteControlEvents();
    void endReceivingRemoteControlEvents();
    bool isReceivingRemoteControlEvents() const;
    /// Steering (the headset or lock screen): a remote-control event of this
    /// subtype for the first responder; false when nothing receives it.
    bool sendRemoteControlEvent(int subtype);
    /// `isIdleTimerDisabled`: the screen stays awake.
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);
    /// `applicationIconBadgeNumber`.
    long applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(long number);
    /// `shortcutItems`: the home-screen quick actions, in order.
    std::vector<ShortcutItem> shortcutItems() const;
    void setShortcutItems(std::vector<ShortcutItem> items);
    /// `statusBarStyle`, the application-wide style, as the raw value of the
    /// UI layer's StatusBarStyle (0 default, 1 light content, 3 dark content).
    int statusBarStyle() const;
    void setStatusBarStyle(int rawValue);

    /// `connectedScenes`: one window scene holding every window, unless a
    /// test connected others (or none, as while no scene is active).
    std::vector<std::shared_ptr<ui::Scene>> connectedScenes() const;
    void setConnectedScenes(std::vector<std::shared_ptr<ui::Scene>> scenes);

private:
    mutable std::mutex mutex_;
    ApplicationState state_ = ApplicationState::active;
    BackgroundTaskIdentifier nextTask_ = 1;
    std::map<BackgroundTaskIdentifier, std::function<void()>> tasks_;
    std::vector<URL> opened_;
    int remoteControlReceivers_ = 0;
    bool idleTimerDisabled_ = false;
    long badgeNumber_ = 0;
    std::vector<ShortcutItem> shortcutItems_;
    int statusBarStyle_ = 0;
    bool terminated_ = false;
    mutable std::optional<std::vector<std::shared_ptr<ui::Scene>>> scenes_;  // made on first read
};

}  // namespace platform::app
