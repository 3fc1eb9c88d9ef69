#pragma once
// The navigation spine of a signed-in user: builds the main tab screen (the
// recordings library, the record tab and the calendar), intercepts the
// record tab so that it opens the record coordinator's sheet (after the
// remote-enabled permission reminder, at most three times), and turns the
// outputs of the library's screens into pushes and presentations on the
// library tab's navigation controller.
//
// The launch coordinator makes one for the whole run and installs the
// result of `start` as the window root each time a session is found or the
// onboarding ends; every `start` builds a new tab screen over the same
// navigation controller and child coordinators. Closures handed out hold
// the coordinator weakly. Main thread only.
//
//   auto tabs = FreemiumCoordinator::make();
//   ui::showAsRoot(tabs->start());
#include <memory>
#include <optional>
#include <string_view>

#include "QuorvoManagers/AllowTrackingViewData.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/Coordinator.hpp"
#include "QuorvoUI/QVOTabController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/EdgeInsets.hpp"
#include "platform/uikit/TabBarController.hpp"

namespace quorvo::sdk {
class TranscriptionObject;
}

namespace quorvo::recordings {
struct Category;
}

namespace quorvo::statistics {
class AnalyticsUsageCoordinator;
}

namespace quorvo::calendar {
class CalendarCoordinator;
}

namespace quorvo::record {

class RecordCoordinator;

/// What the tab bar's items look like on this device: with a bottom safe-area
/// inset the titles sit 12 points up and the images 5 points down; without,
/// the titles sit 32 points up and the images stay.
struct TabBarItemLayout {
    double titleOffset = -32;
    platform::ui::EdgeInsets imageInsets;

    static TabBarItemLayout forBottomInset(double bottomInset);
};

/// The remote content of the tracking pre-prompt when it is to be offered:
/// from OS 14.5 on, while tracking is not determined or restricted, and only
/// when the remote configuration carries the content (its `show` flag is
/// not consulted).
std::optional<managers::AllowTrackingViewData> trackingPrePromptContent();

class FreemiumCoordinator : public ui::Coordinator,
                            public platform::ui::TabBarControllerDelegate,
                            public std::enable_shared_from_this<FreemiumCoordinator> {
public:
    static constexpr std::string_view showCalendarFeatureKey = "show_calendar_feature";
    static constexpr std::string_view askForRecordingPermissionKey = "show_ask_for_recording_permission_alert";
    static constexpr std::string_view recordingsTabIdentifier = "MainTabBarItem";
    static constexpr std::string_view recordTabIdentifier = "RecordTabBarItem";
    static constexpr std::string_view permissionReminderIdentifier = "AskForRecordingPermissionAlert";
    static constexpr std::string_view categoryDeletedNotification = "categoryDeleted";
    static constexpr double categoryDeletedDelay = 0.5;
    /// The tab controller's index of the record tab.
    static constexpr std::size_t recordTabIndex = 1;
    static constexpr std::string_view calendarTabIdentifier = "CalendarTabBarItem";

    static std::shared_ptr<FreemiumCoordinator> make();
    FreemiumCoordinator();
    ~FreemiumCoordinator() override;

    std::shared_ptr<ui::BaseNavigationController> navigationController;
    std::shared_ptr<RecordCoordinator> recordCoordinator;
    /// The tracking pre-prompt's coordinator, kept while its page shows.
    std::shared_ptr<ui::Coordinator> allowTrackingCoordinator;
    /// Builds the statistics screen each time the recordings screen asks for it.
    std::shared_ptr<statistics::AnalyticsUsageCoordinator> analyticsUsageCoordinator;
    /// The calendar tab's flow, made with the coordinator.
    std::shared_ptr<calendar::CalendarCoordinator> calendarCoordinator;
    platform::rx::DisposeBag disposeBag;

    /// Builds a new tab screen and returns it.
    std::shared_ptr<platform::ui::ViewController> start() override;

    /// Intercepts the record tab: never selected; opens the record flow,
    /// first behind the permission reminder while it is due.
    bool shouldSelect(platform::ui::TabBarController& tabs, platform::ui::ViewController& controller) override;

    /// The library tab: the coordinator's navigation controller.
    std::shared_ptr<platform::ui::ViewController> makeRecordingsNavigation();
    /// The full-screen player over the library, for the engine's call.
    void showAudioPlayer();
    /// Pushes the transcript screen of `call`, unless one is shown already
    /// (prints "TranscriptionsViewController is already presented").
    void showTranscriptions(std::shared_ptr<sdk::TranscriptionObject> transcript, sdk::Call call);
    /// "TranscriptionsManager.TranscriptionNotificationTapped" (observed from
    /// `start` on): selects the library tab and pushes the transcript of the
    /// user info's "transcription" for its "recording"; a notification
    /// without both is ignored.
    void showTranscriptionsFromNotification(const platform::Notification& notification);
    /// Presents the record coordinator's sheet over the tab screen.
    void presentRecordFlow(platform::ui::TabBarController& tabs);
    /// The "SettingsViewController" storyboard's initial screen, over full
    /// screen, from `presenter`; nothing when there is none.
    void presentSettings(platform::ui::ViewController& presenter);
    /// The tracking pre-prompt of the remote content's variant in its own
    /// navigation controller (its coordinator kept in
    /// `allowTrackingCoordinator`), or nothing when it is not to be offered
    /// (`trackingPrePromptContent`).
    std::shared_ptr<platform::ui::ViewController> makeAllowTrackingViewController();
    /// The lists overview; its create request presents the create-list
    /// screen.
    std::shared_ptr<platform::ui::ViewController> makeFavoritesListsViewController();
    /// The add-to-lists sheet of `call` in its own navigation controller
    /// (present it without animation); its create request presents the
    /// create-list screen over the sheet.
    std::shared_ptr<platform::ui::ViewController> makeAddToFavoritesViewController(const sdk::Call& call);
    /// The create-list screen in its own navigation controller.
    std::shared_ptr<platform::ui::ViewController> makeCreateNewListViewController();
    /// The add-recordings screen of `category` in its own navigation
    /// controller (the folder screen's request to add recordings).
    std::shared_ptr<platform::ui::ViewController> makeAddRecordingsToListViewController(
        const recordings::Category& category);
    /// Pushes the screen of `category` (the lists overview's choice); its
    /// player, add-recordings, rename and deletion requests end here.
    void showRecordingsFolder(const recordings::Category& category);
    /// A list was deleted from its screen: pops it, and half a second later
    /// posts "categoryDeleted" with the list's name under "name".
    void folderDeleted(const recordings::Category& category);

private:
    void installAppearance(const TabBarItemLayout& layout);
};

}  // namespace quorvo::record
