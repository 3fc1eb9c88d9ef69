#pragma once
// The one place through which the application shows its short messages:
// banners (AlertBanner) laid on the key window for errors, successes and
// network time-outs, and system alerts with one or two actions presented
// from a window of their own, one level above the front-most window, so
// that they appear whatever screen is on top.
//
//   AlertManager::shared().showBanner("Saved");
//   AlertManager::shared().showConfirmation("Delete?", std::nullopt, "Delete", "DeleteAlert",
//                                           nullptr, [] { remove(); });
//
// The manager keeps a reachability notifier (made for the all-zero IPv4
// address, started once) so that the time-out banner can name the
// connection kind. Made on first use; a world reset forgets it. Main thread
// only (the notifier reports on its own queue and is only read).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"
#include "platform/uikit/AlertController.hpp"

namespace platform::net {
class ReachabilityNotifier;
}

namespace quorvo::ui {

class AlertBanner;

class AlertManager {
public:
    using Closure = std::function<void()>;

    /// The banner's accessibility identifiers (AlertBanner's own).
    static constexpr std::string_view bannerIdentifier = "AlertBanner";
    static constexpr std::string_view bannerLabelIdentifier = "AlertBannerLabel";

    static AlertManager& shared();

    AlertManager();
    virtual ~AlertManager();

    bool hasInitialized = false;
    /// The address the notifier watches: 16 bytes, family IPv4, all zero.
    static constexpr int reachabilityAddressLength = 16;

    /// Starts the notifier once; a failed start is printed and ignored.
    virtual void startReachabilityNotifier();
    /// A banner with the error's localised description.
    virtual void showError(const platform::Error& error, Closure onDismissed = {});
    /// A banner with static-text accessibility traits.
    virtual void showBanner(const std::string& text, Closure onDismissed = {});
    /// A banner on a green plate.
    virtual void showSuccessBanner(const std::string& text, Closure onDismissed = {});
    /// A banner whose text names the connection kind and the app's short name.
    virtual void showTimeoutBanner(Closure onDismissed = {});
    /// An alert with "label.cancel" (cancel style) first, then the confirm action.
    virtual void showConfirmation(std::optional<std::string> title, std::optional<std::string> message,
                                  std::optional<std::string> confirmTitle,
                                  std::optional<std::string> accessibilityIdentifier, Closure onCancel,
                                  Closure onConfirm);
    /// An alert with one "label.ok" action.
    virtual void showAlert(std::optional<std::string> title, std::optional<std::string> message,
                           std::optional<std::string> accessibilityIdentifier, Closure onOk);

    /// The text of the current banner (shown, with or without a window, and
    /// not yet dismissed), or empty when there is none.
    std::string currentBannerText() const;
    /// The banner last shown (null before the first).
    std::shared_ptr<AlertBanner> lastBanner() const { return lastBanner_; }

private:
    std::shared_ptr<AlertBanner> showBannerSteps(const std::string& text, Closure onDismissed, bool success);
    std::unique_ptr<platform::net::ReachabilityNotifier> reachability_;
    // Held until the next banner, so a banner without a window still runs its timer.
    std::shared_ptr<AlertBanner> lastBanner_;
};

/// Presents the alert from a new window one level above the front-most
/// window, kept with the alert under the key "window" until the alert has
/// disappeared, then hidden and released. Without any application window
/// nothing is shown (a console line says so) and false is returned.
bool presentInOwnWindow(const std::shared_ptr<platform::ui::AlertController>& alert, bool animated);

}  // namespace quorvo::ui
