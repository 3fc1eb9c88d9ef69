#pragma once
// When the application asks the user for a rating.
//
// `ReviewManager::track` counts every analytics event (the counters live in
// user defaults under "ReviewManager.ReviewkitTriggeredEvents", event raw
// value to count) and applies the two remote tables: when the count of the
// event has reached its threshold in "trigger_events" the platform's rating
// prompt is requested (and "SettingsManager.DidShowRate" set); in
// "custom_review_trigger_events" the application's own how-are-you-enjoying
// chain is scheduled 0.6 s later. A table counts only when it is a dictionary
// of integers throughout; one other value empties it for that call.
//
// `requestReview(custom, source)` answers an explicit request: the store
// page, the platform prompt or the application's rating dialog, depending on
// the UI-test argument, the lockdown state and whether the dialog was shown
// before ("ReviewManager.LastReviewedVersion").
//
// `QvoReviewManager` counts launches with a stored account and starts the
// how-are-you-enjoying chain, once per installation, when the count equals
// the remote "review_app_launch_count" or a custom trigger fires.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "QuorvoManagers/AnalyticsVocabulary.hpp"
#include "QuorvoManagers/ReviewManagerViewController.hpp"

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace quorvo::managers {

class ReviewManager : public ReviewManagerViewControllerDelegate,
                      public std::enable_shared_from_this<ReviewManager> {
public:
    static constexpr std::string_view keyLastReviewedVersion = "ReviewManager.LastReviewedVersion";
    static constexpr std::string_view keyReviewkitTriggeredEvents = "ReviewManager.ReviewkitTriggeredEvents";
    static constexpr double customReviewDelay = 0.6;
    static constexpr double presentDelay = 0.3;
    static constexpr std::string_view missingDialogLine =
        "[ReviewManager] Unable to display the view controller because the view controller is nil";
    static constexpr std::string_view missingAppDelegateLine =
        "[ReviewManager] Failed to present view controller because the AppDelegate is nil";

    static std::shared_ptr<ReviewManager> shared();

    /// The application delegate's window, as the application delegate
    /// installs it at launch; without one, presenting reports that the
    /// application delegate is missing. A reset removes it.
    using AppDelegateWindow = std::function<std::shared_ptr<platform::ui::Window>()>;
    static void setAppDelegateWindow(AppDelegateWindow window);

    /// The makers' site, opened instead of the store page under "--uitesting".
    static constexpr std::string_view makersSiteURL = "https://quorvo.app";

    /// The rating dialog while it is on screen.
    std::shared_ptr<ReviewManagerViewController> rootViewController;

    void track(AnalyticsEvent event);
    void requestReview(bool custom, const std::string& source);
    bool hasReviewedBefore() const;
    void showReviewScreen(const std::string& source);
    void openStorePage();
    void present(const std::shared_ptr<platform::ui::ViewController>& controller, bool animated,
                 std::function<void()> completion);

    // ReviewManagerViewControllerDelegate
    void reviewManagerViewControllerDidFinish() override;

private:
    static void requestStoreReview();
};

class QvoReviewManager : public std::enable_shared_from_this<QvoReviewManager> {
public:
    static constexpr std::string_view keyAppLaunchCount = "QvoReviewManager.AppLaunchCount";
    static constexpr std::string_view didShowCustomReview = "QvoReviewManager.DidShowCustomReview";
    static constexpr double showDelay = 0.6;

    static std::shared_ptr<QvoReviewManager> shared();

    /// Shows the first alert of the how-are-you-enjoying chain; installed by
    /// the feedback-prompt flow. A reset removes it.
    using ChainPresenter = std::function<void(QvoReviewManager&)>;
    static void setChainPresenter(ChainPresenter presenter);

    /// True from the start of the chain until it ends through "maybe next
    /// time" or the store link.
    bool isPresented = false;

    /// Counts one launch, only when an account record is stored.
    void incrementAppLaunchCount();
    /// Stores the count; schedules the chain when it equals the remote
    /// "review_app_launch_count" (0 when missing or not an integer).
    void setAppLaunchCount(std::int64_t count);
    /// Starts the chain unless it was shown before or "--uitesting" is given:
    /// tracks "review_alert_show", stores the once-only flag, shows the chain.
    void showCustomReviewAlert();
};

}  // namespace quorvo::managers
