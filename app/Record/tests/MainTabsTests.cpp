// The main tab screen and the record sheet, driven by taps: the tabs and
// their look, the record tab that opens the sheet (behind the permission
// reminder while it is due), the record-choice card in each configuration,
// the merge reminder on the way to the dial, and the list-deletion notice.
#include <gtest/gtest.h>

#include "QuorvoLists/ListsScreens.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoOnboarding/AllowTrackingViewController.hpp"
#include "QuorvoRecord/FreemiumCoordinator.hpp"
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"
#include "QuorvoCalendar/CalendarCoordinator.hpp"
#include "QuorvoRecord/MergeReminderViewController.hpp"
#include "QuorvoRecord/RecordChoiceViewController.hpp"
#include "QuorvoRecord/RecordCoordinator.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoRecordings/Category.hpp"
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "RecordTestSupport.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "QuorvoLists/ListsScreens.hpp"
#include "QuorvoRecordingsFolder/EditListViewController.hpp"
#include "QuorvoRecordingsFolder/RecordingsFolderViewController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/TabBar.hpp"
#include "platform/uikit/TabBarItem.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::record;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;
namespace test = quorvo::record::test;
using quorvo::managers::SettingsManager;

namespace {

// The main tab screen, its record sheet and the flows that FreemiumCoordinator joins are exercised
// here. A test first sets remote flags and stored values, then calls launchTabs, and from there
// drives the screens by taps, by events sent into their view models, or by calls on the
// coordinator. It checks what is presented or pushed, the stored counters, the tracked events and
// the dial count. Defaults, remote configuration and notifications are shared state, so flags are
// set before the launch that should see them.
class MainTabsTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        test::useRemoteConfiguration({});
        test::countDials(dials);
    }
    int dials = 0;

    /// The tab screen as the launch shows it: the window's root.
    void launchTabs() {
        // Replaces the coordinator, tab screen and window together, so a second call within a test
        // gives a fresh tab screen under the configuration set just before.
        tabs = FreemiumCoordinator::make();
        auto root = tabs->start();
        tabController = std::dynamic_pointer_cast<ui::TabBarController>(root);
        window = show(root);
    }
    // The raw pointer does not keep the controller alive; read it again after each step that may
    // dismiss something. launchTabs must have run first.
    ui::ViewController* presented() const { return tabController->presentedViewController().get(); }
    // The card is the first screen of a presented navigation controller. The result is null when
    // nothing is presented, when an alert is up instead, when the stack is empty, or when its
    // first screen is of another type.
    RecordChoiceViewController* choice() const {
        auto* sheet = dynamic_cast<ui::NavigationController*>(presented());
        if (!sheet || sheet->viewControllers().empty()) return nullptr;
        return dynamic_cast<RecordChoiceViewController*>(sheet->viewControllers().front().get());
    }
    // Reads the counter from the standard defaults and not from a view model, so it shows what the
    // taps really stored.
    static std::int64_t stored(std::string_view key) { return platform::UserDefaults::standard()->integer(key); }

    std::shared_ptr<FreemiumCoordinator> tabs;
    std::shared_ptr<ui::TabBarController> tabController;
    // Members are destroyed in reverse order, so the fixture lets go of the window before the tab
    // screen and the coordinator.
    std::shared_ptr<ui::Window> window;
};

TEST(TabBarItemLayout, DependsOnTheBottomSafeAreaInset) {
    const auto notched = TabBarItemLayout::forBottomInset(34);
    EXPECT_EQ(notched.titleOffset, -12);
    // Equal and opposite insets at top and bottom move the image down by 5 points without changing
    // its size.
    EXPECT_EQ(notched.imageInsets, (ui::EdgeInsets{5, 0, -5, 0}));
    // Without a bottom inset the title is raised further, by 32 instead of 12, and the image is
    // not moved.
    const auto flat = TabBarItemLayout::forBottomInset(0);
    EXPECT_EQ(flat.titleOffset, -32);
    EXPECT_EQ(flat.imageInsets, ui::EdgeInsets{});
}

TEST_F(MainTabsTest, TheTabScreenHasTheLibraryTheRecordAndTheCalendarTabOnABlackBar) {
    launchTabs();
    // Checked with an ASSERT because the lines below index up to 2. The library is at 0 and the
    // calendar at 2, the values that selectedIndex is compared with in other tests.
    ASSERT_EQ(tabController->viewControllers().size(), 3u);
    EXPECT_EQ(tabController->viewControllers()[0], tabs->navigationController);
    EXPECT_EQ(tabController->viewControllers()[2], tabs->calendarCoordinator->navigationController);
    EXPECT_TRUE(ui.exists(byId("MainTabBarItem")));
    EXPECT_TRUE(ui.exists(byId("RecordTabBarItem")));
    EXPECT_TRUE(ui.exists(byId("CalendarTabBarItem")));
    auto& library = tabs->navigationController->tabBarItem();
    EXPECT_EQ(library.title(), "label.recordings");
    // This mode draws the image in its own colours, where a template image would take the bar's
    // tint.
    EXPECT_EQ(library.selectedImage()->renderingMode(), ui::ImageRenderingMode::alwaysOriginal);
    auto& calendar = tabs->calendarCoordinator->navigationController->tabBarItem();
    EXPECT_EQ(calendar.image()->name(), "Icon.Calendar2");
    EXPECT_EQ(calendar.selectedImage()->name(), "Icon.Calendar2Selected");
    const auto normal = library.titleTextAttributes(ui::ControlStates::normal);
    // Stops the test before the two optionals are dereferenced.
    ASSERT_TRUE(normal && normal->foregroundColor);
    EXPECT_EQ(*normal->foregroundColor, (ui::Color{117.0 / 255, 117.0 / 255, 117.0 / 255, 1}));
    EXPECT_EQ(library.titleTextAttributes(ui::ControlStates::selected)->foregroundColor, ui::Color::white());
    // The bar's look is set on the shared appearance of TabBar, not on this one bar, so it is read
    // from there.
    const auto& bar = ui::TabBar::appearance().standardAppearance;
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->background, ui::BarBackground::opaque);
    EXPECT_EQ(bar->backgroundColor, ui::Color::black());
    // The title offset is held both by the bar's appearance and by each item. The two must agree,
    // so a change to one has to be made to the other.
    EXPECT_EQ(bar->stackedLayoutAppearance.normal.titlePositionAdjustment.y, library.titlePositionAdjustment.y);
}

TEST_F(MainTabsTest, TheCalendarTabOpensTheSignInInformationAndIsDisabledOnlyForAFalseFlag) {
    launchTabs();
    ui.tap(byId("CalendarTabBarItem"));
    ui.settle();
    EXPECT_EQ(tabController->selectedIndex(), 2u);
    EXPECT_TRUE(ui.exists(byId("CalendarInfoContinueButton"))) << ui.screen();
    // With no flag in the configuration the tab is enabled.
    EXPECT_TRUE(tabs->calendarCoordinator->navigationController->tabBarItem().isEnabled());

    quorvo::managers::RemoteConfiguration configs;
    configs["show_calendar_feature"] = platform::PropertyList(false);
    test::useRemoteConfiguration(configs);
    // Launched again because the flag is wanted on a new calendar tab; the one made above started
    // without it.
    launchTabs();
    EXPECT_FALSE(tabs->calendarCoordinator->navigationController->tabBarItem().isEnabled());
}

TEST_F(MainTabsTest, TheRecordTabOpensTheChoiceSheetAnimatedAndIsNeverSelected) {
    launchTabs();
    ui.tap(byId("RecordTabBarItem"));
    ui.settle();
    // The tap is taken as a request for the sheet, so the selection stays on the library at index
    // 0.
    EXPECT_EQ(tabController->selectedIndex(), 0u);
    ASSERT_NE(choice(), nullptr) << ui.screen();
    // This style keeps the tab screen in place beneath the sheet.
    EXPECT_EQ(presented()->modalPresentationStyle, ui::ModalPresentationStyle::overCurrentContext);
    EXPECT_TRUE(ui.exists(byId("RecordChoiceTitle")));
    EXPECT_EQ(test::countOf(test::trackedEvents(), "main_recording_button"), 1);
    // The reminder's flag is absent here, so its counter must not move.
    EXPECT_EQ(stored(SettingsManager::keyAskForPermissionAlertShown), 0);
    ui.tap(byId("RecordChoiceDismissButton"));
    ui.settle();
    EXPECT_EQ(presented(), nullptr);
}

TEST_F(MainTabsTest, ThePermissionReminderComesFirstOnTheFirstThreeRecordTaps) {
    test::useRemoteConfiguration({{"show_ask_for_recording_permission_alert", platform::PropertyList(true)}});
    launchTabs();
    for (int tap = 1; tap <= 3; ++tap) {
        ui.tap(byId("RecordTabBarItem"));
        ui.settle();
        ASSERT_NE(ui.visibleAlert(), nullptr) << "tap " << tap;
        // The alert is what is presented now, so the sheet may not be up yet; it follows the
        // answer.
        EXPECT_EQ(choice(), nullptr);
        // The counter has already risen while the alert is up, before the user answers: 1, 2, then
        // 3.
        EXPECT_EQ(stored(SettingsManager::keyAskForPermissionAlertShown), tap);
        ui.alertAction("label.ok");
        ui.settle();
        ASSERT_NE(choice(), nullptr) << "tap " << tap << "\n" << ui.screen();
        ui.tap(byId("RecordChoiceDismissButton"));
        ui.settle();
    }
    // The fourth tap finds the counter at 3, so it skips the alert, opens the sheet at once and
    // leaves the counter alone.
    ui.tap(byId("RecordTabBarItem"));
    ui.settle();
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_NE(choice(), nullptr);
    EXPECT_EQ(stored(SettingsManager::keyAskForPermissionAlertShown), 3);
}

TEST_F(MainTabsTest, SettingsArePresentedOverFullScreenWhenTheirStoryboardIsThere) {
    launchTabs();
    // Tried before any storyboard is registered under this name: the call must do nothing and not
    // fail.
    tabs->presentSettings(*tabController);
    ui.settle();
    EXPECT_EQ(presented(), nullptr) << "no settings storyboard: nothing";
    auto settings = std::make_shared<ui::ViewController>();
    // The factory hands out the captured object, which lets the check below compare pointers and
    // read the style from it.
    ui::Storyboard::registerStoryboard("SettingsViewController", [settings] { return settings; });
    tabs->presentSettings(*tabController);
    ui.settle();
    EXPECT_EQ(presented(), settings.get());
    EXPECT_EQ(settings->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
    // The registry outlives this test, so the entry is taken out again; otherwise a later run of
    // the first half would find a storyboard. The checks above are EXPECTs, so a failed one still
    // reaches this line.
    ui::Storyboard::unregister("SettingsViewController");
}

TEST_F(MainTabsTest, ADeletedListIsPoppedAndAnnouncedHalfASecondLater) {
    launchTabs();
    // Two screens on the stack: the upper one takes the place of the deleted list's screen, and a
    // count of 1 later shows that it was popped.
    tabs->navigationController->setViewControllers({std::make_shared<ui::ViewController>(),
                                                    std::make_shared<ui::ViewController>()});
    ui.settle();
    std::vector<std::string> names;
    auto owner = std::make_shared<int>(0);
    platform::NotificationCenter::defaultCenter()->addObserver(
        owner, "categoryDeleted", nullptr, [&names](const platform::Notification& note) {
            const auto* name = note.userInfoValue<std::string>("name");
            names.push_back(name ? *name : "(none)");
        });
    tabs->folderDeleted({"42", "Work"});
    // 499 ms and then 1 ms make the half second. At 499 the screen is already gone but nothing is
    // announced, so the pop does not wait for the delay.
    ui.advance(499ms);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(tabs->navigationController->viewControllers().size(), 1u);
    ui.advance(1ms);
    // Comparing the whole vector also rules out a second announcement. It carries the list's name,
    // not its id "42".
    EXPECT_EQ(names, std::vector<std::string>{"Work"});
}

TEST_F(MainTabsTest, ATappedTranscriptionOpensItsTranscriptOnTheLibraryTabOnce) {
    launchTabs();
    // A second start (a new sign-in) registers again; the transcript still
    // opens once, on the tab screen it made.
    auto again = tabs->start();
    // start() has returned another tab screen, so the fixture and the window both have to move to
    // it, or later checks would read the old one.
    tabController = std::dynamic_pointer_cast<ui::TabBarController>(again);
    window->setRootViewController(again);
    ui.settle();
    // Leaves the library tab, so that a return to index 0 can be noticed.
    tabController->setSelectedIndex(2);
    ui.settle();
    auto post = [](platform::Notification::UserInfo info) {
        platform::NotificationCenter::defaultCenter()->post(
            std::string(quorvo::transcriptions::TranscriptionsManager::notificationTappedNotification), nullptr,
            std::move(info));
    };
    auto transcript = std::make_shared<quorvo::sdk::TranscriptionObject>();
    transcript->uuid = "c-7";
    quorvo::sdk::Call call;
    call.id = "c-7";
    // Without both the call and its transcript nothing opens.
    post({{"recording", call}});
    // The id as text is not a Call, so this post counts as one without its recording even though
    // both keys are present.
    post({{"transcription", transcript}, {"recording", std::string("c-7")}});
    ui.settle();
    EXPECT_EQ(tabs->navigationController->viewControllers().size(), 1u);
    EXPECT_EQ(tabController->selectedIndex(), 2u);

    // With both objects of the right type, the library tab is selected and the transcript pushed
    // onto its stack.
    post({{"recording", call}, {"transcription", transcript}});
    ui.settle();
    EXPECT_EQ(tabController->selectedIndex(), 0u);
    // The library and one transcript make 2; a push from each of the two starts would make 3.
    ASSERT_EQ(tabs->navigationController->viewControllers().size(), 2u);
    EXPECT_TRUE(ui.exists(byId("TranscriptionsViewController")));
    post({{"recording", call}, {"transcription", transcript}});
    ui.settle();
    EXPECT_EQ(tabs->navigationController->viewControllers().size(), 2u) << "the transcript is already presented";
}

TEST_F(MainTabsTest, AListChosenInTheOverviewOpensItsScreenWhoseRequestsEndHere) {
    launchTabs();
    // Made through the coordinator, which is what ties the view model's events to the navigation
    // checked below.
    auto overview = std::dynamic_pointer_cast<quorvo::lists::FavoritesListsViewController>(
        tabs->makeFavoritesListsViewController());
    ASSERT_TRUE(overview);
    tabs->navigationController->pushViewController(overview, false);
    ui.settle();
    const quorvo::recordings::Category work{"list-work", "Work"};
    // Sends the event that choosing a list leads to, so no row has to exist on the screen.
    overview->viewModel->onShowFolder.onNext(work);
    ui.settle();
    // The navigation stack owns this screen and the pointer does not. It is good only until the
    // deletion below pops the screen.
    auto* folder = dynamic_cast<quorvo::recordings::RecordingsFolderViewController*>(
        tabs->navigationController->topViewController());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->viewModel->category.id, "list-work");

    folder->viewModel->onShowEdit.onNext(work);
    ui.settle();
    // The editor arrives inside a navigation controller of its own, presented over the tab screen
    // rather than pushed on the library's stack.
    auto* editor = dynamic_cast<ui::NavigationController*>(presented());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(dynamic_cast<quorvo::recordings::EditListViewController*>(editor->viewControllers().front().get()));
    ui.tap(byId("EditListCloseButton"));
    ui.settle();
    EXPECT_FALSE(presented());

    folder->viewModel->onDeleted.onNext(work);
    ui.settle();
    // The check goes by the overview that must be on top again, since the folder pointer may no
    // longer be used.
    EXPECT_EQ(tabs->navigationController->topViewController(), overview.get()) << "the list's screen is popped";
}

TEST_F(MainTabsTest, TheLibraryOpensTheListsAndTheSheetAndBothOpenTheCreateListScreen) {
    launchTabs();
    auto* library = dynamic_cast<quorvo::recordings::RecordingsListViewController*>(
        tabs->navigationController->viewControllers().front().get());
    ASSERT_NE(library, nullptr);
    // Events are sent straight into the view model. Unit is a value without content: the event
    // itself is the message.
    library->viewModel->onShowFavoritesLists.onNext(platform::rx::Unit{});
    ui.settle();
    auto* lists = dynamic_cast<quorvo::lists::FavoritesListsViewController*>(
        tabs->navigationController->topViewController());
    ASSERT_NE(lists, nullptr);
    lists->viewModel->onShowCreateList.onNext(platform::rx::Unit{});
    ui.settle();
    auto* create = dynamic_cast<ui::NavigationController*>(presented());
    ASSERT_NE(create, nullptr);
    EXPECT_NE(dynamic_cast<quorvo::lists::CreateNewListViewController*>(create->viewControllers().front().get()), nullptr);
    // Taken down without animation before the next request, so that the sheet below has a free tab
    // screen to appear on.
    create->dismiss(false);
    ui.settle();

    quorvo::sdk::Call call;
    call.id = "c1";
    // The library now lies under the lists screen but is still on the stack, so its pointer is
    // valid and its events must still be answered.
    library->viewModel->onShowAddToFavorites.onNext(call);
    ui.settle();
    auto* wrapper = dynamic_cast<ui::NavigationController*>(presented());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
    auto* sheet = dynamic_cast<quorvo::lists::AddToFavoritesViewController*>(wrapper->viewControllers().front().get());
    ASSERT_NE(sheet, nullptr);
    // The call has to travel from the event into the sheet's view model.
    EXPECT_EQ(sheet->viewModel->call.id, "c1");
    sheet->viewModel->onShowCreateList.onNext(platform::rx::Unit{});
    ui.settle();
    // Asked of the sheet's wrapper, because presented() would return the wrapper itself while the
    // sheet is still up.
    auto* overSheet = dynamic_cast<ui::NavigationController*>(wrapper->presentedViewController().get());
    ASSERT_NE(overSheet, nullptr) << "presented over the sheet, not the library";
    EXPECT_NE(dynamic_cast<quorvo::lists::CreateNewListViewController*>(overSheet->viewControllers().front().get()),
              nullptr);
}

// The choice card, by the user's switch, the remote flag and the account's country.
struct ChoiceCase {
    const char* name;
    // Empty means the user's switch was never stored, which is a case of its own beside off.
    std::optional<bool> switchOn;
    // Empty means the key is left out of the configuration.
    std::optional<bool> remote;
    // Chooses the account number: true gives a +1 number, false a +49 one.
    bool allowedCountry;
    // The expected outcome: whether the card offers automatic recording.
    bool automatic;
};

// Inherits the fixture, so each case gets its own SetUp, and adds the parameter that GetParam
// returns.
class RecordChoiceLayoutTest : public MainTabsTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RecordChoiceLayoutTest, OffersTheChoicesThatApply) {
    const auto& c = GetParam();
    quorvo::managers::RemoteConfiguration configs{{"defaulting_ACR", platform::PropertyList(false)}};
    if (c.remote) configs["automatic_call_recording_enabled"] = platform::PropertyList(*c.remote);
    test::useRemoteConfiguration(configs);
    // Written only when the case has a value, and before the launch. An empty case leaves the
    // default absent and does not store false.
    if (c.switchOn) platform::UserDefaults::standard()->set(platform::PropertyList(*c.switchOn), SettingsManager::keyIsAutomaticCallRecordingOn);
    test::setAccountNumber(c.allowedCountry ? "+1 555 555 0100" : "+49 30 1234567");
    // The one-time introduction to automatic recording has been seen.
    platform::UserDefaults::standard()->set(platform::PropertyList(true),
                                            SettingsManager::keyDidShowExploreAutomaticCallRecording);
    launchTabs();
    ui.tap(byId("RecordTabBarItem"));
    ui.settle();
    auto* card = choice();
    ASSERT_NE(card, nullptr);
    // The taller card has room for the outgoing, incoming and voice choices; the lower one holds
    // the single call choice and the voice choice.
    EXPECT_EQ(card->cardHeight->constant(), c.automatic ? 375 : 256);
    EXPECT_EQ(ui.exists(byId("RecordChoiceOutgoingCallButton")), c.automatic);
    EXPECT_EQ(ui.exists(byId("RecordChoiceIncomingCallButton")), c.automatic);
    // The single call button and the outgoing and incoming pair exclude each other; the voice
    // choice is there in both layouts.
    EXPECT_EQ(ui.exists(byId("RecordChoiceCallButton")), !c.automatic);
    EXPECT_TRUE(ui.exists(byId("RecordChoiceVoiceButton")));
}

// The cases spell out an order of decisions. The switch must be stored as on, or nothing else
// counts. Then a remote flag decides, even against the country: true wins with +49 and false wins
// with +1. Only without a flag does the country decide, giving true for +1 and false for +49.
INSTANTIATE_TEST_SUITE_P(
    Configurations, RecordChoiceLayoutTest,
    ::testing::Values(ChoiceCase{"off_remoteTrue", false, true, true, false},
                      ChoiceCase{"absentSwitch_remoteTrue", std::nullopt, true, true, false},
                      ChoiceCase{"on_remoteTrue", true, true, false, true},
                      ChoiceCase{"on_remoteFalse_allowedCountry", true, false, true, false},
                      ChoiceCase{"on_remoteAbsent_allowedCountry", true, std::nullopt, true, true},
                      ChoiceCase{"on_remoteAbsent_otherCountry", true, std::nullopt, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainTabsTest, TheCallChoiceShowsTheMergeReminderThriceThenClosesTheSheet) {
    launchTabs();
    for (int tap = 1; tap <= 3; ++tap) {
        ui.tap(byId("RecordTabBarItem"));
        ui.settle();
        ui.tap(byId("RecordChoiceCallButton"));
        ui.settle();
        ASSERT_TRUE(ui.exists(byId("MergeReminderPopup"))) << "tap " << tap << "\n" << ui.screen();
        // The count rises when the reminder is shown, before the user goes on from it.
        EXPECT_EQ(stored(RecordViewModel::mergeReminderCountKey), tap);
        // One tap on the popup closes it, closes the sheet under it and places the dial, so each
        // round starts again from the bare tabs.
        ui.tap(byId("MergeReminderPopup"));
        ui.settle();
        EXPECT_EQ(presented(), nullptr) << "tap " << tap << "\n" << ui.screen();
        EXPECT_EQ(dials, tap) << "the reminder's continue dials";
    }
    const auto events = test::trackedEvents();
    EXPECT_EQ(test::countOf(events, "call_recording_button"), 3);
    EXPECT_EQ(test::countOf(events, "main_tutorial_CTA"), 3);
    // Three dials have been placed, yet the first-recording event is reported for the first one
    // only.
    EXPECT_EQ(test::countOf(events, "event_first_recording_initiated"), 1);
    // The fourth round finds the counter at 3: no reminder, the sheet closes by itself and the
    // dial follows, which makes 4 while the counter stays at 3.
    ui.tap(byId("RecordTabBarItem"));
    ui.settle();
    ui.tap(byId("RecordChoiceCallButton"));
    ui.settle();
    EXPECT_FALSE(ui.exists(byId("MergeReminderPopup")));
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(stored(RecordViewModel::mergeReminderCountKey), 3);
    EXPECT_EQ(dials, 4);
}

TEST_F(MainTabsTest, AFinishedVoiceMemoClosesTheMemoScreenAndTheSheet) {
    launchTabs();
    // The sheet has to be open first, since the next controller is presented from its navigation
    // controller.
    ui.tap(byId("RecordTabBarItem"));
    ui.settle();
    auto memoScreen = std::make_shared<ui::ViewController>();
    // This gives two levels of presentation: the sheet over the tabs and a plain controller over
    // the sheet.
    tabs->recordCoordinator->navigationController->present(memoScreen, false);
    ui.settle();
    tabs->recordCoordinator->voiceMemoFinished();
    ui.settle();
    EXPECT_EQ(presented(), nullptr);
    // Checked apart from presented(), which looks only at the tab screen's own level; the upper
    // controller must have been released as well.
    EXPECT_EQ(memoScreen->presentingViewController(), nullptr);
}

TEST_F(MainTabsTest, TheVoiceChoiceReportsTheMemoButton) {
    launchTabs();
    ui.tap(byId("RecordTabBarItem"));
    ui.settle();
    ui.tap(byId("RecordChoiceVoiceButton"));
    // Read straight after the tap without settling, so the event must be reported in the tap's own
    // handling and not after a later step.
    EXPECT_EQ(test::countOf(test::trackedEvents(), "memo_recording_button"), 1);
}

TEST(RecordCoordinatorIntroduction, IsOfferedUntilShownByFlagThenCountry) {
    // There is no fixture here, so the test makes its own World, ahead of the configuration and
    // defaults it sets, and keeps it to the end.
    platform::test::World world;
    test::useRemoteConfiguration({});
    test::setAccountNumber("+1 555 555 0100");
    EXPECT_TRUE(showsExploreAutomaticRecording());  // absent flag: the country decides
    test::useRemoteConfiguration({{"automatic_call_recording_enabled", platform::PropertyList(false)}});
    // A flag that is present overrules the country: the +1 account that gave true a moment ago now
    // gives false.
    EXPECT_FALSE(showsExploreAutomaticRecording());
    test::useRemoteConfiguration({{"automatic_call_recording_enabled", platform::PropertyList(true)}});
    EXPECT_TRUE(showsExploreAutomaticRecording());
    platform::UserDefaults::standard()->set(platform::PropertyList(true),
                                            SettingsManager::keyDidShowExploreAutomaticCallRecording);
    // The stored mark comes before the other two conditions: the flag is still true and the
    // country still allowed, and the answer is false.
    EXPECT_FALSE(showsExploreAutomaticRecording());
}

}  // namespace

namespace {

TEST_F(MainTabsTest, TheLibrarysTrackingRequestPresentsThePrePromptOfTheRemoteVariant) {
    using platform::PropertyList;
    using Status = platform::system::TrackingAuthorizationStatus;
    // A complete record (an incomplete one falls back to the defaults whole).
    const PropertyList::Dictionary content{{"show", PropertyList(false)},          {"variation", PropertyList(2L)},
                                           {"title_text", PropertyList("Your data")}, {"details1_text", PropertyList("First")},
                                           {"details2_text", PropertyList("Second")},  {"use_dark_mode", PropertyList(false)}};
    struct Case {
        bool withContent;
        Status status;
        bool presents;
    };
    // The prompt needs the remote content and a status of notDetermined or restricted. Denied and
    // authorized are settled answers and present nothing, and without content even an undecided
    // status presents nothing.
    const Case cases[] = {{true, Status::notDetermined, true},
                          {true, Status::restricted, true},
                          {true, Status::denied, false},
                          {true, Status::authorized, false},
                          {false, Status::notDetermined, false}};
    for (const auto& c : cases) {
        test::useRemoteConfiguration(c.withContent ? quorvo::managers::RemoteConfiguration{{"allow_tracking_screen", PropertyList(content)}}
                                                   : quorvo::managers::RemoteConfiguration{});
        // Status and configuration are both in place before the launch, so each case has its own
        // coordinator and nothing is left of the previous prompt.
        platform::system::TrackingManager::setTrackingAuthorizationStatus(c.status);
        launchTabs();
        auto list = std::dynamic_pointer_cast<quorvo::recordings::RecordingsListViewController>(
            tabs->navigationController->viewControllers().front());
        ASSERT_TRUE(list);
        list->viewModel->onShowAllowTracking.onNext({});
        ui.settle();
        auto* prompt = dynamic_cast<ui::NavigationController*>(presented());
        // The cast also gives null when nothing is presented, so one comparison covers both
        // outcomes; the status number in the message tells the cases apart.
        EXPECT_EQ(prompt != nullptr, c.presents) << static_cast<int>(c.status);
        // The child coordinator exists exactly when the prompt is up, so its absence shows that no
        // flow was begun.
        EXPECT_EQ(tabs->allowTrackingCoordinator != nullptr, c.presents);
        // Cases without a prompt have no page to look at and nothing to dismiss.
        if (!prompt) continue;
        EXPECT_EQ(prompt->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
        auto* page = dynamic_cast<quorvo::onboarding::AllowTrackingViewController*>(prompt->topViewController());
        ASSERT_TRUE(page);
        // The number 2 under variation selects the v2 layout.
        EXPECT_EQ(page->layout(), quorvo::managers::AllowTrackingVariant::v2);
        // The prompt is taken down before the next case replaces the tab screen.
        tabController->dismiss(false);
        ui.settle();
    }
}

}  // namespace
