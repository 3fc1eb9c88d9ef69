// The screen of one list in a window: its title and edit menu, how it
// reloads its rows from the store (full or by row differences), how it
// follows the store's notifications, the mini player, the keyboard band and
// deleting the list.
#include <chrono>
#include <limits>

#include "FolderTestSupport.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;
using platform::rx::Unit;
using platform::ui::test::byId;
namespace ui = platform::ui;

// The helpers that are not static read `screen`, so a test must call open(), or build the screen
// itself, before it uses them.
class FolderScreenTest : public FolderTest {
protected:
    std::string title() const { return screen->navigationItem().title().value_or("<none>"); }
    // The tests see 105 while the mini player is out of sight and 0 while it is shown.
    double barConstant() const { return screen->audioPlayerBottomConstraint->constant(); }
    double panelConstant() const { return screen->addRecordingViewConstraint->constant(); }
    /// The rows' insertions and deletions the table animated, as text.
    static std::vector<std::string> rowAnimations() {
        std::vector<std::string> changes;
        // The log is shared and keeps earlier animations, so a test clears it just before the step
        // it measures. Records of other kinds, such as a sliding bar, are skipped.
        for (const auto& record : ui::AnimationLog::records())
            if (record.kind == "rows")
                for (const auto& change : record.changes) changes.push_back(change.property);
        return changes;
    }
    /// Brings the paging row into view.
    void showPagingRow() {
        // Section 1 exists only while there is a paging row, so callers first make sure that a
        // further page is expected. Scrolling alone may not create the cell; the layout pass below
        // does. No time should pass here, as the paging test counts its delay from this call.
        screen->tableView->scrollToRow({1, 0}, ui::TableViewScrollPosition::bottom, false);
        ui.runUntilIdle();
        screen->tableView->layoutIfNeeded();
        ui.runUntilIdle();
    }
    /// `count` calls "<prefix>0".. one second apart, newest first, starting
    /// `from` seconds after the new year.
    static std::vector<Json> olderCalls(int count, const std::string& prefix, int from) {
        std::vector<Json> calls;
        // olderCalls(50, "p", 40000) runs from p0 at 40000 down to p49 at 39951, so a batch that
        // starts at 30000 sorts wholly after it.
        for (int i = 0; i < count; ++i) calls.push_back(callJSON(prefix + std::to_string(i), from - i));
        return calls;
    }
};

TEST_F(FolderScreenTest, EveryListButFavoritesInExactCaseHasTheEditMenu) {
    struct Case {
        const char* name;
        bool edit;
    };
    // The lower-case "favorites" is the case that proves the comparison is exact: it keeps its
    // edit button where "Favorites" has none.
    for (const Case c : {Case{"Work", true}, Case{"Favorites", false}, Case{"favorites", true}}) {
        SCOPED_TRACE(c.name);
        open({}, std::nullopt, c.name);
        EXPECT_EQ(title(), c.name);
        const auto button = screen->navigationItem().rightBarButtonItem();
        EXPECT_EQ(button != nullptr, c.edit);
        if (button) {
            EXPECT_EQ(button->title(), "Edit");
        }
        EXPECT_EQ(platform::services::Leanplum::advancedStates().back().name, "Recording_folder");
        // Each round opens a new screen in a new window, so the old one is popped and settled
        // before the fixture's pointers are replaced.
        navigation->popViewController(false);
        ui.settle();
    }
}

TEST_F(FolderScreenTest, ReloadingShowsTheListNewestFirstKeepingTheStoreOrderOfEqualTimes) {
    // The calls are served out of order on purpose. Both ties are at 20 seconds, and tieA must
    // stay ahead of tieB because the store holds it first.
    open({callJSON("old", 10), callJSON("tieA", 20), callJSON("new", 30), callJSON("tieB", 20)});
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"new", "tieA", "tieB", "old"}));
    // With no search text the shown rows and the full list must agree.
    EXPECT_EQ(idsOf(screen->recordings), rowIDs());
    EXPECT_EQ(screen->tableView->numberOfSections(), 1) << "a short page: no paging row";
    EXPECT_EQ(screen->tableView->numberOfRows(0), 4);
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(requestsTo(listPath), 1);
    EXPECT_EQ(screen->tableView->rectForRow({0, 2}).size.height, 91);
}

TEST_F(FolderScreenTest, AFullNextPageIsInsertedAtTheEndAndAShortOneReloadsTheTable) {
    // The answer depends on the cursor in the request. The first request carries none and falls
    // through to the "p" page, which names page2; that page names page3, and the third names no
    // successor, which ends the paging.
    transport->route("GET", listPath, [](const platform::URLRequest& request) {
        const auto& url = request.url()->absoluteString();
        if (url.find("cursor=page2") != std::string::npos)
            return StubResponse{200, {}, pageJSON(olderCalls(50, "q", 30000), "page3")};
        if (url.find("cursor=page3") != std::string::npos)
            return StubResponse{200, {}, pageJSON(olderCalls(10, "r", 20000))};
        return StubResponse{200, {}, pageJSON(olderCalls(50, "p", 40000), "page2")};
    });
    // The screen is built by hand because open() serves one fixed page for the path, while this
    // test needs a different answer for each cursor.
    makeStore({});
    screen = std::make_shared<RecordingsFolderViewController>();
    screen->viewModel = std::make_shared<RecordingsFolderViewModel>(Category{"list-1", "Work"}, lists);
    navigation = std::make_shared<ui::NavigationController>(screen);
    window = show(navigation);
    ui.settle();
    auto& table = *screen->tableView;
    ASSERT_EQ(table.numberOfRows(0), 50);
    ASSERT_EQ(table.numberOfSections(), 2) << "a full page: the paging row";
    EXPECT_EQ(table.rectForRow({1, 0}).size.height, 91);

    ui::AnimationLog::clear();
    showPagingRow();
    auto paging = table.cellForRow({1, 0});
    ASSERT_TRUE(paging);
    // A cell without an inset of its own falls back to zero here, so the check fails instead of
    // passing by accident.
    EXPECT_EQ(paging->separatorInset.value_or(ui::EdgeInsets{}).right, std::numeric_limits<double>::max()) << "no separator under it";
    // The next page is requested 350 ms after the paging row appears: at 340 ms nothing has been
    // sent, and the 10 ms that follow complete the delay.
    ui.advance(340ms);
    EXPECT_FALSE(lastQuery(listPath, "cursor"));
    ui.advance(10ms);
    ui.settle();
    EXPECT_EQ(lastQuery(listPath, "cursor"), "page2");
    EXPECT_EQ(table.numberOfRows(0), 100);
    // Rows 0 to 49 are the "p" calls, so index 50 is the first row of the new page.
    EXPECT_EQ(rowIDs()[50], "q0");
    EXPECT_EQ(rowAnimations(), std::vector<std::string>{"insert 50 rows"}) << "only the new rows, none deleted";

    ui::AnimationLog::clear();
    showPagingRow();
    ui.advance(350ms);
    ui.settle();
    EXPECT_EQ(lastQuery(listPath, "cursor"), "page3");
    // 50 + 50 + 10 calls. With no further cursor the paging section goes too, which leaves one
    // section.
    EXPECT_EQ(table.numberOfRows(0), 110);
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_TRUE(rowAnimations().empty()) << "the last page reloads the table";
}

TEST_F(FolderScreenTest, OverlappingReloadsEndWithTheTableOfTheLastList) {
    open(olderCalls(50, "p", 40000), "page2");
    ASSERT_EQ(screen->tableView->numberOfSections(), 2);
    // A next page in the store, and two reloads computed from the same shown
    // rows before either is applied: the second meets rows the first changed.
    for (int i = 0; i < 50; ++i) {
        auto call = makeCall("q" + std::to_string(i));
        call.created = januaryDate(30000 - i);
        // The calls go straight into the store without a request or a notification, so the screen
        // learns of them only through the reloads below.
        manager->_categoryCalls.push_back(call);
    }
    manager->currentPage = 1;
    // There must be no settling between the two calls: that would let the first reload finish, and
    // they would no longer overlap.
    screen->reloadRecordings();
    screen->reloadRecordings();
    ui.settle();
    EXPECT_EQ(screen->tableView->numberOfRows(0), 100);
    // The last of the 100 rows is q49, at 30000 - 49 = 29951 seconds, so nothing was lost or
    // inserted twice.
    EXPECT_EQ(rowIDs()[99], "q49");
}

TEST_F(FolderScreenTest, ALabelChangeReplacesTheRowInPlaceAndADeletionRemovesIt) {
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta"), callJSON("c", 10, "", "Gamma")});
    // This is a copy of the shown call, so the screen's own row changes only through the
    // notification.
    sdk::Call relabelled = screen->recordings[1];
    relabelled.label = "Budget";
    relabelled.created = platform::Date::withTimeIntervalSince1970(0);  // a new date does not move it
    post(notification::recordingLabelChanged, {{std::string(notification::updatedCallKey), relabelled}});
    ui.settle();
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"a", "b", "c"}));
    auto* cell = dynamic_cast<RecordingListTableViewCell*>(screen->tableView->cellForRow({0, 1}).get());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel->text(), "Budget");

    // The id has to be a std::string, because a value of another type counts as missing and causes
    // a refresh.
    post(notification::recordingDeleted, {{std::string(notification::idKey), std::string("b")}});
    ui.settle();
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(screen->tableView->numberOfRows(0), 2);
    EXPECT_EQ(requestsTo(listPath), 1) << "both answered from the user info";
}

TEST_F(FolderScreenTest, NotificationsWithoutTheExpectedUserInfoRefreshTheList) {
    open({callJSON("a", 30)});
    // The entries with a wrong type carry the right key: a string where a call is expected, and a
    // number where a string id is. The last two notifications carry nothing.
    const std::vector<std::pair<std::string_view, platform::Notification::UserInfo>> posts{
        {notification::recordingLabelChanged, {}},
        {notification::recordingLabelChanged, {{"updatedCall", std::string("a")}}},
        {notification::recordingDeleted, {}},
        {notification::recordingDeleted, {{"id", 42}}},
        {singleCategoryAddedNotification, {}},
        {"TranscriptionsManager.NotificationTranscriptionDownloaded", {}},
    };
    // Opening the screen made the first request. Each post must add exactly one, so the six posts
    // end at 7.
    int expected = 1;
    for (const auto& [name, info] : posts) {
        SCOPED_TRACE(std::string(name));
        post(name, info);
        ui.settle();
        EXPECT_EQ(requestsTo(listPath), ++expected);
        EXPECT_EQ(rowIDs(), std::vector<std::string>{"a"});
    }
}

TEST_F(FolderScreenTest, ARenameOfAListRetitlesTheScreenAndAWrongNameIsIgnored) {
    open({});
    post(categoryEditedNotification, {{"name", std::string("Trips")}});
    EXPECT_EQ(title(), "Trips");
    // The name must be a string; a number and a missing name both leave "Trips" in place.
    post(categoryEditedNotification, {{"name", 7}});
    post(categoryEditedNotification, {});
    EXPECT_EQ(title(), "Trips");
    EXPECT_EQ(screen->viewModel->category.name, "Work") << "the list keeps its old name";
}

TEST_F(FolderScreenTest, FailedPagesShowTheStoreErrorAndReloadWhatItHolds) {
    open({callJSON("a", 30)});
    // The failing answer is set after the first page has loaded, so the store still holds "a" when
    // the refresh fails.
    serve("GET", listPath, StubResponse{500, {}, "{}"});
    post(singleCategoryAddedNotification);  // a refresh that fails
    ui.settle();
    // This has to be an assertion that ends the test, since the next line dereferences the error.
    ASSERT_TRUE(manager->errorRefresh);
    EXPECT_EQ(banner(), manager->errorRefresh->localizedDescription());
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(rowIDs(), std::vector<std::string>{"a"});
}

TEST_F(FolderScreenTest, TheMiniPlayerSlidesInOnAnyStateChangeAndOutWhenDismissedOrItsCallIsDeleted) {
    open({callJSON("a", 30, "https://media.test/a.mp3", "Alpha"), callJSON("b", 20, "https://media.test/b.mp3")});
    serve("DELETE", "/v3/call/a", StubResponse{200, {}, "{}"});
    EXPECT_EQ(barConstant(), 105);
    EXPECT_EQ(panelConstant(), 0);
    // The notification carries no state and no call is set in the engine here, yet the bar still
    // slides in.
    post(player::audioStateChangedNotification);
    ui.settle();
    EXPECT_EQ(barConstant(), 0);
    EXPECT_EQ(panelConstant(), 163) << "the add panel slides out of sight";
    // Shown, the bar ends where the safe area does (above a tab bar).
    const auto bar = screen->audioPlayer->convert(screen->audioPlayer->bounds(), nullptr);
    EXPECT_FALSE(screen->audioPlayer->isHidden());
    EXPECT_DOUBLE_EQ(bar.maxY(), window->bounds().height() - window->safeAreaInsets().bottom);
    ui::AnimationLog::clear();
    // The bar is already at 0, so the call must return without animating.
    screen->showMiniPlayer();
    EXPECT_TRUE(ui::AnimationLog::records().empty()) << "shown: no second slide";

    screen->audioPlayer->onDismiss();
    ui.settle();
    EXPECT_EQ(barConstant(), 105);
    EXPECT_EQ(panelConstant(), 0);
    EXPECT_TRUE(screen->audioPlayer->isHidden()) << "nothing of it shows below";

    // Deleting the call that plays stops it and hides the bar first.
    auto engine = player::AudioPlayerManager::shared();
    // The deletion unloads the player only when the engine holds the deleted call, so row 0's call
    // is put there by hand.
    engine->call = screen->recordings[0];
    screen->showMiniPlayer();
    ui.settle();
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsFolderTableView"));
    ui.settle();
    ui.alertAction("OK");
    ui.settle();
    EXPECT_FALSE(engine->call);
    EXPECT_EQ(barConstant(), 105);
    EXPECT_EQ(rowIDs(), std::vector<std::string>{"b"});
}

TEST_F(FolderScreenTest, TheKeyboardBandIsTheKeyboardLessTheTableInsetWhileItIsUp) {
    open({});
    const double inset = window->safeAreaInsets().bottom;
    EXPECT_EQ(screen->keyboardSpacerViewHeightConstraint->constant(), inset);
    EXPECT_EQ(screen->keyboardSpacerView->alpha(), 0);
    ui.keyboard(true, 336);
    ui.settle();
    // A keyboard of 336 points gives a band of 336 - 117 = 219.
    EXPECT_EQ(screen->keyboardSpacerViewHeightConstraint->constant(), 336 - 117);
    EXPECT_EQ(screen->keyboardSpacerView->alpha(), 1);
    ui.keyboard(false);
    ui.settle();
    EXPECT_EQ(screen->keyboardSpacerViewHeightConstraint->constant(), inset);
    EXPECT_EQ(screen->keyboardSpacerView->alpha(), 0);
}

TEST_F(FolderScreenTest, DeletingTheListAsksFirstAndReportsEachOutcome) {
    open({callJSON("a", 30)});
    StreamLog<Category> deleted(screen->viewModel->onDeleted);
    StreamLog<Category> edits(screen->viewModel->onShowEdit);
    // "Delete" is tapped twice: first in the edit menu, then in the question that follows. The
    // ASSERT inside leaves only the lambda, so the test itself would go on after it fails.
    auto confirm = [&] {
        screen->editTapped();
        ui.settle();
        ui.alertAction("Delete");
        ui.settle();
        auto* alert = ui.visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "Do you want to delete the list Work? Its recordings are kept.");
        ui.alertAction("Delete");
        ui.settle();
    };
    confirm();
    ASSERT_EQ(lists->deletions.size(), 1u);
    EXPECT_EQ(lists->deletions[0].listID, "list-1");
    // The list service answers nothing by itself, so the request stays open and the spinner turns
    // until the test runs one of the stored callbacks.
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    lists->deletions[0].failure(FolderService::makeError(404, "Couldn't delete the list"), false);
    EXPECT_EQ(banner(), "Couldn't delete the list");
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_TRUE(deleted.values.empty());
    EXPECT_EQ(navigation->topViewController(), screen.get()) << "the screen stays";

    confirm();
    // The service keeps its earlier entries, so each confirmed deletion is found at the next
    // index.
    lists->deletions[1].cancelled();
    EXPECT_EQ(banner(), "The request was cancelled.");

    confirm();
    lists->deletions[2].success();
    ASSERT_EQ(deleted.values.size(), 1u);
    EXPECT_EQ(deleted.values[0].id, "list-1");
    EXPECT_TRUE(screen->activityIndicator->isAnimating()) << "spins until the owner closes the screen";

    screen->editTapped();
    ui.settle();
    ui.alertAction("Edit");
    ui.settle();
    ASSERT_EQ(edits.values.size(), 1u);
    EXPECT_EQ(edits.values[0].name, "Work");
    // "Edit" shares the menu with "Delete" but must send nothing to the service, so the count
    // stays at the three confirmed deletions.
    EXPECT_EQ(lists->deletions.size(), 3u);
}

TEST_F(FolderScreenTest, TheAddPanelAsksForTheAddScreenOfTheList) {
    open({});
    // The log must be attached before the tap, or the request could pass unseen.
    StreamLog<Category> adds(screen->viewModel->onShowAddRecordings);
    EXPECT_EQ(ui.text(byId("RecordingsFolderAddLabel")), "Add more recordings to this list");
    ui.tap(byId("RecordingsFolderAddButton"));
    ASSERT_EQ(adds.values.size(), 1u);
    EXPECT_EQ(adds.values[0].id, "list-1");
}

}  // namespace
}  // namespace quorvo::recordings::test
