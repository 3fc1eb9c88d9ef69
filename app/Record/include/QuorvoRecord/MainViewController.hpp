#pragma once
// The record screen of the call recorder: the large record button in the
// middle, a recordings button that slides up from the bottom, a remote
// banner that slides in from the top, a settings button (a long press opens
// the tutorial), a calendar button and a tap-to-record hint. The record
// button runs the merge method itself: the carrier's conference guide and
// the merge reminder, each the first three times (the counters are shared
// with the record tab's view model), then the dial of the recording line.
// With a session the four elements come in when the screen appears; without
// one, or when the onboarding begins, they go out; a locked-down app never
// shows the banner. Reports "screen_main". The storyboard "MainViewController"
// holds it. Main thread only.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "QuorvoApp/Banner.hpp"
#include "QuorvoRecord/RecordButton.hpp"
#include "QuorvoRecord/RecordViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "QuorvoUI/RecordingsButton.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::calendar {
class CalendarCoordinator;
}

namespace quorvo::record {

class MainViewController : public ui::BaseViewController {
public:
    static constexpr std::string_view mergeReminderCountKey = RecordViewModel::mergeReminderCountKey;
    static constexpr std::string_view conferenceActivationCountKey = RecordViewModel::conferenceActivationCountKey;
    static constexpr std::string_view settingsButtonIdentifier = "MainViewControllerSettingsButton";
    static constexpr std::string_view recordingsButtonIdentifier = "MainViewControllerRecordingsButton";
    static constexpr std::string_view onboardingWillBeginNotification = "OnboardingManager.NotificationOnboardingWillBegin";
    static constexpr double bannerHiddenOffset = -300;
    static constexpr double trackingPromptDelay = 1;
    static constexpr double remoteRefreshDelay = 0.5;

    /// Whether the onboarding is on screen or being presented; installed at
    /// launch (nothing installed: never).
    static std::function<bool()>& onboardingOnScreen();

    std::weak_ptr<platform::ui::LayoutConstraint> constraintBannerCenterY;
    std::weak_ptr<platform::ui::LayoutConstraint> constraintButtonRecordingsCenterY;
    std::weak_ptr<app::Banner> banner;
    std::weak_ptr<RecordButton> buttonRecord;
    std::weak_ptr<ui::RecordingsButton> buttonRecordings;
    std::weak_ptr<platform::ui::Button> buttonSettings;
    std::weak_ptr<platform::ui::Label> labelTapToRecord;
    std::weak_ptr<platform::ui::Button> calendarButton;

    ui::AnalyticsScreen analyticsScreen() const override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    virtual void recordTapped();
    virtual void nextRecordingStep();
    virtual void mergeReminderStep();
    virtual void showAllowTrackingIfNeeded();
    virtual void updateCalendarButton();
    /// Presents the calendar flow over the full screen.
    virtual void calendarTapped();
    virtual void showBanner(bool show, bool animated);
    virtual void showRecordingsButton(bool show, bool animated);
    virtual void showSettingsButton(bool show, bool animated);
    virtual void showTapToRecord(bool show, bool animated);
    virtual void showContent();
    void pressedSettingsButton();
    void longPressedSettingsButton(platform::ui::GestureRecognizer& gesture);
    void notificationOnboardingWillBegin();
    void notificationOnboardingDidFinish();
    void notificationLockdownStateChanged();

private:
    void hideContent();
    void fade(const std::shared_ptr<platform::ui::View>& view, bool show, bool animated, double duration, double delay);
    void presentMergeReminder();
    std::shared_ptr<const void> observerOwner_ = std::make_shared<int>(0);
    std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> keptConstraints_;
    std::shared_ptr<calendar::CalendarCoordinator> calendarCoordinator_;
};

}  // namespace quorvo::record
