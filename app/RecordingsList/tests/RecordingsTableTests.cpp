// The paged recordings table in a window (sections, reloads and their
// batches, paging, pull to refresh, failure banners, closing), its row
// actions, and the recording row's icon, duration and download states.
#include "ListTestSupport.hpp"

#include <set>

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordingsList/RecordingSearchTableViewController.hpp"
#include "QuorvoRecordingsList/RecordingTableViewCell.hpp"
#include "QuorvoRecordingsList/RecordingsTableViewController.hpp"
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoTranscriptions/TranscriptionsService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;

// Tests come in two kinds: those that call open() get a presented navigation stack with the table
// at its root, and those that call makeStore() alone build single rows by hand. The player,
// navigation, presenter, table and window members stay null in the second kind, so such a test
// must not touch them.
class PagedTableTest : public ListTest {
protected:
    // The base set-up runs first because serve() and root, used below, come from it.
    void SetUp() override {
        ListTest::SetUp();
        // The icon test compares image()->name(), so images are registered under these names
        // before any row is configured.
        for (const char* name : {"Icon.MicCircle", "Icon.PhoneCircle", "Icon.Search"})
            ui::Image::registerNamed(name, ui::Image(name, {24, 24}));
        // Transcripts are asked of the test root and are still being made.
        serve("GET", "/v3/call/*", StubResponse{200, {}, R"({"status":"pending"})"});
        // The manager is shared by the whole process, so each test installs a new service bound to
        // its own root instead of keeping one from an earlier test.
        transcriptions::TranscriptionsManager::shared()->service =
            std::make_shared<transcriptions::TranscriptionsService>(root, [] { return std::string("en-US"); });
    }
    // Signs out first and then moves time on by a second, so work due within that second runs
    // while the fixture's members still exist.
    void TearDown() override {
        signOut();
        advanceSeconds(1);
    }
    // Order matters here: the store is made before the navigation, and the navigation gets its
    // player and hide callback before it is presented, so the table finds both when it loads.
    // Nothing is animated, and ui.settle() runs pending work before the table is taken from the
    // root of the stack. The returned reference is the same object as `table`.
    RecordingsTableViewController& open(const std::vector<Json>& calls, std::optional<std::string> next = {}) {
        makeStore(calls, next);
        player = std::make_shared<player::AudioPlayer>();
        navigation = makeRecordingsNavigation();
        navigation->audioPlayer = player;
        navigation->onShouldHideAudioPlayer = [this] { ++hideRequests; };
        presenter = std::make_shared<ui::ViewController>();
        window = show(presenter);
        presenter->present(navigation, false);
        ui.settle();
        table = std::dynamic_pointer_cast<RecordingsTableViewController>(navigation->viewControllers().front());
        return *table;
    }
    // Collects the event names anew on each call, in tracked order and with repeats kept, which
    // count() relies on.
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& e : platform::services::Leanplum::trackedEvents()) names.push_back(e.name);
        return names;
    }
    // Matches the whole name and gives 0 for an event that was not tracked, so it can also prove
    // that nothing was reported.
    long count(const std::string& name) const {
        const auto all = events();
        return std::count(all.begin(), all.end(), name);
    }
    // Reads the ids from the cells of section 0 and not from table->recordings, so it checks what
    // the rows really hold. A row without a cell, with a cell of another type or without a
    // recording gives "?", which keeps the other ids at their row's position.
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (long row = 0; row < table->tableView->numberOfRows(0); ++row) {
            auto* cell = dynamic_cast<RecordingTableViewCell*>(table->tableView->cellForRow({0, row}).get());
            ids.push_back(cell && cell->recording ? cell->recording->id : "?");
        }
        return ids;
    }
    // Posts without a sender or user info, so whoever listens has to take details such as the
    // error from the store.
    void post(std::string_view name) { platform::NotificationCenter::defaultCenter()->post(std::string(name), nullptr, {}); }

    std::shared_ptr<player::AudioPlayer> player;
    std::shared_ptr<RecordingsNavigationController> navigation;
    std::shared_ptr<ui::ViewController> presenter;
    std::shared_ptr<RecordingsTableViewController> table;
    std::shared_ptr<ui::Window> window;
    // Raised by the callback that open() installs. The delete test uses it to tell a cancelled
    // deletion (still 0) from a confirmed one (1).
    int hideRequests = 0;
};

/// Calls `from` to `to` (exclusive) of one long list, newest first.
std::vector<Json> slice(int from, int to, const std::string& prefix) {
    // Builds the list from its start and drops the first `from` calls, so slice(100, 105, "p")
    // makes 105 calls and keeps the last 5. `from` must not be greater than `to`, or the iterator
    // would run past the end.
    auto all = manyCalls(to, prefix);
    return {all.begin() + from, all.end()};
}

TEST_F(PagedTableTest, AFullFirstPageListsTheCallsWithTheSyncRow) {
    // Fifty calls with a marker for more give two sections: the recordings in section 0 and the
    // single sync row in section 1.
    open(slice(0, 50, "s"), "s50");
    EXPECT_EQ(table->tableView->numberOfSections(), 2);
    EXPECT_EQ(table->tableView->numberOfRows(1), 1);
    EXPECT_EQ(table->recordings.size(), 50u);
    EXPECT_EQ(shownIds().front(), "s0");
    // The shared player's list has to follow the table, so all 50 calls are expected there too.
    EXPECT_EQ(player::AudioPlayerManager::shared()->callList.size(), 50u);
    const auto screens = platform::services::Leanplum::advancedStates();
    // Stops the test here when nothing was tracked, since back() on an empty vector is undefined.
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back().name, "screen_voice_memo_log") << "the store's type is all";
    EXPECT_EQ(table->view()->accessibilityIdentifier(), "RecordingsListViewController");
    ASSERT_TRUE(table->navigationItem().rightBarButtonItem());
    EXPECT_EQ(table->navigationItem().rightBarButtonItem()->accessibilityIdentifier(), "CloseRecordingsButton");
    EXPECT_TRUE(player->onFullScreenTapped) << "the navigation handed the mini player on";
}

TEST_F(PagedTableTest, WithoutANextPageOrCallsThereIsNoSyncRow) {
    // A next-page marker is passed along with only two calls, which shows that the marker alone
    // does not bring up the sync row.
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")}, "c");
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table->tableView->numberOfSections(), 1) << "a short page: no next page";
    manager->hasNextPage = true;
    table->recordings.clear();
    manager->applyPage({}, 0);
    // Set again after applyPage(), so the reload sees a true flag whatever the empty page left in
    // it. Only then does the single section prove that the missing calls, and not the flag, keep
    // the sync row away.
    manager->hasNextPage = true;
    table->reloadRecordings();
    ui.settle();
    EXPECT_EQ(table->tableView->numberOfSections(), 1) << "no calls: no sync row";
}

TEST_F(PagedTableTest, LaterPagesInsertOnlyTheirRowsAndTheLastPageReloads) {
    open(slice(0, 50, "p"), "p50");
    ASSERT_EQ(table->recordings.size(), 50u);
    ASSERT_EQ(table->tableView->numberOfSections(), 2);
    // The second page is served before the sync row is scrolled into view, so the request set off
    // by that row finds its answer waiting.
    servePage("/v3/recording", slice(50, 100, "p"), "p100");
    // The sync row shows: the next page is asked for 0.35 s later.
    table->tableView->scrollToRow({1, 0}, ui::TableViewScrollPosition::bottom, false);
    // Layout brings the sync row on screen and so starts the delay. The request count is taken
    // afterwards and serves as the baseline for both checks below.
    table->tableView->layoutIfNeeded();
    const int before = requestsTo("/v3/recording");
    // The two steps straddle the delay: at 0.34 s nothing may have been asked, and at 0.36 s
    // exactly one request must have gone out.
    advanceSeconds(0.34);
    EXPECT_EQ(requestsTo("/v3/recording"), before);
    advanceSeconds(0.02);
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1);
    EXPECT_EQ(table->recordings.size(), 100u);
    EXPECT_EQ(table->tableView->numberOfRows(0), 100);
    EXPECT_EQ(table->tableView->numberOfSections(), 2);

    // The last page: the whole table reloads and the sync row goes.
    servePage("/v3/recording", slice(100, 105, "p"));
    manager->downloadNextPage();
    ui.settle();
    EXPECT_EQ(table->tableView->numberOfRows(0), 105);
    EXPECT_EQ(table->tableView->numberOfSections(), 1);
}

TEST_F(PagedTableTest, AFailingNextPageBacksOffWithOneBannerPerStreakAndADragRetriesAtOnce) {
    open(slice(0, 50, "p"), "p50");
    // Requests for the list fail from here on, until servePage() puts a good answer in place
    // further down.
    serve("GET", "/v3/recording", StubResponse{0, {}, {}, {}, -1009});
    table->tableView->scrollToRow({1, 0}, ui::TableViewScrollPosition::bottom, false);
    table->tableView->layoutIfNeeded();
    const int before = requestsTo("/v3/recording");
    // Holds banner addresses, so one banner seen on many ticks counts once, while a new banner
    // shown for a later failure would add a second entry.
    std::set<const void*> banners;
    // A hundred ticks of 0.1 s make the ten seconds. Settling on each tick lets a failure and the
    // reload after it finish before time moves on. With the waits given below, the requests fall
    // near 0.35, 1.35, 3.35 and 7.35 s.
    for (int tick = 0; tick < 100; ++tick) {
        advanceSeconds(0.1);
        ui.settle();
        if (auto banner = quorvo::ui::AlertManager::shared().lastBanner()) banners.insert(banner.get());
    }
    // Ten seconds with the sync row on screen: asked at 0.35 s, then after
    // waits of 1, 2 and 4 s, not every time the failure reloads the table.
    EXPECT_EQ(requestsTo("/v3/recording") - before, 4);
    EXPECT_EQ(banners.size(), 1u) << "one banner for the streak";
    // A drag asks again as soon as the sync row shows.
    servePage("/v3/recording", slice(50, 100, "p"), "p100");
    // The start of the drag is what ends the back-off, so it has to come before the scroll. The
    // 0.4 s allowed afterwards covers the usual 0.35 s delay but is shorter than even the first
    // wait of 1 s, so the page can only arrive if the streak was reset.
    table->scrollViewWillBeginDragging(*table->tableView);
    table->tableView->scrollToRow({1, 0}, ui::TableViewScrollPosition::bottom, false);
    table->tableView->layoutIfNeeded();
    advanceSeconds(0.4);
    ui.settle();
    EXPECT_EQ(table->recordings.size(), 100u);
}

TEST_F(PagedTableTest, OverlappingReloadsNeverBatchAgainstStaleRows) {
    // A later page is current and more remain, so every reload diffs away
    // from the main queue. The second reload is asked for while the first
    // diff runs, after the store gained another page: applied against the
    // rows the first diff started from, its batch would not match the
    // table's rows (the table checks the counts and stops the process).
    open(slice(0, 50, "o"), "o50");
    std::vector<sdk::Call> second, third;
    for (int i = 0; i < 5; ++i) second.push_back(makeCall("second-" + std::to_string(i)));
    for (int i = 0; i < 5; ++i) third.push_back(makeCall("third-" + std::to_string(i)));
    // The store grows from 50 to 55 calls before the first reload and to 60 before the second. The
    // flag is set to true after each page, which keeps both reloads on the path that diffs off the
    // main queue.
    manager->applyPage(second, 1);
    manager->hasNextPage = true;
    table->reloadRecordings();
    manager->applyPage(third, 2);
    manager->hasNextPage = true;
    table->reloadRecordings();
    // Settling happens only once, after both reloads. A settle between them would let the first
    // diff finish, and the overlap under test would never occur.
    ui.settle();
    EXPECT_EQ(table->tableView->numberOfRows(0), 60);
    // Compares ids in order, so a batch that reached the right count of 60 with misplaced or
    // repeated rows would still fail.
    EXPECT_EQ(idsOf(table->recordings), idsOf(manager->calls()));
}

TEST_F(PagedTableTest, AFirstPageReloadKeepsTheOffsetAndFailuresShowTheStoreError) {
    open(manyCalls(30, "f"));
    // Moves the list away from its top first, since a reload that reset the offset could not be
    // told apart at 0.
    table->tableView->setContentOffset({0, 120});
    post(notification::didRefresh);
    ui.settle();
    EXPECT_EQ(table->tableView->contentOffset().y, 120);
    // The notification carries no error, so the store's field has to be filled before the post for
    // the banner to have a text.
    manager->errorRefresh = platform::Error("Test", 1, {{"NSLocalizedDescription", "Couldn't fetch recordings"}});
    post(notification::refreshFailed);
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Couldn't fetch recordings");
    // errorRefresh is still set at this point, so the new text also shows that each notification
    // reads its own error field.
    manager->errorAudioDownload = platform::Error("Test", 2, {{"NSLocalizedDescription", "Audio failed"}});
    post(notification::audioDownloadFailed);
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Audio failed");
}

TEST_F(PagedTableTest, APullPastSeventyPointsRefreshesOncePerDrag) {
    open({callJSON("a", 30)});
    ui::ScrollView& scroll = *table->tableView;
    const int before = requestsTo("/v3/recording");
    // Measured from the resting top (under the navigation bar).
    const double top = -scroll.adjustedContentInset().top;
    // A drag has to be announced before its scroll events, because the refresh is limited to one
    // for each drag.
    table->scrollViewWillBeginDragging(scroll);
    // The limit is exclusive: with the resting top at `top`, a pull of exactly 70 points is
    // ignored and one of 71 sets the flag and refreshes.
    scroll.setContentOffset({0, top - 70});
    table->scrollViewDidScroll(scroll);
    EXPECT_FALSE(table->didPullToRefresh) << "70 points itself does nothing";
    scroll.setContentOffset({0, top - 71});
    table->scrollViewDidScroll(scroll);
    EXPECT_TRUE(table->didPullToRefresh);
    ui.settle();
    // The first refresh has finished, yet the offset is still 71 points past the top. Another
    // scroll event in the same drag must not ask again, so the count stays at one more than
    // before.
    table->scrollViewDidScroll(scroll);
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1);
}

TEST_F(PagedTableTest, APullIsMeasuredFromTheRestingTopSoScrollingBackThereIsNone) {
    open({callJSON("a", 30)});
    ui::ScrollView& scroll = *table->tableView;
    scroll.setContentInset({100, 0, 117, 0});  // a large title's worth above the rows
    const double top = -scroll.adjustedContentInset().top;
    // Guards the premise of the test: with this inset the resting offset already lies below
    // pullToRefreshOffset. Comparing the raw offset with that limit would take a table at rest for
    // a pull.
    ASSERT_LT(top, table->pullToRefreshOffset);
    const int before = requestsTo("/v3/recording");
    table->scrollViewWillBeginDragging(scroll);
    // Three positions are tried in one drag: at rest, 70 points past it and 71 points past it.
    // Only the last may refresh, just as with the normal inset.
    scroll.setContentOffset({0, top});
    table->scrollViewDidScroll(scroll);
    scroll.setContentOffset({0, top - 70});
    table->scrollViewDidScroll(scroll);
    EXPECT_FALSE(table->didPullToRefresh);
    scroll.setContentOffset({0, top - 71});
    table->scrollViewDidScroll(scroll);
    EXPECT_TRUE(table->didPullToRefresh);
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1);
}

TEST_F(PagedTableTest, ClosingReportsDismissesAndClearsThePlayer) {
    open({callJSON("a", 30)});
    auto engine = player::AudioPlayerManager::shared();
    // Gives the shared player a call to hold, since otherwise the check that closing clears it
    // would pass without proving anything.
    engine->call = manager->calls().front();
    table->close();
    ui.settle();
    EXPECT_EQ(count("close_recording_log"), 1);
    EXPECT_FALSE(engine->call);
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(PagedTableTest, SwipeActionsDeleteWithConfirmationShareAndLabel) {
    open({callJSON("a", 30, "https://media.example.test/a.mp3", "Alpha"),
          callJSON("busy", 10, "https://media.example.test/busy.mp3")});
    (*table->recordings[1].recordings)[0].isAudioProcessing = true;
    // The flag is set after the table was opened, so the actions must be worked out from the
    // current entry at the time of the swipe. A processing recording offers none, and a swipe
    // without actions is not reported either.
    EXPECT_TRUE(ui.swipeActions({0, 1}, byId("RecordingsListViewController")).empty());
    EXPECT_EQ(count("swipe_recording"), 0);
    EXPECT_EQ(ui.swipeActions({0, 0}, byId("RecordingsListViewController")),
              (std::vector<std::string>{"Delete", "Share", "Label"}));
    EXPECT_EQ(count("swipe_recording"), 1);

    // Deleting the call the player holds stops it and hides the mini player.
    auto engine = player::AudioPlayerManager::shared();
    // The player has to hold the very call being deleted, because stopping it and hiding the mini
    // player are the effects under test.
    engine->call = manager->calls().front();
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsListViewController"));
    ui.settle();
    // Cancelling must leave everything as it was: the player keeps its call and no hide request is
    // made. The same swipe is then repeated and confirmed.
    ui.alertAction("Cancel");
    ui.settle();
    EXPECT_TRUE(engine->call);
    EXPECT_EQ(hideRequests, 0);
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsListViewController"));
    ui.settle();
    ui.alertAction("Delete");
    ui.settle();
    EXPECT_FALSE(engine->call);
    EXPECT_EQ(hideRequests, 1);
    // Two, although only one deletion was confirmed: the event is reported when the action is
    // chosen, not when the alert is answered.
    EXPECT_EQ(count("swipe_delete"), 2);
}

TEST_F(PagedTableTest, TheLabelAlertIsTitledByTheDateAndSavesAnEmptyLabel) {
    open({callJSON("a", 30, "")});
    serve("PUT", "/v3/call/a/label", StubResponse{200, {}, "{}"});
    table->showLabelAlert(manager->calls().front());
    ui.settle();
    // The alert is looked for from the navigation upwards, and the cast gives null for any other
    // kind of controller, so the ASSERT below has to come before the pointer is used.
    auto* alert = dynamic_cast<ui::AlertController*>(navigation->topmostPresented());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->alertTitle());
    // Only the date part is matched, which leaves the exact form of the time open.
    EXPECT_NE(alert->alertTitle()->find("Jan 1, 2026"), std::string::npos) << "medium date, short time";
    EXPECT_EQ(alert->view()->accessibilityIdentifier(), "LabelRecordingAlert");
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->text(), "");
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "Label");
    // The text field is left empty on purpose. Saving must still send the request, as an empty
    // label is a valid value and not a cancelled edit.
    ui.alertAction("Save");
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/call/a/label"), 1);
}

TEST_F(PagedTableTest, TheWordSearchButtonSelectsTheRowAndPushesTheSearch) {
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")});
    auto* row = dynamic_cast<RecordingTableViewCell*>(table->tableView->cellForRow({0, 1}).get());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->wordSearchButton->accessibilityIdentifier(), "RecordingWordSearchButton-b");
    // Calls the handler directly, without a touch. The layout test further down covers a real tap
    // on the button.
    row->pressedWordSearch();
    ui.settle();
    EXPECT_EQ(table->tableView->indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
    auto search = std::dynamic_pointer_cast<RecordingSearchTableViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->recording);
    EXPECT_EQ(search->recording->id, "b");
    // The search screen holds the player weakly, so it is locked first and then compared by
    // identity: it has to be the player that open() gave to the navigation.
    EXPECT_EQ(search->audioPlayer.lock(), player);
}

// ---- The row

TEST_F(PagedTableTest, TheRowShowsIconDurationDateAndTitle) {
    makeStore({});
    // The rows are instantiated from their nib, which has to be registered before instantiate()
    // can find it.
    registerRecordingRowInterfaceFile();
    struct Case {
        std::optional<sdk::RecordingType> type;
        double duration;
        const char* icon;
        const char* text;
    };
    // The cases sit on the edges of the format: 3599 s is 59 × 60 + 59 and stays "59:59", 3600 s
    // is the first to show hours, and 61 s pads the seconds but not the minutes. A negative
    // duration gives an empty text in a label that stays visible. Only a voice recording gets the
    // microphone; an event or a missing type falls back to the phone icon.
    for (const auto& c : std::vector<Case>{{sdk::RecordingType::voiceRecording, 3599, "Icon.MicCircle", "59:59"},
                                           {sdk::RecordingType::phoneRecording, 3600, "Icon.PhoneCircle", "1:00:00"},
                                           {sdk::RecordingType::event, 61, "Icon.PhoneCircle", "1:01"},
                                           {std::nullopt, -1, "Icon.PhoneCircle", ""}}) {
        auto row = std::dynamic_pointer_cast<RecordingTableViewCell>(
            ui::Nib(std::string(RecordingTableViewCell::nibName)).instantiate(nullptr).front());
        ASSERT_TRUE(row);
        row->configure(makeCall("x", "Budget", c.duration, c.type));
        EXPECT_EQ(row->recordingImageView->image()->name(), c.icon);
        EXPECT_EQ(row->durationLabel->text(), c.text);
        EXPECT_EQ(row->titleLabel->text(), "Budget");
        EXPECT_FALSE(row->durationLabel->isHidden());
        EXPECT_TRUE(row->progressCircle->isHidden());
    }
    // This row is made without the nib and configured without a call, so its labels must exist and
    // take empty texts on that path as well.
    auto row = std::make_shared<RecordingTableViewCell>();
    row->configure(std::nullopt);
    EXPECT_EQ(row->titleLabel->text(), "");
    EXPECT_EQ(row->descriptionLabel->text(), "");
}

TEST_F(PagedTableTest, RowsFitTheirTextsAndTheirWordSearchButtonsAreWholeTouchTargets) {
    // A call without a label, one with a label of three lines and one
    // with a short label, on the 393-point screen.
    open({callJSON("a", 30, "https://x/a.mp3"),
           callJSON("b", 20, "https://x/b.mp3",
                    "The quarterly budget review with the regional sales team and the new finance director"),
           callJSON("c", 10, "https://x/c.mp3", "Dana")});
    for (long index = 0; index < 3; ++index) {
        auto* row = dynamic_cast<RecordingTableViewCell*>(table->tableView->cellForRow({0, index}).get());
        ASSERT_TRUE(row);
        const auto rowFrame = row->frame();
        EXPECT_GE(rowFrame.height(), 50) << "row " << index << ": the content view's minimum height";
        // The 8 points are the margin kept below the stack, so its lowest text must end at least
        // that far above the row's bottom edge.
        EXPECT_GE(rowFrame.height(), row->stackView->frame().maxY() + 8) << "row " << index << ": texts inside";
        // Asks the label how high it wants to be at the width it was given. A frame of exactly
        // that height means no line is cut off, even for the long label of row 1.
        EXPECT_DOUBLE_EQ(row->titleLabel->frame().height(),
                         row->titleLabel->sizeThatFits({row->titleLabel->frame().width(), 0}).height)
            << "row " << index << ": the whole label shows";
        const auto button = row->wordSearchButton->frame();
        // The button has to measure at least 44 points each way and lie within the row from top to
        // bottom, because touches outside the row would not reach it.
        EXPECT_GE(button.width(), 44);
        EXPECT_GE(button.height(), 44);
        EXPECT_GE(button.minY(), 0);
        EXPECT_LE(button.maxY(), rowFrame.height()) << "row " << index;
        // Keeps 16 points free at the right edge, so the duration has to end at 377 points or
        // before.
        EXPECT_LE(row->durationLabel->frame().maxX(), 393 - 16);
    }
    // Only these three kinds of finding fail the test; the audit may report others without harm.
    for (const auto& finding : ui.audit()) {
        EXPECT_NE(finding.issue, ui::test::AuditIssue::small) << finding.description();
        EXPECT_NE(finding.issue, ui::test::AuditIssue::clipped) << finding.description();
        EXPECT_NE(finding.issue, ui::test::AuditIssue::covered) << finding.description();
    }
    // Unlike pressedWordSearch(), this tap is sent to the button by its identifier on the screen,
    // so a view lying over it would make the test fail.
    ui.tap(byId("RecordingWordSearchButton-c"));
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<RecordingSearchTableViewController>(navigation->viewControllers().back()))
        << "a tap on the button reaches it";
}

TEST_F(PagedTableTest, OnA320PointScreenALabelledRowsDateWrapsWhole) {
    // The date under a label had one line: "Dec 1, 2026, 10:00 AM" was cut.
    world.updateProfile([](platform::DeviceProfile& p) { p.screenWidth = 320; });
    open({callJSON("b", 20, "https://x/b.mp3", "Dana"), callJSON("c", 10, "https://x/c.mp3")});
    for (const auto& finding : ui.audit()) {
        EXPECT_NE(finding.issue, ui::test::AuditIssue::clipped) << finding.description();
    }
    auto* row = dynamic_cast<RecordingTableViewCell*>(table->tableView->cellForRow({0, 0}).get());
    ASSERT_TRUE(row);
    EXPECT_GE(row->frame().height(), row->stackView->frame().maxY() + 8);
}

TEST_F(PagedTableTest, ARowTakesALongMixedLabelWhole) {
    makeStore({});
    registerRecordingRowInterfaceFile();
    // Mixes right-to-left text, an emoji, Latin text and a line break, then repeats a phrase until
    // the string holds at least 5000 bytes. size() counts bytes, so the number of visible
    // characters is a little lower.
    std::string label = "مكالمة مع دانا 📞 call with Dana\nsecond line ";
    while (label.size() < 5000) label += "budget review ";
    auto row = std::dynamic_pointer_cast<RecordingTableViewCell>(
        ui::Nib(std::string(RecordingTableViewCell::nibName)).instantiate(nullptr).front());
    ASSERT_TRUE(row);
    row->configure(makeCall("x", label, 61));
    // Follows the steps a table takes: ask for the height at a fixed width, set the frame to it,
    // then lay out. If the measured height and the layout disagreed, the checks below would show
    // it.
    const double height = row->sizeThatFits({393, 0}).height;
    row->setFrame({0, 0, 393, height});
    row->layoutIfNeeded();
    const auto title = row->titleLabel->frame();
    EXPECT_GT(title.height(), 1000) << "thousands of characters take many lines";
    EXPECT_DOUBLE_EQ(title.height(), row->titleLabel->sizeThatFits({title.width(), 0}).height);
    // The 0.01 allows for rounding in the sums of fractional heights.
    EXPECT_LE(row->stackView->frame().maxY() + 8, height + 0.01);
    EXPECT_EQ(row->durationLabel->text(), "1:01");
}

TEST_F(PagedTableTest, ADownloadSpinsThenFillsTheRingAndPlaysOnlyIfStillSelected) {
    makeStore({});
    registerRecordingRowInterfaceFile();
    for (const bool stillSelected : {true, false}) {
        auto row = std::dynamic_pointer_cast<RecordingTableViewCell>(
            ui::Nib(std::string(RecordingTableViewCell::nibName)).instantiate(nullptr).front());
        // Each pass has its own id, so the audio cached by the first pass cannot make the second
        // look downloaded already.
        const std::string id = stillSelected ? "dl-1" : "dl-2";
        row->configure(makeCall(id, "Remote", 40, std::nullopt, "https://media.example.test/" + id + ".mp3"));
        int plays = 0;
        row->onShouldPlayRecording = [&plays](const platform::URL&) { ++plays; };
        // The waiting state of a selection that started the download: the
        // spinner in place of the duration (the store's download itself is
        // stood in for by its entry).
        row->TableViewCell::setSelected(true, false);
        row->showProgress(true, false);
        row->progressCircle->showSyncIndicator(true, false);
        EXPECT_TRUE(row->durationLabel->isHidden());
        EXPECT_FALSE(row->progressCircle->isHidden());
        // The subscript creates the entry, which stands for a download in progress at one half.
        manager->audioFileDownloads[id].progress = 0.5;
        row->updateDownloadStatus();
        advanceSeconds(0.5);
        EXPECT_FALSE(row->progressCircle->isShowingSyncIndicator) << "the first progress hides the spinner";
        EXPECT_EQ(row->progressCircle->progress, 0.5);
        // The file arrives: the ring fills, the duration grows back.
        manager->audioFileDownloads.erase(id);
        cacheAudio(id);
        // Deselects the row after the file has arrived but before time moves on, so the row has to
        // look at its selection at the end and not remember how it began.
        if (!stillSelected) row->TableViewCell::setSelected(false, false);
        // Time moves in two steps, so that work set off during the first 0.2 s can run its course
        // in the next 0.6 s.
        advanceSeconds(0.2);
        advanceSeconds(0.6);
        EXPECT_EQ(row->progressCircle->progress, 1);
        EXPECT_FALSE(row->durationLabel->isHidden());
        EXPECT_TRUE(row->progressCircle->isHidden());
        EXPECT_EQ(plays, stillSelected ? 1 : 0);
    }
}

TEST_F(PagedTableTest, SelectingARowThePlayerHoldsDoesNotRestartIt) {
    makeStore({});
    auto call = makeCall("held", "Held", 12);
    // With the file in the cache a selection can play at once, so the play count depends only on
    // what the player holds.
    cacheAudio("held");
    auto row = std::make_shared<RecordingTableViewCell>();
    row->configure(call);
    int plays = 0;
    row->onShouldPlayRecording = [&plays](const platform::URL&) { ++plays; };
    player::AudioPlayerManager::shared()->call = call;
    row->setSelected(true, false);
    EXPECT_EQ(plays, 0);
    // The same row is selected again with the player emptied. It now plays, which shows that the
    // earlier silence came from the held call and not from a missing file or callback.
    player::AudioPlayerManager::shared()->call = std::nullopt;
    row->setSelected(true, false);
    EXPECT_EQ(plays, 1);
}

TEST_F(PagedTableTest, TappingARowWithItsFileAtHandPresentsThePlayerOnce) {
    open({callJSON("a", 30), callJSON("b", 20)});
    // The file is cached before the tap, so the player can be presented without waiting for a
    // download.
    cacheAudio("a");
    // Messages logged while the window opened are dropped, so a warning found afterwards must come
    // from the tap. Presenting the player twice would log one.
    world.console().clear();
    ui.tapRow({0, 0});
    ui.settle();
    EXPECT_FALSE(world.console().contains("Warning: Attempt to present"));
    ASSERT_TRUE(presenter->presentedViewController());
    auto* top = ui.topViewController();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->className(), "AudioPlayerViewController");
    EXPECT_EQ(count("select_recording"), 1);
    ASSERT_TRUE(table->currentlyPlayingRecording);
    EXPECT_EQ(table->currentlyPlayingRecording->id, "a");
}

TEST_F(PagedTableTest, AProcessingRecordingShowsTheProcessingBannerWithTheSupportAddress) {
    makeStore({});
    auto call = makeCall("busy", "Busy", 12);
    (*call.recordings)[0].isAudioProcessing = true;
    // The row stands alone without a table, so the banner must come from the row's own handling of
    // the selection.
    auto row = std::make_shared<RecordingTableViewCell>();
    row->configure(call);
    row->setSelected(true, false);
    // Looks for the address anywhere in the text, so the rest of the wording may change freely.
    EXPECT_NE(quorvo::ui::AlertManager::shared().currentBannerText().find(supportEmail), std::string::npos);
}

}  // namespace
}  // namespace quorvo::recordings::test
