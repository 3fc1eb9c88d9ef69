/*
 * Puts short messages on screen as banners and questions as alerts, from one shared manager. The
 * banner calls differ in text, colour and accessibility trait and meet in showBannerSteps(), which
 * builds, shows and times the banner and remembers it as the last one. Alerts take another path:
 * presentInOwnWindow() gives each a window of its own above the visible ones, and that window
 * lives exactly as long as the alert keeps it. The reachability notifier serves only to word the
 * timeout message.
 */
#include "QuorvoUI/AlertManager.hpp"

#include "QuorvoUI/AlertBanner.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::ui {

using namespace platform::ui;

namespace {
platform::SharedInstance<AlertManager> sharedManager("QuorvoUI.AlertManager");
}

AlertManager& AlertManager::shared() {
    // The second function starts the notifier on the finished manager; `hasInitialized` makes a
    // repeated call return at once.
    return *sharedManager.get([] { return std::make_shared<AlertManager>(); },
                              [](AlertManager& manager) { manager.startReachabilityNotifier(); });
}

AlertManager::AlertManager() : reachability_(std::make_unique<platform::net::ReachabilityNotifier>()) {}

AlertManager::~AlertManager() = default;

void AlertManager::startReachabilityNotifier() {
    if (hasInitialized) return;
    // Set before the attempt, so a failed start is printed once and not tried again.
    hasInitialized = true;
    if (!reachability_->startNotifier()) platform::console::print("[AlertManager] Unable to start reachability notifier");
}

void AlertManager::showError(const platform::Error& error, Closure onDismissed) {
    showBanner(error.localizedDescription(), std::move(onDismissed));
}

void AlertManager::showBanner(const std::string& text, Closure onDismissed) {
    auto banner = showBannerSteps(text, std::move(onDismissed), false);
    banner->setAccessibilityTraits(AccessibilityTrait::staticText);
}

void AlertManager::showSuccessBanner(const std::string& text, Closure onDismissed) {
    showBannerSteps(text, std::move(onDismissed), true);
}

void AlertManager::showTimeoutBanner(Closure onDismissed) {
    using Connection = platform::net::ReachabilityNotifier::Connection;
    // This wording stands when there is no connection; wifi and cellular replace it.
    const char* key = "text.timeout_no_connection";
    switch (reachability_->connection()) {
        case Connection::wifi: key = "text.timeout_wifi"; break;
        case Connection::cellular: key = "text.timeout_cellular"; break;
        case Connection::unavailable: break;
    }
    showBannerSteps(localized(key, {appShortName()}), std::move(onDismissed), false);
}

// The order matters: configure() measures `text`, and the callback and colours must be in place
// before the banner slides in and its timer starts. The height of 44 is provisional, as
// configure() raises it to at least 60.
std::shared_ptr<AlertBanner> AlertManager::showBannerSteps(const std::string& text, Closure onDismissed,
                                                           bool success) {
    auto banner = std::make_shared<AlertBanner>(Rect{0, 0, Screen::bounds().width(), 44});
    banner->text = text;
    banner->configure();
    // Without a key window the banner is never seen, but its timer still runs and `onDismissed` is
    // still called.
    if (auto* window = Window::keyWindow()) window->addSubview(banner);
    banner->onDismissed = std::move(onDismissed);
    if (success) {
        banner->background->setBackgroundColor(Color{0.04, 0.70, 0.01, 1});
        // The banner's white text reads on its red plate, not on the green
        // (2.8:1): a success is told in black (7.4:1).
        banner->label->setTextColor(Color::black());
    }
    banner->present();
    banner->startDismissTimer();
    // Kept after dismissal as well, which is why currentBannerText() asks isDismissed() before it
    // returns the text.
    lastBanner_ = banner;
    return banner;
}

std::string AlertManager::currentBannerText() const {
    if (!lastBanner_ || lastBanner_->isDismissed() || !lastBanner_->text) return {};
    return *lastBanner_->text;
}

// A missing confirm title gives a button with an empty title. If no window is visible the alert is
// not presented, and neither callback runs.
void AlertManager::showConfirmation(std::optional<std::string> title, std::optional<std::string> message,
                                    std::optional<std::string> confirmTitle,
                                    std::optional<std::string> accessibilityIdentifier, Closure onCancel,
                                    Closure onConfirm) {
    auto alert = AlertController::make(std::move(title), std::move(message), AlertControllerStyle::alert);
    alert->view()->setAccessibilityIdentifier(accessibilityIdentifier.value_or(""));
    alert->addAction(AlertAction::make(localized("label.cancel"), AlertActionStyle::cancel,
                                       [onCancel](AlertAction&) {
                                           if (onCancel) onCancel();
                                       }));
    alert->addAction(AlertAction::make(confirmTitle.value_or(""), AlertActionStyle::defaultStyle,
                                       [onConfirm](AlertAction&) {
                                           if (onConfirm) onConfirm();
                                       }));
    presentInOwnWindow(alert, true);
}

void AlertManager::showAlert(std::optional<std::string> title, std::optional<std::string> message,
                             std::optional<std::string> accessibilityIdentifier, Closure onOk) {
    auto alert = AlertController::make(std::move(title), std::move(message), AlertControllerStyle::alert);
    alert->view()->setAccessibilityIdentifier(accessibilityIdentifier.value_or(""));
    alert->addAction(AlertAction::make(localized("label.ok"), AlertActionStyle::defaultStyle,
                                       [onOk](AlertAction&) {
                                           if (onOk) onOk();
                                       }));
    presentInOwnWindow(alert, true);
}

namespace {
// Every alert hides and drops the window kept with it once it has gone.
void releaseOwnWindow(AlertController& alert, bool) {
    // The extension is set for all alerts, so one that keeps no window is passed over here.
    if (auto window = std::static_pointer_cast<Window>(alert.associatedObject("window"))) {
        window->setHidden(true);
        alert.setAssociatedObject("window", nullptr);
    }
}
}  // namespace

// Returns false, with an error logged, when there is no visible window to place the alert above.
// The alert must not be expected to call any action then.
bool presentInOwnWindow(const std::shared_ptr<AlertController>& alert, bool animated) {
    AlertController::setDidDisappearExtension(releaseOwnWindow);
    const auto windows = Window::visibleWindows();
    if (windows.empty()) {
        platform::console::log(platform::console::Level::error,
                               "[AlertManager] No application window yet: the alert is not shown", "QuorvoUI",
                               "AlertManager");
        return false;
    }
    auto window = std::make_shared<Window>(Screen::bounds());
    window->setRootViewController(std::make_shared<ViewController>());
    // Read before makeKeyAndVisible(), after which the new window is the key window and the
    // application's tint could no longer be taken from there.
    if (auto* key = Window::keyWindow()) window->setTintColor(key->tintColor());
    // One level above the last window in the list: over a window at level 0 the alert's window
    // gets level 1.
    window->setWindowLevel(windows.back()->windowLevel() + 1);
    window->makeKeyAndVisible();
    window->rootViewController()->present(alert, animated);
    // From here on the alert owns its window; the local pointer ends with this function.
    // releaseOwnWindow() undoes this once the alert has disappeared.
    alert->setAssociatedObject("window", window);
    return true;
}

}  // namespace quorvo::ui
