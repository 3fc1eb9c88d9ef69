// The recordings list screen in a window: the filter and its empty states,
// the search panel and the keyboard spacer, the rows and their actions, the
// notifications it follows, pull to refresh, and the overlays (mini player,
// what's-new strip, toast, tracking prompt, transcript screen).
#include "ListTestSupport.hpp"

#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "QuorvoPlayerScreens/TranscriptionsViewController.hpp"
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/Nib.hpp"
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/AuditLines.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"

// The transcript screen as its module names it: the list looks for this
// class before it pushes another.

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;
using platform::rx::Unit;
using platform::ui::test::byId;
using platform::ui::test::byText;
namespace ui = platform::ui;

// Opens the whole list screen over a stubbed backend and checks it from outside: label texts,
// constraint constants, the table, the store, the reported events and the notifications it
// answers. open makes the shared store first, then the screen with a view model over the fake list
// service, then the navigation controller and the window; openInTabs does the same inside a tab
// bar. Tests act by touches through `ui`, by posting notifications or by calling the controller
// directly. Nothing moves by real time: advance passes a given time, and settle lets running work
// and animations finish before values are read.
class ListScreenTest : public ListTest {
protected:
    void TearDown() override {
        signOut();
        advanceSeconds(1);
    }
    /// The screen over the store (first page `calls`) in a navigation
    /// controller in a window, settled.
    RecordingsListViewController& open(const std::vector<Json>& calls, std::optional<std::string> next = {}) {
        // makeStore installs the shared manager and runs until idle, so the view model is made
        // over a store that already exists.
        makeStore(calls, next);
        screen = std::make_shared<RecordingsListViewController>();
        // Set before show puts the screen in a window, since loading the view already needs the
        // view model.
        screen->viewModel = RecordingsListViewModel::make(folders);
        navigation = std::make_shared<ui::NavigationController>(screen);
        window = show(navigation);
        ui.settle();
        return *screen;
    }
    /// The events reported since the last mark.
    std::vector<platform::services::Leanplum::Event> reported() const {
        auto all = platform::services::Leanplum::trackedEvents();
        // The mark is capped at the log's size: with a mark of 5 and a log that holds 3 events,
        // the range is empty instead of starting past the end.
        return {all.begin() + std::ptrdiff_t(std::min(eventMark, all.size())), all.end()};
    }
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& e : reported()) names.push_back(e.name);
        return names;
    }
    // Stores a position and leaves the log as it is; reported, events and count then look only at
    // what came later.
    void markEvents() { eventMark = platform::services::Leanplum::trackedEvents().size(); }
    // Starts at zero, so a test that sets no mark also sees what opening the screen reported.
    std::size_t eventMark = 0;
    long count(const std::string& name) const {
        const auto all = events();
        return std::count(all.begin(), all.end(), name);
    }
    /// A tap on segment `index` of the filter.
    void tapSegment(int index) {
        // The frame is taken in window coordinates, where touches land. The four segments are
        // equally wide: index 1 on a control 360 wide gives 1.5 * 360 / 4 = 135, the middle of the
        // second segment.
        auto& control = *screen->segmentedControl;
        const auto frame = control.convert(control.bounds(), nullptr);
        ui.tapAt({frame.origin.x + (index + 0.5) * frame.size.width / 4, frame.origin.y + frame.size.height / 2});
    }
    std::string rowName(long row) {
        auto* cell = dynamic_cast<RecordingListTableViewCell*>(screen->tableView->cellForRow({0, row}).get());
        return cell ? cell->nameLabel->text() : "<none>";
    }
    // Spelled out in full because `ui` in this namespace is an alias of platform::ui.
    std::string banner() const { return quorvo::ui::AlertManager::shared().currentBannerText(); }
    void post(std::string_view name, platform::Notification::UserInfo info = {}) {
        platform::NotificationCenter::defaultCenter()->post(std::string(name), nullptr, std::move(info));
    }
    // The constant is 0 when the mini player stands in view and 105 when it is moved away.
    double playerConstant() const { return screen->audioPlayerBottomConstraint->constant(); }
    /// The screen over the store in the tab bar controller, settled.
    std::shared_ptr<ui::TabBarController> openInTabs(const std::vector<Json>& calls) {
        makeStore(calls);
        screen = std::make_shared<RecordingsListViewController>();
        screen->viewModel = RecordingsListViewModel::make(folders);
        navigation = std::make_shared<ui::NavigationController>(screen);
        auto tabs = std::make_shared<ui::TabBarController>();
        tabs->setViewControllers({navigation});
        window = show(tabs);
        ui.settle();
        return tabs;
    }

    // Shared with the view model, so a test can read the requests kept here and answer them when
    // it chooses.
    std::shared_ptr<FakeFolderService> folders = std::make_shared<FakeFolderService>();
    std::shared_ptr<RecordingsListViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::Window> window;
};

TEST_F(ListScreenTest, OpeningAppliesTheFirstFilterOnceAndListsTheCalls) {
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")});
    EXPECT_EQ(count("screen_main"), 2) << "once from the filter's first value, once for the load";
    // The filter fills in the empty state's texts even when there are calls and the state itself
    // stays hidden.
    EXPECT_EQ(screen->emptyStateTitleLabel->text(), "No recordings yet");
    EXPECT_EQ(manager->recordingType, sdk::RecordingType::all);
    EXPECT_TRUE(screen->emptyStateView->isHidden());
    EXPECT_EQ(rowName(0), "Alpha");
    EXPECT_EQ(rowName(1), "Beta");
    EXPECT_EQ(ui.text(byId("RecordingsSearchResults")), "2 results");
    EXPECT_FALSE(screen->activityIndicator->isAnimating()) << "the refresh ended the activity";
    // The fake keeps this read unanswered, so the screen opens and settles without the user's
    // lists.
    EXPECT_EQ(folders->listReads.size(), 1u) << "the user's lists are read once";
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

// On the smallest screen the title shrinks to end before the header's
// buttons, and a row's date, which no longer fits one line, takes two: the
// row grows and every button still takes its tap.
TEST_F(ListScreenTest, OnANarrowScreenTheTitleAndTheRowsFitBesideTheButtons) {
    using ui::test::AuditIssue;
    // Comes before open, so that the first layout is already made for the small screen.
    ui::test::useScreenSize(world, ui::test::smallestScreen);
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")});
    EXPECT_EQ(ui::test::auditLines(ui, {AuditIssue::clipped, AuditIssue::overlap, AuditIssue::covered}), "")
        << ui.screen();
    const auto title = screen->titleLabel->frame();
    // The title ends at least 8 points before the search button; 0.01 allows for rounding in the
    // layout.
    EXPECT_LE(title.maxX(), screen->searchButton->frame().minX() - 8 + 0.01);
    EXPECT_EQ(screen->titleLabel->font().pointSize(), 34) << "the font stays; only its drawing shrinks";
    auto* row = dynamic_cast<RecordingListTableViewCell*>(screen->tableView->cellForRow({0, 0}).get());
    // Ends the test here if the row is not a recording cell, because the checks below read through
    // the pointer.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dateLabel->visibleLines().size(), 2u) << ui.screen();
    // 80 points is the height of a row whose date fits one line, so the second line must have made
    // it taller.
    EXPECT_GT(row->frame().height(), 80);
    ui.tap(byId("RecordingsSearchButton"));
    ui.settle();
    // 200 is the height of the panel on a screen without a bottom inset; with one it is 220.
    EXPECT_EQ(screen->searchViewBottomConstraint->constant(), 200) << "the panel came down";
}

// A new user's empty library: on the default screen the picture is 201
// points square; on the smallest screen it shrinks, so that "Your library is
// empty" stands below the filter and the last line above the tab bar; the
// title overlaps no drawn part of the picture.
class EmptyLibraryScreenTest : public ListScreenTest, public ::testing::WithParamInterface<bool> {};

// Runs once per screen size, the parameter being true for the smallest. Both runs check the same
// rules, and the exact picture size is checked on the default screen alone.
TEST_P(EmptyLibraryScreenTest, ItsTextsStandClearOfTheFilterAndTheTabBar) {
    using ui::test::AuditIssue;
    const bool smallest = GetParam();
    if (smallest) ui::test::useScreenSize(world, ui::test::smallestScreen);
    open({});
    ASSERT_FALSE(screen->emptyStateView->isHidden());
    const auto picture = screen->emptyStateImageView->frame();
    EXPECT_EQ(picture.width(), picture.height()) << "the picture stays square";
    if (!smallest) {
        EXPECT_EQ(picture.width(), 201);
    }
    // The views compared have different parents, so their frames are brought to window coordinates
    // first.
    const auto onScreen = [](const ui::View& v) { return v.convert(v.bounds(), nullptr); };
    // Kept as a function because the filter changes the texts, and the same rules must hold again
    // for the longer ones.
    const auto textsStandClear = [&] {
        EXPECT_GE(onScreen(*screen->emptyStateSubtitleLabel).minY(), onScreen(*screen->segmentedControl).maxY())
            << ui.screen();
        EXPECT_LE(onScreen(*screen->emptyStateInfoLabel).maxY(), onScreen(*screen->emptyStateView).maxY() + 0.01)
            << "the tab bar stands below the empty state";
        // The title comes up over the picture's clear margin, not over its disc.
        EXPECT_EQ(ui::test::auditLines(ui, {AuditIssue::clipped, AuditIssue::overlap}), "") << ui.screen();
    };
    textsStandClear();
    // The calls' empty state says more, on more lines where the screen is narrow.
    ui.advance(1s);
    tapSegment(1);
    ui.advance(1s);
    ui.settle();
    // Makes sure the calls' text is really in place; otherwise the second check would measure the
    // first texts again.
    EXPECT_EQ(screen->emptyStateInfoLabel->text(), "Merge a call with the recording line and it will show up here.");
    textsStandClear();
}

INSTANTIATE_TEST_SUITE_P(Screens, EmptyLibraryScreenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Smallest" : "Default"; });

TEST_F(ListScreenTest, TheFilterPassesOneIndexPerThreeHundredMillisecondsTheLatestWinning) {
    open({});
    EXPECT_FALSE(screen->emptyStateView->isHidden()) << "no calls: the empty state";
    // Longer than the 300 milliseconds that opening started, so the first tap finds the filter
    // free. The mark below then drops the opening's events.
    ui.advance(1s);
    markEvents();
    tapSegment(1);  // at once
    ui.runUntilIdle();
    EXPECT_EQ(events(), std::vector<std::string>{"screen_recording_log"});
    EXPECT_EQ(manager->recordingType, sdk::RecordingType::phoneRecording);
    EXPECT_EQ(screen->emptyStateInfoLabel->text(), "Merge a call with the recording line and it will show up here.");
    // Counted from the first tap: the second comes at 100 ms and the third at 200 ms. At 299 ms
    // the calls are still shown, and at 300 ms the third index is applied.
    ui.advance(100ms);
    // Switched on by hand so that the next tap lands inside the same 300 milliseconds.
    screen->segmentedControl->setUserInteractionEnabled(true);
    tapSegment(2);
    ui.advance(100ms);
    screen->segmentedControl->setUserInteractionEnabled(true);
    tapSegment(3);  // replaces the memos
    ui.advance(99ms);
    EXPECT_EQ(manager->recordingType, sdk::RecordingType::phoneRecording);
    ui.advance(1ms);
    EXPECT_EQ(manager->recordingType, sdk::RecordingType::event);
    EXPECT_EQ(events(), std::vector<std::string>{"screen_recording_log"}) << "events report nothing; memos never ran";
    EXPECT_EQ(screen->emptyStateImageView->image()->name(), "emptyStateEvent");
    EXPECT_EQ(screen->emptyStateTitleLabel->text(), "No meeting recordings yet");
    EXPECT_EQ(screen->emptyStateSubtitleLabel->text(), "Record your first meeting");

    // An index the control cannot give counts as the first.
    screen->tabChanged(7);
    EXPECT_EQ(manager->recordingType, sdk::RecordingType::all);
    EXPECT_EQ(screen->emptyStateTitleLabel->text(), "No recordings yet");
    screen->tabChanged(-1);
    EXPECT_EQ(screen->emptyStateSubtitleLabel->text(), "Your library is empty");
}

TEST_F(ListScreenTest, TheSearchPanelFiltersAndCancellingRestoresTheList) {
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")});
    ui.tap(byId("RecordingsSearchButton"));
    ui.settle();
    EXPECT_EQ(screen->searchViewBottomConstraint->constant(), 220) << "a screen with a bottom inset";
    ui.type(byId("RecordingsSearchBar"), "bet");
    ui.settle();
    // The row count, the result text and the first row must all follow the search: of the two
    // calls only Beta matches "bet", whatever the case of its letters.
    EXPECT_TRUE(screen->isSearchActive);
    EXPECT_EQ(rowName(0), "Beta");
    EXPECT_EQ(screen->tableView->numberOfRows(0), 1);
    EXPECT_EQ(ui.text(byId("RecordingsSearchResults")), "1 results");
    ui.type(byId("RecordingsSearchBar"), "zzz");
    ui.settle();
    // The search has no match although the library holds calls, and the empty state appears for
    // that too.
    EXPECT_FALSE(screen->emptyStateView->isHidden());
    EXPECT_EQ(ui.text(byId("RecordingsSearchResults")), "0 results");
    // The bar's white tint colours its Cancel title.
    auto* cancel = dynamic_cast<ui::Button*>(&ui.element(byText("Cancel")));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->titleLabel().textColor(), ui::Color::white());
    // The bar is 40 high and so is its Cancel, which takes a finger's
    // 44 points: a touch 1.5 points above the bar cancels.
    const auto frame = cancel->convert(cancel->bounds(), nullptr);
    EXPECT_EQ(frame.height(), 40);
    // The audit must accept a button that is drawn 40 high, because what counts for it is the area
    // that takes the touch.
    for (const auto& finding : ui.audit())
        EXPECT_FALSE(finding.issue == ui::test::AuditIssue::small && finding.text == "Cancel") << finding.description();
    // 44 points around a height of 40 leave 2 points above and 2 below, so 1.5 above the edge is
    // still inside.
    ui.tapAt({frame.midX(), frame.minY() - 1.5});
    ui.settle();
    // Cancelling undoes the search as a whole: the panel goes back, the flag and the text are
    // cleared, and both rows return.
    EXPECT_EQ(screen->searchViewBottomConstraint->constant(), 0);
    EXPECT_FALSE(screen->isSearchActive);
    EXPECT_EQ(screen->searchBar->text(), "");
    EXPECT_EQ(screen->tableView->numberOfRows(0), 2);

    // Without a bottom inset the panel is 200 points high.
    world.updateProfile([](platform::DeviceProfile& p) { p.screenHeight = 667; });
    screen->searchButtonTapped();
    EXPECT_EQ(screen->searchViewBottomConstraint->constant(), 200);
}

TEST_F(ListScreenTest, TheKeyboardSpacerFollowsTheKeyboardUnlessTheReviewPromptShows) {
    open({});
    // Posts what the system sends when a keyboard appears. Its frame stands at the bottom of a 393
    // by 852 screen, so a height of 336 puts its top at 516.
    const auto showKeyboard = [&](double height) {
        post(ui::Keyboard::willShowNotification,
             {{ui::Keyboard::frameEndKey, ui::Rect{0, 852 - height, 393, height}},
              {ui::Keyboard::durationKey, 0.25},
              {ui::Keyboard::curveKey, 7}});
        ui.settle();
    };
    showKeyboard(336);
    // The spacer takes the keyboard's height less 117, here 219.
    EXPECT_EQ(screen->keyboardSpacerViewHeightConstraint->constant(), 336 - 117);
    EXPECT_EQ(screen->keyboardSpacerView->alpha(), 1);
    post(ui::Keyboard::willHideNotification);
    ui.settle();
    // The resting height is 34, not 0; the spacer is made invisible through its alpha.
    EXPECT_EQ(screen->keyboardSpacerViewHeightConstraint->constant(), 34);
    EXPECT_EQ(screen->keyboardSpacerView->alpha(), 0);

    // The keyboard then belongs to the prompt, and the list must not move for it.
    managers::QvoReviewManager::shared()->isPresented = true;
    showKeyboard(336);
    // Still the resting height from the hide above, so the second keyboard was ignored.
    EXPECT_EQ(screen->keyboardSpacerViewHeightConstraint->constant(), 34);
    // The review manager is shared by the process, so the flag is put back for whatever runs next.
    managers::QvoReviewManager::shared()->isPresented = false;
}

TEST_F(ListScreenTest, RowsOfferDeleteAndLabelUnlessTheirAudioIsStillProcessing) {
    open({callJSON("a", 30, "https://media.test/a.mp3", "Alpha")});
    // Put straight into the view model, since the served page holds just the one ordinary call. It
    // is appended last and becomes row 1.
    auto processing = makeCall("p", "Processing");
    (*processing.recordings)[0].isAudioProcessing = true;
    auto calls = screen->viewModel->recordings().vector();
    calls.push_back(processing);
    screen->viewModel->setRecordings(calls);
    ui.settle();
    // Set once the new rows have settled, so that what follows counts the swipes alone.
    markEvents();
    EXPECT_TRUE(ui.swipeActions({0, 1}, byId("RecordingsTableView")).empty());
    EXPECT_TRUE(events().empty()) << "no swipe event without actions";
    EXPECT_EQ(ui.swipeActions({0, 0}, byId("RecordingsTableView")), (std::vector<std::string>{"Delete", "Label"}));
    // One swipe, one event; the assertion also guards the index below.
    ASSERT_EQ(reported().size(), 1u);
    EXPECT_EQ(reported()[0].name, "swipe_recording");
    EXPECT_EQ(*reported()[0].parameters.at("type").stringValue(), "voice_recording");
}

TEST_F(ListScreenTest, ThePagingRowAsksForTheNextPageUnlessSearchingAndThePlayingRowIsSelected) {
    // Fifty calls with a cursor for the next page give the table its second section, which holds
    // the paging row.
    open(manyCalls(50), "cursor-2");
    ASSERT_EQ(screen->tableView->numberOfSections(), 2) << "a full page: the paging row follows";
    // Loaded by hand so that the test can say exactly when the paging row is displayed,
    // independent of scrolling.
    auto sync = std::dynamic_pointer_cast<SyncTableViewCell>(ui::Nib::load(SyncTableViewCell::nibName).front());
    ASSERT_TRUE(sync);
    auto& table = *screen->tableView;
    // Taken as the base because opening has already made requests to this path.
    const int before = requestsTo("/v3/recording");
    // Starts from a still indicator, so the animation checked below can only come from
    // willDisplay.
    sync->stopAnimating();
    ui.settle();
    screen->willDisplay(table, *sync, {1, 0});
    EXPECT_TRUE(sync->syncIndicator.lock()->isAnimating);
    // The request waits a little after the row appears: none has gone out at 340 ms, and by 350 ms
    // there is one.
    ui.advance(340ms);
    EXPECT_EQ(requestsTo("/v3/recording"), before);
    ui.advance(10ms);
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1);
    EXPECT_EQ(lastQuery("/v3/recording", "cursor"), "cursor-2");
    screen->didEndDisplaying(table, *sync, {1, 0});
    EXPECT_FALSE(sync->syncIndicator.lock()->isAnimating);

    // Set directly, without the panel. The full second below is well past the paging delay, so a
    // request that was merely late would show.
    screen->isSearchActive = true;
    screen->willDisplay(table, *sync, {1, 0});
    ui.advance(1s);
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1) << "not while searching";
    EXPECT_FALSE(sync->syncIndicator.lock()->isAnimating);

    // The row of the call last handed to the player is selected when it shows.
    screen->currentlyPlayingRecording = screen->viewModel->recordings()[1];
    auto row = table.cellForRow({0, 1});
    ASSERT_TRUE(row);
    screen->willDisplay(table, *row, {0, 1});
    EXPECT_EQ(table.indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
}

TEST_F(ListScreenTest, DeletingThePlayingCallStopsThePlayerAndHidesTheBar) {
    open({callJSON("a", 30, "https://media.test/a.mp3", "Alpha"), callJSON("b", 20, "https://media.test/b.mp3", "Beta")});
    serve("DELETE", "/v3/call/a", StubResponse{200, {}, "{}"});
    serve("DELETE", "/v3/call/b", StubResponse{200, {}, "{}"});
    auto engine = player::AudioPlayerManager::shared();
    // The player holds Beta, which is row 1, while the first deletion below takes Alpha in row 0.
    engine->call = screen->viewModel->recordings()[1];
    screen->showAudioPlayer();
    ui.settle();
    ASSERT_EQ(playerConstant(), 0);

    // Another call: the player keeps going.
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsTableView"));
    ui.settle();
    ui.alertAction("Cancel");
    ui.settle();
    EXPECT_EQ(manager->loadedCalls().size(), 2u) << "cancelling changes nothing";
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsTableView"));
    ui.settle();
    ui.alertAction("OK");
    ui.settle();
    EXPECT_TRUE(engine->call);
    EXPECT_EQ(playerConstant(), 0);

    // The same index as before, but Alpha is gone and Beta, the playing call, has moved up to row
    // 0.
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsTableView"));
    ui.settle();
    ui.alertAction("OK");
    ui.settle();
    // The player lets go of the deleted call and the bar moves out of view.
    EXPECT_FALSE(engine->call);
    EXPECT_EQ(playerConstant(), 105);
}

TEST_F(ListScreenTest, SavingTheLabelAlertEmptyRelabelsTheRowAndSavesIt) {
    open({callJSON("a", 30, "https://media.test/a.mp3", "Alpha")});
    serve("PUT", "/v3/call/a/label", StubResponse{200, {}, "{}"});
    ui.swipeAction({0, 0}, "Label", byId("RecordingsTableView"));
    ui.settle();
    auto* alert = dynamic_cast<ui::AlertController*>(navigation->presentedViewController().get());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->view()->accessibilityIdentifier(), "LabelRecordingAlert");
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->text(), "Alpha");
    // An empty text is a label of its own, unlike a missing one: the row shows nothing instead of
    // "Untitled", and the empty text is sent.
    alert->textFields()[0]->setText("");
    ui.alertAction("Save");
    ui.settle();
    EXPECT_EQ(screen->viewModel->recordings()[0].label, std::optional<std::string>(""));
    EXPECT_EQ(rowName(0), "");
    EXPECT_EQ(requestsTo("/v3/call/a/label"), 1) << "the empty label is saved";
}

TEST_F(ListScreenTest, ALabelTheBackendDidNotSaveLeavesTheRowWithItsKeptName) {
    open({callJSON("a", 30, "https://media.test/a.mp3", "Alpha")});
    struct Case {
        const char* what;
        StubResponse reply;
        bool offline;
        double wait;
    };
    // The late reply would come after 45 seconds, but 31 are enough for the save to count as
    // failed, so the row does not wait for it.
    const Case cases[] = {
        {"offline", StubResponse{200, {}, "{}"}, true, 0},
        {"a 500", StubResponse{500, {}, "Internal error"}, false, 0},
        {"a late reply", StubResponse{200, {}, "{}", 45s}, false, 31},
    };
    for (const auto& c : cases) {
        serve("PUT", "/v3/call/a/label", c.reply);
        // Cut off only now, after the list has loaded, so that the save is the one request to
        // fail.
        if (c.offline) platform::net::setNetworkPath(platform::NetworkPathStatus::unsatisfied, {});
        ui.swipeAction({0, 0}, "Label", byId("RecordingsTableView"));
        ui.settle();
        auto* alert = dynamic_cast<ui::AlertController*>(navigation->presentedViewController().get());
        ASSERT_TRUE(alert) << c.what;
        alert->textFields()[0]->setText("Budget");
        ui.alertAction("Save");
        ui.settle();
        // Zero for the two cases that fail at once; only the late reply needs time to pass.
        advanceSeconds(c.wait);
        ui.settle();
        EXPECT_EQ(rowName(0), "Alpha") << c.what << ": the name the backend holds";
        EXPECT_FALSE(banner().empty()) << c.what << ": the banner says why";
        // Put back after every case, because the next one must reach its stubbed reply.
        platform::net::setNetworkPath(platform::NetworkPathStatus::satisfied, {platform::NetworkInterface::wifi});
        // For the late reply this makes 31 + 20 = 51 seconds, past the 45 at which it would
        // arrive.
        advanceSeconds(20);  // the banner and a late reply go
    }
}

TEST_F(ListScreenTest, TheRemoveSheetListsTheKnownListsOfTheCall) {
    Json inLists = callJSON("a", 30, "https://media.test/a.mp3", "Alpha");
    // The order differs from the store's, and l9 is a list the store does not know: the sheet must
    // leave it out and sort the other two as the store does.
    inLists["categories"] = Json::array({{{"id", "l2"}}, {{"id", "l9"}}, {{"id", "l1"}}});
    open({inLists});
    // Written straight into the store, since the fake service leaves the read of the lists
    // unanswered.
    manager->categories = {Category{"l1", "Clients"}, Category{"l2", "Family"}};
    // Returns the sheet's titles in order and closes it again, so that the next call starts with
    // nothing presented. An empty result means that no sheet came up at all.
    const auto sheetTitles = [&](const sdk::Call& call) {
        screen->showRemoveFromListSheet(call);
        ui.settle();
        std::vector<std::string> titles;
        if (auto* sheet = dynamic_cast<ui::AlertController*>(navigation->presentedViewController().get())) {
            for (const auto& action : sheet->actions()) titles.push_back(action->title());
            ui.alertAction("Cancel");
            ui.settle();
        }
        return titles;
    };
    const auto call = screen->viewModel->recordings()[0];
    EXPECT_EQ(sheetTitles(call),
              (std::vector<std::string>{"Remove from Clients", "Remove from Family", "Cancel"}))
        << "in the store's order of lists";

    // A call whose only list is unknown still gets a sheet, with nothing on it but Cancel; a memo
    // in no list, below, gets none.
    auto unknown = call;
    unknown.categories = {sdk::CallCategory{.id = "l9"}};
    EXPECT_EQ(sheetTitles(unknown), std::vector<std::string>{"Cancel"});

    // For a memo the lists are read from its recording's memoCategories, not from the call's
    // categories.
    auto memo = makeCall("m", "Memo", 3, sdk::RecordingType::voiceRecording);
    (*memo.recordings)[0].memoCategories = std::vector<std::string>{};
    EXPECT_TRUE(sheetTitles(memo).empty()) << "a memo in no list: no sheet";
    (*memo.recordings)[0].memoCategories = std::vector<std::string>{"l2"};
    EXPECT_EQ(sheetTitles(memo), (std::vector<std::string>{"Remove from Family", "Cancel"}));

    // Choosing a list asks the view model.
    screen->showRemoveFromListSheet(call);
    ui.settle();
    ui.alertAction("Remove from Family");
    ui.settle();
    ASSERT_EQ(folders->removals.size(), 1u);
    EXPECT_EQ(folders->removals[0].listID, "l2");
    // The fake answers nothing by itself, so the removal stays open until this line reports
    // success and the toast follows.
    folders->removals[0].success();
    EXPECT_EQ(screen->confirmationView->messageLabel().text(), "Removed from Family");
    EXPECT_FALSE(screen->confirmationView->isHidden());
    // The toast is gone after a second and a half.
    ui.advance(1500ms);
    ui.settle();
    EXPECT_TRUE(screen->confirmationView->isHidden());
}

TEST_F(ListScreenTest, ObserversAreAddedOnceAcrossAppearances) {
    open({});
    // Covers the list and uncovers it again, which makes the screen appear a second time.
    // Observers added at each appearance would then be doubled.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    ui.settle();
    navigation->popViewController(false);
    ui.settle();
    // Subscribed after both appearances, so it counts what the notification below sets off and
    // nothing from opening.
    StreamLog<Unit> started(screen->viewModel->onStartedActivity);
    post("TranscriptionsManager.NotificationTranscriptionDownloaded");
    // A second observer would have made this 2.
    EXPECT_EQ(started.values.size(), 1u);

    // Set before the post, because the screen takes the banner's text from the store when the
    // notification arrives.
    manager->errorRefresh = FolderService::makeError(1, "The refresh failed");
    post(notification::refreshFailed);
    EXPECT_EQ(banner(), "The refresh failed");
    EXPECT_FALSE(screen->activityIndicator->isAnimating());

}

TEST_F(ListScreenTest, AReleasedScreenLeavesNothingBehind) {
    makeStore({callJSON("a", 30)});
    auto loose = std::make_shared<RecordingsListViewController>();
    // Not kept in the fixture's `screen` and not put in a window: either would hold a reference,
    // and the check for release could not succeed. The appearance calls are therefore made by
    // hand.
    loose->viewModel = RecordingsListViewModel::make(folders);
    loose->view();
    loose->viewWillAppear(false);
    loose->viewDidAppear(false);
    ui.advance(2s);  // the delayed prompt and strip checks hold it until they have run
    ui.settle();
    std::weak_ptr<RecordingsListViewController> weak = loose;
    loose.reset();
    // Holds only if no closure, subscription or timer still owns the screen.
    EXPECT_TRUE(weak.expired());
    // Posted after the release: an observer left registered would be called here for a screen that
    // is gone.
    post(notification::willRefresh);
    post(callCategoriesChangedNotification);
}

TEST_F(ListScreenTest, APullBeyondSeventyPointsRefreshesOncePerDrag) {
    open({callJSON("a", 30)});
    auto& table = *screen->tableView;
    StreamLog<Unit> started(screen->viewModel->onStartedActivity);
    // Drops the haptics recorded while opening, so the count below belongs to the pulls.
    ui::UIEffectLog::clear();
    // One whole drag: begin, the given offsets, the end without deceleration, and back to the top.
    // Beginning a drag is what allows a refresh again.
    const auto pull = [&](std::vector<double> offsets) {
        screen->scrollViewWillBeginDragging(table);
        for (double y : offsets) table.setContentOffset({0, y});
        screen->scrollViewDidEndDragging(table, false);
        table.setContentOffset({0, 0});
        ui.settle();
    };
    pull({-30, -70});
    EXPECT_TRUE(started.values.empty()) << "70 points is not enough";
    // Three offsets lie beyond the limit, yet the drag gives one refresh and one haptic. With 70
    // just refused, 71 is the first whole point that counts.
    pull({-71, -90, -120});
    EXPECT_EQ(started.values.size(), 1u);
    EXPECT_EQ(ui::UIEffectLog::records("haptic.impact").size(), 1u);
    screen->isSearchActive = true;
    pull({-100});
    EXPECT_EQ(started.values.size(), 1u) << "not while searching";
    screen->isSearchActive = false;
    // Measured from the resting top: back at the top under a large title
    // (scroll … top) is no pull.
    table.setContentInset({100, 0, 117, 0});
    // The resting offset is the negative of the adjusted inset. If that inset were 100, the list
    // would rest at -100; -170 is then no pull, and -171 is one.
    const double top = -table.adjustedContentInset().top;
    pull({top, top - 70});
    EXPECT_EQ(started.values.size(), 1u) << "back at the top is no pull";
    pull({top - 71});
    EXPECT_EQ(started.values.size(), 2u);
}

// A new user's library is empty: the empty state lies over the table, and a
// pull on it still refreshes, so a first call shows without a relaunch.
TEST_F(ListScreenTest, PullingTheEmptyLibraryRefreshesIt) {
    // The swipe below names the table, but the finger lands on the empty state above it, which has
    // to let the pull through.
    open({});
    ASSERT_FALSE(screen->emptyStateView->isHidden());
    StreamLog<Unit> started(screen->viewModel->onStartedActivity);
    ui.swipe(byId("RecordingsTableView"), ui::SwipeDirection::down);  // on the empty state
    ui.settle();
    EXPECT_EQ(started.values.size(), 1u) << "the pull reached the table";
}

TEST_F(ListScreenTest, TheWhatsNewStripShowsOncePerNewVersionButNeverTheFirstOneMet) {
    open({});
    auto defaults = platform::UserDefaults::standard();
    // The stored value is what decides: nothing stored means no version was met before, and a
    // shown version is stored so that it does not return.
    const auto key = managers::SettingsManager::keyLastAnnouncementVersionSeen;
    // Stands for a new remote configuration, with the version or without it. It replaces the
    // shared manager, then runs the check that the screen also makes by itself.
    const auto announce = [&](std::optional<platform::PropertyList> version) {
        managers::RemoteConfiguration configs;
        if (version) configs.emplace(std::string(RecordingsListViewController::announcementVersionKey), *version);
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding(configs));
        screen->showAnnouncementIfNeeded();
        ui.settle();
    };
    announce(std::nullopt);
    // Without a version nothing is stored, so the version 1 that follows still counts as the first
    // one met.
    EXPECT_FALSE(defaults->object(key));
    announce(platform::PropertyList(std::int64_t{1}));
    EXPECT_EQ(defaults->integer(key), 1);
    EXPECT_TRUE(screen->announcementView->isHidden()) << "the first version met is stored, not shown";
    announce(platform::PropertyList("2"));  // not an integer: no version
    announce(platform::PropertyList(2.5));
    // Neither the text "2" nor 2.5 was taken: the stored 1 is unchanged, so the real 2 below is
    // still new.
    EXPECT_EQ(defaults->integer(key), 1);
    EXPECT_TRUE(screen->announcementView->isHidden());

    announce(platform::PropertyList(std::int64_t{2}));
    // Stored as soon as the strip shows, before either button is tapped.
    EXPECT_EQ(defaults->integer(key), 2);
    EXPECT_FALSE(screen->announcementView->isHidden());
    EXPECT_EQ(screen->announcementViewBottomConstraint->constant(), 176);
    // Listens from here on, to tell the two buttons apart: Continue asks for the announcement and
    // hides the strip, while Dismiss adds nothing to this count.
    StreamLog<Unit> asked(screen->viewModel->onShowAnnouncement);
    ui.tap(byId("AnnouncementContinueButton"));
    ui.settle();
    EXPECT_TRUE(screen->announcementView->isHidden());
    EXPECT_EQ(screen->announcementViewBottomConstraint->constant(), -50);
    EXPECT_EQ(asked.values.size(), 1u);

    announce(platform::PropertyList(std::int64_t{2}));
    EXPECT_TRUE(screen->announcementView->isHidden()) << "once per version";
    // A higher version brings the strip back after it was closed.
    announce(platform::PropertyList(std::int64_t{3}));
    ui.tap(byId("AnnouncementDismissButton"));
    ui.settle();
    EXPECT_TRUE(screen->announcementView->isHidden());
    EXPECT_EQ(asked.values.size(), 1u) << "dismissing only hides";
}

TEST_F(ListScreenTest, AListChangeOfAListedCallShowsItsToastAndUpdatesTheRow) {
    Json listed = callJSON("a", 30, "https://media.test/a.mp3", "Budget");
    listed["categories"] = Json::array({{{"id", "l1"}}});
    open({listed, callJSON("b", 20)});
    // Changes a copy of the first call and posts it as the list service would. The toast's text is
    // read before settle, since it is set during the post; settling then lets the store take the
    // change, which the next call builds on.
    const auto changed = [&](std::vector<std::string> lists, std::optional<std::string> label) {
        auto call = screen->viewModel->recordings()[0];
        call.categories.clear();
        for (auto& id : lists) call.categories.push_back(sdk::CallCategory{.id = id});
        call.label = label;
        // What the list service posts; the store takes it on the next turn.
        post(callCategoriesChangedNotification, {{std::string(updatedCallUserInfoKey), call}});
        const auto toast = screen->confirmationView->messageLabel().text();
        ui.settle();
        return toast;
    };
    // The call goes from one list to two. The toast depends on the difference: more lists is an
    // addition and fewer a removal.
    EXPECT_EQ(changed({"l1", "l2"}, "Budget"), "Budget was added to a list");
    EXPECT_EQ(screen->viewModel->recordings()[0].categories.size(), 2u) << "the row is updated in place";
    // Each change is measured against the list rebuilt from the store, which
    // has taken the change before.
    EXPECT_EQ(changed({}, "Budget"), "Budget was removed from a list");
    // From no list to one, and without a label, so the toast falls back to "Recording".
    EXPECT_EQ(changed({"l3"}, std::nullopt), "Recording was added to a list");
    // One list before and one after, but not the same one: neither added nor removed, so the toast
    // speaks of a change.
    EXPECT_EQ(changed({"l4"}, std::nullopt), "The lists of Recording changed");

    // Without a usable item: the list is refreshed.
    StreamLog<Unit> started(screen->viewModel->onStartedActivity);
    // First a text where a call is expected, then no item at all; either way one refresh starts.
    post(callCategoriesChangedNotification, {{std::string(updatedCallUserInfoKey), std::string("a")}});
    post(callCategoriesChangedNotification);
    EXPECT_EQ(started.values.size(), 2u);
}

TEST_F(ListScreenTest, TheTrackingPromptIsAskedForOnlyWhileUndecided) {
    open({});
    using platform::system::TrackingAuthorizationStatus;
    struct Case {
        const char* version;
        TrackingAuthorizationStatus status;
        bool asked;
    };
    // The system version matters as well as the status: 14.5 asks and 14.4 does not, even while
    // undecided. A restricted status is asked about like an undecided one.
    for (const auto& c : std::vector<Case>{{"17.4", TrackingAuthorizationStatus::notDetermined, true},
                                           {"14.5", TrackingAuthorizationStatus::restricted, true},
                                           {"17.4", TrackingAuthorizationStatus::authorized, false},
                                           {"17.4", TrackingAuthorizationStatus::denied, false},
                                           {"14.4", TrackingAuthorizationStatus::notDetermined, false}}) {
        world.updateProfile([&](platform::DeviceProfile& p) { p.systemVersion = c.version; });
        platform::system::TrackingManager::setTrackingAuthorizationStatus(c.status);
        // Made anew for each case and disposed at the end of its round, so every count starts from
        // zero.
        StreamLog<Unit> asked(screen->viewModel->onShowAllowTracking);
        screen->showAllowTrackingIfNeeded();
        EXPECT_EQ(asked.values.size(), c.asked ? 1u : 0u) << c.version << " " << rawValue(c.status);
    }
}

TEST_F(ListScreenTest, TheTranscriptScreenIsPushedOnce) {
    open({callJSON("a", 30)});
    sdk::TranscriptionObject transcript;
    // The player holds no call yet, so nothing is pushed and the console says why.
    screen->showTranscriptions(transcript);
    EXPECT_TRUE(world.console().contains("No active call"));
    player::AudioPlayerManager::shared()->call = screen->viewModel->recordings()[0];
    screen->showTranscriptions(transcript);
    // Comes before the first push has settled, so the check must already see a screen that is
    // still on its way in.
    screen->showTranscriptions(transcript);
    ui.settle();
    // The list and one transcript screen.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(dynamic_cast<transcriptions::TranscriptionsViewController*>(navigation->viewControllers()[1].get()));
    EXPECT_TRUE(world.console().contains("TranscriptionsViewController is already presented"));
}

TEST_F(ListScreenTest, UITestingNamesTheFirstRowAndTheMiniPlayerCanBeDismissed) {
    // Set before open, because the cells take their identifiers as they are made for display.
    world.updateProfile([](platform::DeviceProfile& p) { p.launchArguments = {"--uitesting"}; });
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")});
    EXPECT_EQ(screen->tableView->cellForRow({0, 0})->accessibilityIdentifier(), "RecordingsTableViewFirstCell");
    EXPECT_EQ(screen->tableView->cellForRow({0, 1})->accessibilityIdentifier(), "");

    auto engine = player::AudioPlayerManager::shared();
    // The call is handed over before the state change is posted; the notification itself carries
    // none.
    engine->call = screen->viewModel->recordings()[0];
    post(player::audioStateChangedNotification);
    ui.settle();
    EXPECT_EQ(playerConstant(), 0) << "a state change reveals the bar";
    // Called as the bar's own dismiss would call it. It ends the playback's call and hides the
    // bar, unlike hideAudioPlayer, which is about the bar alone.
    screen->audioPlayer->onDismiss();
    ui.settle();
    EXPECT_FALSE(engine->call);
    EXPECT_EQ(playerConstant(), 105);
}

TEST_F(ListScreenTest, TheMiniPlayerSitsAboveTheTabBarWhereItsButtonsTakeTouchesAndLeavesNothingWhenHidden) {
    auto tabs = openInTabs({callJSON("a", 30, "", "Alpha")});
    EXPECT_FALSE(ui.exists(byId("AudioPlayerPlayButton"))) << "hidden until the player's first state change";

    player::AudioPlayerManager::shared()->call = screen->viewModel->recordings()[0];
    post(player::audioStateChangedNotification);
    ui.settle();
    ASSERT_EQ(playerConstant(), 0);
    // Both bars are measured in window coordinates, as the tab bar belongs to another controller's
    // view.
    const auto bar = screen->audioPlayer->convert(screen->audioPlayer->bounds(), nullptr);
    const auto tabBar = tabs->tabBar().convert(tabs->tabBar().bounds(), nullptr);
    EXPECT_LE(bar.maxY(), tabBar.minY()) << "the bar ends where the tab bar begins";
    EXPECT_GT(bar.minY(), screen->segmentedControl->convert(screen->segmentedControl->bounds(), nullptr).maxY());
    for (const auto& finding : ui.audit())
        EXPECT_NE(finding.issue, ui::test::AuditIssue::covered) << finding.description();
    // The table gives up its lower 85 points while the bar shows and gets them back when it is
    // hidden.
    EXPECT_EQ(screen->tableView->contentInset().bottom, 85) << "the last row scrolls clear of the bar";
    int shares = 0;
    // Takes the place of the screen's own handler, so the tap is counted and no share sheet opens.
    screen->audioPlayer->onShare = [&] { ++shares; };
    ui.tap(byId("AudioPlayerShare"));
    EXPECT_EQ(shares, 1) << "a real touch reaches the bar's button";

    screen->hideAudioPlayer();
    ui.settle();
    EXPECT_EQ(playerConstant(), 105);
    // Moving the bar away is not enough; hidden, it also drops out of what touches and lookups by
    // identifier can find.
    EXPECT_TRUE(screen->audioPlayer->isHidden());
    EXPECT_EQ(screen->tableView->contentInset().bottom, 0);
    EXPECT_FALSE(ui.exists(byId("AudioPlayerPlayButton")));
    // Called back before it was out of sight: it stays.
    screen->showAudioPlayer();
    screen->hideAudioPlayer();
    screen->showAudioPlayer();
    ui.settle();
    EXPECT_FALSE(screen->audioPlayer->isHidden());
    EXPECT_TRUE(ui.exists(byId("AudioPlayerPlayButton")));
}

TEST_F(ListScreenTest, ARowUnderTheMiniPlayerScrollsClearOfItWhereItsButtonTakesTouches) {
    std::vector<Json> calls;
    // Ten rows of 80 points make 800, more than fits above the bar, so some rows must lie beneath
    // it.
    for (int i = 0; i < 10; ++i) calls.push_back(callJSON("c" + std::to_string(i), 30 - i, "", "Call " + std::to_string(i)));
    openInTabs(calls);
    player::AudioPlayerManager::shared()->call = screen->viewModel->recordings()[0];
    post(player::audioStateChangedNotification);
    ui.settle();
    const auto bar = screen->audioPlayer->convert(screen->audioPlayer->bounds(), nullptr);
    // Gives null for a row that has no cell on screen, which the loop below skips.
    auto favouriteOf = [&](long row) -> ui::View* {
        auto* cell = dynamic_cast<RecordingListTableViewCell*>(screen->tableView->cellForRow({0, row}).get());
        return cell ? cell->favoriteButton.get() : nullptr;
    };
    // A row half under the bar (the 80-point rows, scrolled by 20): the
    // list's inset lets it scroll clear, so the audit does not count it covered.
    screen->tableView->setContentOffset({0, 20});
    ui.settle();
    // Proves that the scroll position really makes the case: a button that begins above the bar's
    // top edge and has its middle below it. Without such a row the audit would pass for nothing.
    bool halfUnder = false;
    for (long row = 0; row < 10; ++row) {
        if (auto* button = favouriteOf(row)) {
            const auto frame = button->convert(button->bounds(), nullptr);
            halfUnder = halfUnder || (frame.minY() < bar.minY() && frame.midY() > bar.minY());
        }
    }
    ASSERT_TRUE(halfUnder);
    for (const auto& finding : ui.audit())
        EXPECT_NE(finding.issue, ui::test::AuditIssue::covered) << finding.description();
    // 2000 is more than the list's whole height, so the scroll ends at its last row.
    ui.scroll(byId("RecordingsTableView"), {0, 2000});
    ui.settle();
    auto* last = favouriteOf(9);
    ASSERT_TRUE(last);
    const auto frame = last->convert(last->bounds(), nullptr);
    EXPECT_LE(frame.maxY(), bar.minY()) << "the last row scrolls clear of the bar";
    // The touch at the button's centre must find the button itself, not the bar or another view
    // lying over it.
    EXPECT_EQ(ui::TouchInjector::hitTest(frame.center()), last);
}


// A call recorded while the library shows transcribed calls arrives at the
// top in a row that last showed one of them: it takes the height of a row
// without the badge, its name and date fill that row's stack, and its list
// button sits on the row's bottom, as in a row made for it.
TEST_F(ListScreenTest, ANewCallAboveTranscribedOnesGetsARowOfItsOwnHeight) {
    std::vector<Json> calls;
    for (int i = 0; i < 8; ++i) {
        auto call = callJSON("c" + std::to_string(i), 100 - i, "https://files.test/c.mp3");
        call["transcription"] = {{"status", "completed"}};
        calls.push_back(call);
    }
    open(calls);
    // The pointer belongs to the table's cell, so it is fetched again after the refresh, when
    // another cell may stand in that row.
    auto rowAt = [&](long index) {
        return dynamic_cast<RecordingListTableViewCell*>(screen->tableView->cellForRow({0, index}).get());
    };
    ASSERT_TRUE(rowAt(0));
    // Kept from before the refresh, to compare with the rows that move down.
    const double badged = rowAt(0)->frame().height();
    EXPECT_GT(badged, 80) << "the badge makes a row taller than the least";
    // The page is served again with the new call on top, and refresh then reads it as it would
    // after a recording.
    calls.insert(calls.begin(), callJSON("new", 200, "https://files.test/new.mp3"));
    servePage("/v3/recording", calls, {});
    manager->refresh(true);
    world.runUntilIdle();
    ui.settle();
    auto* row = rowAt(0);
    ASSERT_TRUE(row);
    // Makes sure row 0 is the new call before its size is judged.
    ASSERT_EQ(row->recording->id, "new");
    EXPECT_TRUE(row->transcribedLabel->isHidden());
    EXPECT_EQ(row->frame().height(), 80) << ui.screen();
    // The stack has the row's 80 points less 30, so 50 for the two labels. A height kept from the
    // badge would show here.
    EXPECT_EQ(row->stackView->frame().height(), 80 - 30) << "the name and date share the row's stack";
    const auto button = row->favoriteButton->frame();
    EXPECT_EQ(button.maxY(), row->contentView().bounds().height() - 3) << "the list button on the row's bottom";
    ASSERT_TRUE(rowAt(1));
    EXPECT_EQ(rowAt(1)->frame().height(), badged) << "the transcribed calls keep their rows";
    // The first transcribed row begins right where the new row ends, with no gap left from the
    // taller height.
    EXPECT_EQ(rowAt(1)->frame().minY(), 80);
}

}  // namespace
}  // namespace quorvo::recordings::test
