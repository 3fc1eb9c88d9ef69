/*
 * Builds the main tab bar and routes requests from the library's screens to the screens they open.
 * start() sets the bar's look, creates the library, record and calendar tabs and listens for
 * tapped transcription notifications. View models publish what the user asked for, and
 * subscriptions made here push or present the answer, mostly on the library's navigation
 * controller. The record tab works as a button: its selection is refused and the record flow is
 * presented instead. Subscriptions live in disposeBag and hold the coordinator weakly, so the
 * screens do not keep it alive.
 */
#include "QuorvoRecord/FreemiumCoordinator.hpp"

#include "QuorvoLists/AddRecordingsToListScreen.hpp"
#include "QuorvoLists/ListsScreens.hpp"
#include "QuorvoCalendar/CalendarCoordinator.hpp"

#include "QuorvoRecordingsFolder/EditListViewController.hpp"
#include "QuorvoRecordingsFolder/RecordingsFolderViewController.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoOnboarding/AllowTrackingCoordinator.hpp"
#include "QuorvoRecord/RecordChoiceViewController.hpp"
#include "QuorvoRecord/RecordCoordinator.hpp"
#include "QuorvoRecordings/Category.hpp"
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"
#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoPlayerScreens/TranscriptionsViewController.hpp"
#include "QuorvoStatistics/AnalyticsUsageCoordinator.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoApp/AnnouncementViewController.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/TabBar.hpp"
#include "platform/uikit/TabBarItem.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

// An empty result is neither true nor false, and callers compare with the exact value they act on.
// Without a value, the calendar tab therefore stays enabled and the recording permission alert is
// not shown.
std::optional<bool> remoteFlag(std::string_view key) {
    return managers::remoteBool(managers::CorvaneManager::shared()->configs, key);
}

// If no asset has this name, a 30 by 30 image made from the name takes its place, so a tab item
// still receives an image.
Image imageNamed(std::string_view name, ImageRenderingMode mode) {
    return Image::named(name).value_or(Image(std::string(name), {30, 30})).withRenderingMode(mode);
}

TextAttributes titleColored(const Color& color) {
    TextAttributes attributes;
    attributes.foregroundColor = color;
    return attributes;
}

}  // namespace

// Matches the items to the space below the bar. An inset of 34 gives a title offset of -12 and
// moves the image down by 5; the opposite signs at top and bottom shift it without resizing it. An
// inset of 0 gives -32 and leaves the image where it is.
TabBarItemLayout TabBarItemLayout::forBottomInset(double bottomInset) {
    if (bottomInset > 0) return {-12, EdgeInsets{5, 0, -5, 0}};
    return {-32, EdgeInsets{}};
}

// Empty when there is nothing to ask: on systems before 14.5, or once the user has allowed or
// denied tracking. Any other status goes on to the settings, which may still supply no content.
std::optional<managers::AllowTrackingViewData> trackingPrePromptContent() {
    if (!platform::system::isOperatingSystemAtLeast(14, 5)) return std::nullopt;
    using Status = platform::system::TrackingAuthorizationStatus;
    const auto status = platform::system::TrackingManager::trackingAuthorizationStatus();
    if (status == Status::denied || status == Status::authorized) return std::nullopt;
    return managers::SettingsManager::shared()->allowTrackingScreen();
}

// The coordinator has to be owned by a shared pointer, because start() calls shared_from_this and
// the handlers rely on weak_from_this.
std::shared_ptr<FreemiumCoordinator> FreemiumCoordinator::make() { return std::make_shared<FreemiumCoordinator>(); }

// Each child coordinator gets a navigation controller of its own, apart from the library's.
// Handlers are not connected here but in start(), since weak_from_this is still empty during
// construction.
FreemiumCoordinator::FreemiumCoordinator()
    : navigationController(std::make_shared<ui::BaseNavigationController>()),
      recordCoordinator(std::make_shared<RecordCoordinator>(std::make_shared<NavigationController>())),
      analyticsUsageCoordinator(std::make_shared<statistics::AnalyticsUsageCoordinator>()),
      calendarCoordinator(std::make_shared<calendar::CalendarCoordinator>(std::make_shared<ui::BaseNavigationController>())) {}

FreemiumCoordinator::~FreemiumCoordinator() = default;

// Appearance proxies act on views as they enter a window, so this has to run before the tab bar is
// shown.
void FreemiumCoordinator::installAppearance(const TabBarItemLayout& layout) {
    auto& items = TabBarItem::appearance();
    items.titleTextAttributes[ControlStates::normal] = titleColored(ui::colors::tabBarNormalTitle());
    items.titleTextAttributes[ControlStates::selected] = titleColored(ui::colors::tabBarSelectedTitle());
    items.titlePositionAdjustment = Point{0, layout.titleOffset};

    // The colours and title offset set on the item proxy are repeated for the bar's stacked
    // layout. Change both places together, or the titles may differ depending on which one
    // applies.
    TabBarAppearance appearance;
    appearance.configureWithOpaqueBackground();
    appearance.backgroundColor = Color::black();
    auto& stacked = appearance.stackedLayoutAppearance;
    stacked.selected.titlePositionAdjustment = Point{0, layout.titleOffset};
    stacked.normal.titlePositionAdjustment = Point{0, layout.titleOffset};
    stacked.normal.titleTextAttributes = titleColored(ui::colors::tabBarNormalTitle());
    stacked.selected.titleTextAttributes = titleColored(ui::colors::tabBarSelectedTitle());
    TabBar::appearance().standardAppearance = appearance;
    // From version 15 a bar has a separate look for content scrolled to its edge, which is
    // transparent by default. Giving it the same appearance keeps the bar black there too.
    if (platform::system::isOperatingSystemAtLeast(15)) TabBar::appearance().scrollEdgeAppearance = appearance;
}

std::shared_ptr<ViewController> FreemiumCoordinator::start() {
    // A tapped transcription notification opens its transcript on the
    // library tab; each start registers again (once for the coordinator).
    auto center = platform::NotificationCenter::defaultCenter();
    const std::string tapped(transcriptions::TranscriptionsManager::notificationTappedNotification);
    center->removeObserver(this, tapped);
    std::weak_ptr<FreemiumCoordinator> weakSelf = weak_from_this();
    center->addObserver(shared_from_this(), tapped, nullptr, [weakSelf](const platform::Notification& notification) {
        if (auto self = weakSelf.lock()) self->showTranscriptionsFromNotification(notification);
    });

    auto tabs = std::make_shared<ui::QVOTabController>();
    const auto* window = Window::keyWindow();
    // Without a key window the inset counts as 0, which selects the layout for screens that have
    // no space below the bar.
    const auto layout = TabBarItemLayout::forBottomInset(window ? window->safeAreaInsets().bottom : 0);
    installAppearance(layout);

    auto recordings = makeRecordingsNavigation();
    auto& recordingsItem = recordings->tabBarItem();
    recordingsItem.setTitle(ui::localized("label.recordings"));
    recordingsItem.setImage(imageNamed("Icon.Mic", ImageRenderingMode::automatic));
    // The same picture in its original colours marks the selected state, while the unselected one
    // may be tinted by the bar.
    recordingsItem.setSelectedImage(imageNamed("Icon.Mic", ImageRenderingMode::alwaysOriginal));
    recordingsItem.setAccessibilityIdentifier(std::string(recordingsTabIdentifier));
    recordingsItem.imageInsets = layout.imageInsets;

    // The record tab is never selected: its controller only carries the item.
    auto record = std::make_shared<ViewController>();
    auto& recordItem = record->tabBarItem();
    recordItem.setImage(imageNamed("recordButtonTab", ImageRenderingMode::alwaysOriginal));
    recordItem.setSelectedImage(imageNamed("recordButtonTab", ImageRenderingMode::alwaysOriginal));
    recordItem.setAccessibilityIdentifier(std::string(recordTabIdentifier));
    recordItem.imageInsets = layout.imageInsets;

    // The calendar tab: the calendar coordinator's screen, disabled when
    // "show_calendar_feature" is false.
    auto calendar = calendarCoordinator->start();
    auto& calendarItem = calendar->tabBarItem();
    calendarItem.setTitle(ui::localized("label.calendar"));
    calendarItem.setImage(imageNamed("Icon.Calendar2", ImageRenderingMode::automatic));
    calendarItem.setSelectedImage(imageNamed("Icon.Calendar2Selected", ImageRenderingMode::alwaysOriginal));
    calendarItem.setAccessibilityIdentifier(std::string(calendarTabIdentifier));
    calendarItem.imageInsets = layout.imageInsets;
    if (remoteFlag(showCalendarFeatureKey) == std::optional<bool>(false)) calendarItem.setEnabled(false);
    // The tab controller receives a weak pointer, so whoever calls start() must keep the
    // coordinator alive for shouldSelect to be asked.
    tabs->delegate = weak_from_this();
    // The positions matter: shouldSelect compares with recordTabIndex, and
    // showTranscriptionsFromNotification selects index 0 to reach the library.
    tabs->setViewControllers({recordings, record, calendar});
    // Also the reference through which showTranscriptionsFromNotification finds the tab controller
    // later.
    recordCoordinator->tabBarController = tabs;
    return tabs;
}

// Returns true for ordinary tabs and false for the record tab on every path, so the tab that was
// showing stays selected beneath the record flow.
bool FreemiumCoordinator::shouldSelect(TabBarController& tabs, ViewController& controller) {
    const auto& controllers = tabs.viewControllers();
    // Starts at a value outside the list; a controller that is not found keeps it and is treated
    // as an ordinary tab.
    std::size_t index = controllers.size();
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        if (controllers[i].get() == &controller) index = i;
    }
    if (index != recordTabIndex) return true;
    auto defaults = platform::UserDefaults::standard();
    const auto shown = defaults->integer(managers::SettingsManager::keyAskForPermissionAlertShown);
    // The count is raised before the alert is shown, so it appears for stored values 0, 1 and 2,
    // three times in all. From 3 on, the tap goes straight to the record flow.
    if (remoteFlag(askForRecordingPermissionKey) == std::optional<bool>(true) && shown <= 2) {
        defaults->set(platform::PropertyList(static_cast<std::int64_t>(shown + 1)),
                      managers::SettingsManager::keyAskForPermissionAlertShown);
        std::weak_ptr<FreemiumCoordinator> weak = weak_from_this();
        // The alert's action may run long after this call, so it keeps weak pointers and checks
        // both again. The record flow then starts from that action and not from here.
        std::weak_ptr<ViewController> weakTabs = tabs.weakAs<ViewController>();
        ui::AlertManager::shared().showAlert(std::nullopt, ui::localized("alert.ask_for_recording_permission"),
                                             std::nullopt, [weak, weakTabs] {
                                                 auto self = weak.lock();
                                                 auto tabs = std::dynamic_pointer_cast<TabBarController>(weakTabs.lock());
                                                 if (self && tabs) self->presentRecordFlow(*tabs);
                                             });
        return false;
    }
    presentRecordFlow(tabs);
    return false;
}

// Creates the library screen, connects its requests and makes it the root of the coordinator's own
// navigation controller, which is returned as the tab. The screens pushed from these handlers
// therefore stack on top of the library.
std::shared_ptr<ViewController> FreemiumCoordinator::makeRecordingsNavigation() {
    auto screen = recordings::makeRecordingsListScreen();
    std::weak_ptr<FreemiumCoordinator> weak = weak_from_this();
    std::weak_ptr<recordings::RecordingsListViewController> weakScreen = screen;
    auto& model = *screen->viewModel;
    model.onShowSettings
        .subscribe([weak, weakScreen](const auto&) {
            auto self = weak.lock();
            auto list = weakScreen.lock();
            if (self && list) self->presentSettings(*list);
        })
        .disposed(disposeBag);
    model.onShowAnnouncement
        .subscribe([weak](const auto&) {
            if (auto self = weak.lock()) {
                self->navigationController->present(std::make_shared<app::AnnouncementViewController>(), true);
            }
        })
        .disposed(disposeBag);
    model.onShowAnalytics
        .subscribe([weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            self->navigationController->pushViewController(self->analyticsUsageCoordinator->start(), true);
        })
        .disposed(disposeBag);
    model.onShowAudioPlayer
        .subscribe([weak](const auto&) {
            if (auto self = weak.lock()) self->showAudioPlayer();
        })
        .disposed(disposeBag);
    model.onShowAllowTracking
        .subscribe([weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            // No prompt is made when tracking needs no question, and then nothing is presented.
            if (auto prompt = self->makeAllowTrackingViewController()) self->navigationController->present(prompt, true);
        })
        .disposed(disposeBag);
    model.onShowAddToFavorites
        .subscribe([weak](const sdk::Call& call) {
            if (auto self = weak.lock()) self->navigationController->present(self->makeAddToFavoritesViewController(call), false);
        })
        .disposed(disposeBag);
    model.onShowFavoritesLists
        .subscribe([weak](const auto&) {
            if (auto self = weak.lock()) self->navigationController->pushViewController(self->makeFavoritesListsViewController(), true);
        })
        .disposed(disposeBag);
    // Replaces the whole stack, so calling start() again takes the library back to its root
    // screen.
    navigationController->setViewControllers({screen}, false);
    return navigationController;
}

// The player hands a transcript request back through this callback, so transcripts from the player
// and from notifications both go through showTranscriptions and its checks.
void FreemiumCoordinator::showAudioPlayer() {
    std::weak_ptr<FreemiumCoordinator> weak = weak_from_this();
    auto player = player::makeAudioPlayerScreen(
        [weak](std::shared_ptr<sdk::TranscriptionObject> transcript, sdk::Call call) {
            if (auto self = weak.lock()) self->showTranscriptions(std::move(transcript), std::move(call));
        });
    navigationController->present(player, true);
}

// Ignores a missing transcript, and also any request while a transcript screen is on the library's
// stack. Repeated taps therefore do not pile up copies, but a different transcript is not opened
// either until the first one is left.
void FreemiumCoordinator::showTranscriptions(std::shared_ptr<sdk::TranscriptionObject> transcript, sdk::Call call) {
    if (!transcript) return;
    if (player::hasTranscriptScreen(*navigationController)) {
        platform::console::print("TranscriptionsViewController is already presented");
        return;
    }
    navigationController->pushViewController(player::makeTranscriptScreen(std::move(transcript), std::move(call)),
                                              true);
}

void FreemiumCoordinator::showTranscriptionsFromNotification(const platform::Notification& notification) {
    using Manager = transcriptions::TranscriptionsManager;
    // The lookup gives a pointer to the stored shared pointer, so two things are tested below:
    // that the entry exists and that it holds a transcript. Without the call nothing opens, and
    // the selected tab is left as it was.
    const auto* transcript = notification.userInfoValue<std::shared_ptr<sdk::TranscriptionObject>>(Manager::transcriptionKey);
    const auto* call = notification.userInfoValue<sdk::Call>(Manager::recordingKey);
    if (!transcript || !*transcript || !call) return;
    // The transcript opens over the library, whichever tab was showing.
    if (auto tabs = recordCoordinator->tabBarController) tabs->setSelectedIndex(0);
    showTranscriptions(*transcript, *call);
}

void FreemiumCoordinator::presentRecordFlow(TabBarController& tabs) {
    auto sheet = recordCoordinator->start();
    // Keeps the tabs visible behind the sheet wherever it does not cover them.
    sheet->modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::mainRecordingButton);
    // The presentation is animated when the flow opens with the choice screen at the root of its
    // navigation stack. Any other first screen, or an empty stack, appears without animation.
    bool animated = false;
    if (auto* navigation = dynamic_cast<NavigationController*>(sheet.get())) {
        const auto& stack = navigation->viewControllers();
        animated = !stack.empty() && dynamic_cast<RecordChoiceViewController*>(stack.front().get()) != nullptr;
    }
    tabs.present(sheet, animated);
}

// The settings screen is found by its storyboard name, so this class needs no knowledge of its
// type. If the name is not registered or there is no initial controller, the request ends quietly.
void FreemiumCoordinator::presentSettings(ViewController& presenter) {
    if (!Storyboard::exists("SettingsViewController")) return;
    auto settings = Storyboard("SettingsViewController").instantiateInitialViewController();
    if (!settings) return;
    settings->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    presenter.present(settings, true);
}

std::shared_ptr<ViewController> FreemiumCoordinator::makeAllowTrackingViewController() {
    const auto content = trackingPrePromptContent();
    if (!content) return nullptr;
    auto coordinator = std::make_shared<onboarding::AllowTrackingCoordinator>(
        std::make_shared<ui::BaseNavigationController>(), content->variant);
    // Kept in a field because the local pointer ends with this call while the prompt is still to
    // be shown. A later prompt replaces the earlier coordinator.
    allowTrackingCoordinator = coordinator;
    return coordinator->start();
}

// A new list is created in a modal screen above the lists, while opening a folder goes deeper into
// the same navigation stack.
std::shared_ptr<ViewController> FreemiumCoordinator::makeFavoritesListsViewController() {
    auto screen = lists::makeFavoritesListsViewController();
    std::weak_ptr<FreemiumCoordinator> weak = weak_from_this();
    screen->viewModel->onShowCreateList
        .subscribe([weak](const auto&) {
            if (auto self = weak.lock()) self->navigationController->present(self->makeCreateNewListViewController(), true);
        })
        .disposed(disposeBag);
    screen->viewModel->onShowFolder
        .subscribe([weak](const recordings::Category& category) {
            if (auto self = weak.lock()) self->showRecordingsFolder(category);
        })
        .disposed(disposeBag);
    return screen;
}

// Each visit builds a new folder screen and connects its requests before it is pushed. The player
// and the add and edit screens are presented over the folder; a deletion comes back to
// folderDeleted, which removes it from the stack.
void FreemiumCoordinator::showRecordingsFolder(const recordings::Category& category) {
    auto screen = recordings::makeRecordingsFolderScreen(category);
    auto& model = *screen->viewModel;
    std::weak_ptr<FreemiumCoordinator> weak = weak_from_this();
    model.onShowAudioPlayer
        .subscribe([weak](const auto&) {
            if (auto self = weak.lock()) self->showAudioPlayer();
        })
        .disposed(disposeBag);
    model.onShowAddRecordings
        .subscribe([weak](const recordings::Category& list) {
            if (auto self = weak.lock())
                self->navigationController->present(self->makeAddRecordingsToListViewController(list), true);
        })
        .disposed(disposeBag);
    model.onShowEdit
        .subscribe([weak](const recordings::Category& list) {
            if (auto self = weak.lock()) self->navigationController->present(recordings::makeEditListViewController(list), true);
        })
        .disposed(disposeBag);
    model.onDeleted
        .subscribe([weak](const recordings::Category& list) {
            if (auto self = weak.lock()) self->folderDeleted(list);
        })
        .disposed(disposeBag);
    navigationController->pushViewController(screen, true);
}

// The sheet arrives inside its own navigation controller, so its view model is reached through the
// first controller on that stack. The factory must keep the sheet there, or the cast below yields
// null.
std::shared_ptr<ViewController> FreemiumCoordinator::makeAddToFavoritesViewController(const sdk::Call& call) {
    auto navigation = lists::makeAddToFavoritesViewController(call);
    auto* sheet = dynamic_cast<lists::AddToFavoritesViewController*>(navigation->viewControllers().front().get());
    // The subscription lives as long as the coordinator's disposeBag, so a strong pointer here
    // would keep the wrapper alive long after it was dismissed.
    std::weak_ptr<ui::BaseNavigationController> weakNavigation = navigation;
    std::weak_ptr<FreemiumCoordinator> weak = weak_from_this();
    sheet->viewModel->onShowCreateList
        .subscribe([weak, weakNavigation](const auto&) {
            auto self = weak.lock();
            auto wrapper = weakNavigation.lock();
            // Presented from the wrapper because the library's navigation controller is already
            // presenting it, and a controller can present one screen at a time.
            if (self && wrapper) wrapper->present(self->makeCreateNewListViewController(), true);
        })
        .disposed(disposeBag);
    return navigation;
}

std::shared_ptr<ViewController> FreemiumCoordinator::makeCreateNewListViewController() {
    return lists::makeCreateNewListViewController();
}

std::shared_ptr<ViewController> FreemiumCoordinator::makeAddRecordingsToListViewController(
    const recordings::Category& category) {
    return lists::makeAddRecordingsToListViewController(category);
}

// Expects the deleted folder to be on top of the library's stack, since it is the top screen that
// gets popped.
void FreemiumCoordinator::folderDeleted(const recordings::Category& category) {
    navigationController->popViewController(true);
    // Copied before the delay: the category is a reference that may be gone when the block runs.
    const std::string name = category.name;
    // The announcement waits for categoryDeletedDelay after the pop begins, so its observers react
    // later than the start of the transition. They find the folder's name under the key "name".
    ui::delay(categoryDeletedDelay, [name] {
        platform::NotificationCenter::defaultCenter()->post(std::string(categoryDeletedNotification), nullptr,
                                                            {{"name", name}});
    });
}

}  // namespace quorvo::record
