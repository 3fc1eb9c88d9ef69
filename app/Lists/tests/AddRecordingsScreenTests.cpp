// The add-recordings screen of one list over the recordings store, and its
// row.
#include <gtest/gtest.h>

#include "ListsTestSupport.hpp"
#include "QuorvoLists/AddRecordingsToListScreen.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "platform/uikit/Window.hpp"

namespace {

using namespace quorvo;
using namespace quorvo::lists;
using namespace quorvo::lists::test;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace pui = platform::ui;
namespace notification = quorvo::recordings::notification;

/// A call of the app API in the lists `lists`.
Json callIn(const std::string& id, int seconds, std::vector<std::string> lists, std::optional<std::string> label = {}) {
    auto call = callJSON(id, seconds, "https://cdn.test/" + id + ".mp3", std::move(label));
    // Membership is written as the API's objects, so "trip" becomes {"id": "trip"} in the call's
    // categories.
    for (auto& list : lists) call["categories"].push_back({{"id", list}});
    return call;
}

// Shows the screen for the list "trip" in a real window. The list service is `folders`, whose
// requests a test answers by hand, while recordings come from the store that `open` fills.
class AddRecordingsTest : public ListsTest {
protected:
    void open(const std::vector<Json>& calls, std::optional<std::string> next = {}) {
        makeStore(calls, next);
        // Starts from a filter other than all, so a test can see that opening the screen changes
        // it.
        manager->recordingType = sdk::RecordingType::phoneRecording;
        screen = std::make_shared<AddRecordingsToListViewController>();
        screen->viewModel = std::make_shared<AddRecordingsToListViewModel>(list("trip", "Trip"), folders);
        window = show(std::make_shared<ui::BaseNavigationController>(screen));
        ui.settle();
    }
    // Reads the ids from the screen's filtered data rather than from drawn cells, so rows outside
    // the visible area count too.
    std::vector<std::string> rows() {
        std::vector<std::string> ids;
        for (const auto& call : screen->filteredRecordings) ids.push_back(call.id);
        return ids;
    }
    // Null when the table has no cell there or one of another type, which is why tests assert on
    // it before reading labels.
    AddRecordingToListTableViewCell* cell(long row) {
        return dynamic_cast<AddRecordingToListTableViewCell*>(screen->tableView->cellForRow({0, row}).get());
    }
    /// What the service posts after a 200 to adding `id` to the list.
    void serviceAdded(const std::string& id, std::optional<std::string> label = {}) {
        sdk::Call call;
        call.id = id;
        call.label = std::move(label);
        // The category id matches the list the screen was opened for, so the recording now counts
        // as being in it.
        call.categories.push_back({"trip"});
        post(recordings::singleCategoryAddedNotification, {{"updatedCall", call}});
        ui.settle();
    }
    std::shared_ptr<AddRecordingsToListViewController> screen;
    std::shared_ptr<pui::Window> window;
};

// Calls and memos are merged into one list. "m-in" and "b" drop out because "trip" is among their
// lists, even though "b" is in "other" too. The rest stand by falling seconds value: m-out 400, a
// 300, c 100.
TEST_F(AddRecordingsTest, ShowsEveryRecordingNotInTheListWithTheFilterAll) {
    storeMemo("m-in", 500, {"trip"});
    storeMemo("m-out", 400);
    open({callIn("a", 300, {}), callIn("b", 200, {"other", "trip"}), callIn("c", 100, {"other"}, "Budget")});
    EXPECT_EQ(manager->recordingType, sdk::RecordingType::all);
    EXPECT_EQ(rows(), (std::vector<std::string>{"m-out", "a", "c"}));
    ASSERT_NE(cell(2), nullptr);
    EXPECT_EQ(cell(2)->nameLabel->text(), "Budget");
    // "a" was made without a label, so its row falls back to a fixed name.
    EXPECT_EQ(cell(1)->nameLabel->text(), "Untitled");
    EXPECT_EQ(cell(0)->typeLabel->text(), "MEMO");
    EXPECT_EQ(cell(1)->typeLabel->text(), "CALL");
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    // The clear add areas over the icons say what they do.
    EXPECT_EQ(ui.findAll(platform::ui::test::byText("Add to the list")).size(), 3u);
    for (const auto& finding : ui.audit())
        EXPECT_NE(finding.issue, pui::test::AuditIssue::unlabelled) << finding.description();
}

// The bar's close cross, drawn from the catalogue as it is, is seen on the
// screen's dark #27272A bar.
TEST_F(AddRecordingsTest, TheCloseCrossShowsOnTheDarkBar) {
    open({});
    const auto item = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item && item->image() && item->image()->bitmap()) << "the catalogue's own cross";
    auto& close = ui.element(byId("AddRecordingsCloseButton"));
    const auto picture = platform::screenshot::drawScreen();
    // Counts the pixels in the button's window rectangle that differ from the bar colour. More
    // than 8 must differ, so a cross drawn in the bar's own colour fails even though its image
    // exists.
    EXPECT_GT(platform::screenshot::pixelsUnlike(picture, close.convert(close.bounds(), nullptr), ui::colorFromHex("27272A")), 8)
        << "the cross is not seen on the bar";
}

TEST_F(AddRecordingsTest, AnAddedRecordingLeavesAndTheToastNamesItAndTheList) {
    open({callIn("a", 300, {}), callIn("b", 200, {}, "Budget")});
    // The first add button belongs to "a", the row with the highest seconds value. The tap only
    // sends the request; the row leaves when the notification arrives.
    ui.tap(byId("AddRecordingButton").first());
    EXPECT_EQ(folders->last("add").callID, "a");
    EXPECT_EQ(folders->last("add").listID, "trip");
    serviceAdded("a");
    EXPECT_EQ(rows(), std::vector<std::string>{"b"});
    EXPECT_EQ(screen->confirmationView->messageLabel().text(), "Recording added to Trip");
    // Nothing was tapped for "b", so the notification alone is enough to remove a row. This one
    // has a label, which replaces the word "Recording" in the toast.
    serviceAdded("b", "Budget");
    EXPECT_EQ(screen->confirmationView->message, "Budget added to Trip");
    EXPECT_TRUE(rows().empty());
    // 2.1 seconds is long enough for the toast to have been shown and faded out.
    ui.advance(2100ms);
    ui.settle();
    EXPECT_TRUE(screen->confirmationView->isHidden());

    // Neither a call nor a memo: read the store again.
    const auto before = requestsTo("/v3/recording");
    // Posted without any payload, so the screen can't tell which row to remove and makes exactly
    // one new request instead.
    post(recordings::singleCategoryAddedNotification);
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1);
}

TEST_F(AddRecordingsTest, AFailedAddKeepsTheRowAndStopsItsProgress) {
    open({callIn("a", 300, {})});
    ui.tap(byId("AddRecordingButton").first());
    ASSERT_NE(cell(0), nullptr);
    // Answers the pending add with an error. Until here the request is open and the row's ring may
    // be turning.
    folders->fail("add", "Couldn't save to list");
    ui.settle();
    EXPECT_EQ(banner(), "Couldn't save to list");
    EXPECT_EQ(rows(), std::vector<std::string>{"a"});
    // Fetched again before use, because the failure may have led the table to hand out another
    // cell.
    ASSERT_NE(cell(0), nullptr);
    EXPECT_TRUE(cell(0)->stopProgress);
    // A stroke end of 0 means that no part of the ring is drawn.
    EXPECT_EQ(cell(0)->shapeLayer->strokeEnd, 0);
    ui.tap(byId("AddRecordingButton").first());
    EXPECT_EQ(folders->count("add"), 2u) << "the same recording can be added again";
}

// The add action has to be bound to the recording and not to the row index, since a drawn row can
// move without being configured again.
TEST_F(AddRecordingsTest, TheAddControlAddsTheRecordingItShowedAfterRowsMoved) {
    open({callIn("a", 300, {}), callIn("b", 200, {}), callIn("c", 100, {})});
    // The add action of the row of "b" as it was drawn; then "a" leaves and
    // the rows move up (a batch update keeps drawn rows without redrawing).
    auto drawn = std::dynamic_pointer_cast<AddRecordingToListTableViewCell>(screen->tableView->cellForRow({0, 1}));
    ASSERT_TRUE(drawn);
    // Copied out of the cell, so later changes to the cell can't replace the action under test.
    const auto addDrawnRow = drawn->onAddToCategory;
    serviceAdded("a");
    // With "a" gone, row 1 holds "c". An action that looked up its old index would add "c", while
    // the expected call is "b".
    addDrawnRow();
    EXPECT_EQ(folders->last("add").callID, "b");
    serviceAdded("b");
    addDrawnRow();
    // The count stays at 1 from the earlier tap, so the second run sent nothing.
    EXPECT_EQ(folders->count("add"), 1u) << "a recording no longer listed is not added";
}

// Covers the delay before paging, the cursor that is sent, and the filter and table update for the
// page that arrives.
TEST_F(AddRecordingsTest, TheLastRowAsksForTheNextPageAfterAThirdOfASecondAndItsRowsAreInserted) {
    std::vector<Json> page;
    // Seconds fall from 1000 to 989, which keeps the first page ahead of the second, whose values
    // start at 100.
    for (int i = 0; i < 12; ++i) page.push_back(callIn("p" + std::to_string(i), 1000 - i, {}));
    open(page, "cursor-2");
    // A full page (more may follow): one of its recordings is in the list.
    std::vector<Json> second{callIn("q0", 100, {"trip"})};
    // Together with q0 this makes 50 recordings, 49 of them outside the list.
    for (int i = 1; i < 50; ++i) second.push_back(callIn("q" + std::to_string(i), 100 - i, {}));
    servePage("/v3/recording", second, "cursor-3");
    const auto before = requestsTo("/v3/recording");
    // Cleared after opening, so the log holds just the row changes of the second page.
    pui::AnimationLog::clear();
    screen->tableView->scrollToRow({0, 11}, pui::TableViewScrollPosition::bottom, false);
    // At 300 ms nothing may have been sent; the further 100 ms brings the total to 400 ms, past
    // the third of a second.
    ui.advance(300ms);
    EXPECT_EQ(requestsTo("/v3/recording"), before);
    ui.advance(100ms);
    ui.runUntilIdle();
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1);
    EXPECT_EQ(lastQuery("/v3/recording", "cursor"), "cursor-2");
    const auto ids = rows();
    // 12 rows from the first page and 49 from the second make 61. Index 12 is the first new row,
    // and it is q1 because q0 was filtered out.
    ASSERT_EQ(ids.size(), 61u) << "the page's recording already in the list is left out";
    EXPECT_EQ(ids[12], "q1");
    // A later page with more to come: one batch inserting the new rows.
    std::vector<std::string> batches;
    for (const auto& record : pui::AnimationLog::records()) {
        if (record.kind != "rows") continue;
        for (const auto& change : record.changes) batches.push_back(change.property);
    }
    // One entry proves a single batch. A full reload or 49 separate inserts would give another
    // list.
    EXPECT_EQ(batches, std::vector<std::string>{"insert 49 rows"});
    ui.settle();
}

TEST_F(AddRecordingsTest, APullBeyondSeventyPointsRefreshesOncePerDrag) {
    open({callIn("a", 300, {})});
    auto& table = *screen->tableView;
    pui::UIEffectLog::clear();
    const auto before = requestsTo("/v3/recording");
    // Plays one drag: the begin call marks a new drag, the offsets follow in order, and the table
    // returns to 0 before pending work is settled.
    const auto pull = [&](std::vector<double> offsets) {
        screen->scrollViewWillBeginDragging(table);
        for (double y : offsets) table.setContentOffset({0, y});
        table.setContentOffset({0, 0});
        ui.settle();
    };
    // -70 is exactly at the limit and must not refresh; the pull has to go beyond it.
    pull({-30, -70});
    EXPECT_EQ(requestsTo("/v3/recording"), before);
    // All three offsets lie past the limit, yet they belong to one drag, so one request and one
    // haptic are expected.
    pull({-71, -90, -120});
    EXPECT_EQ(requestsTo("/v3/recording"), before + 1);
    EXPECT_EQ(pui::UIEffectLog::records("haptic.impact").size(), 1u);
}

TEST_F(AddRecordingsTest, RepeatedAppearancesKeepTheScreenCurrentAndAFailedRefreshShowsItsError) {
    open({callIn("a", 300, {})});
    // Two more appearances on top of the one from opening. The add that follows must still remove
    // its row and show the toast.
    screen->viewWillAppear(false);
    screen->viewWillAppear(false);
    ui.settle();
    NotificationLog adds({"singleCategoryAdded"});
    serviceAdded("a");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(screen->confirmationView->message, "Recording added to Trip");

    // From here the recordings request answers with status 500, so the refresh below fails.
    serve("GET", "/v3/recording", {500, {}, "{}"});
    manager->refresh(false);
    ui.settle();
    ASSERT_TRUE(manager->errorRefresh);
    // Compared with the manager's own error text, so the test doesn't fix the wording.
    EXPECT_EQ(banner(), manager->errorRefresh->localizedDescription());
}

// A memo's lists are kept in the local store, so adding one makes no request to the list service.
TEST_F(AddRecordingsTest, AVoiceMemoIsAddedOnTheDeviceAndNamedMemoWithoutALabel) {
    storeMemo("m1", 500);
    open({});
    ASSERT_EQ(rows(), std::vector<std::string>{"m1"});
    ui.tap(byId("AddRecordingButton").first());
    ui.settle();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(screen->confirmationView->message, "memo m1 added to Trip");
    // The row has left and the toast has shown, although `folders` never received anything.
    EXPECT_TRUE(folders->requests.empty());
    sdk::Recording unnamed;
    unnamed.id = "m2";
    // A memo travels under the key "memoCall", whereas a call uses "updatedCall". Without a label
    // the toast says "Memo" and not "Recording".
    post(recordings::singleCategoryAddedNotification, {{"memoCall", unnamed}});
    EXPECT_EQ(screen->confirmationView->message, "Memo added to Trip");
}

// ---- The row

class AddRowTest : public ListsTest {};

// One row object is configured again and again, as a reused cell would be, so values left over
// from the case before would show up as failures.
TEST_F(AddRowTest, ShowsTheCallsKindNameAndTranscriptMark) {
    AddRecordingToListTableViewCell row(pui::TableViewCellStyle::defaultStyle, "AddRecordingToListTableViewCell");
    struct Case {
        const char* name;
        std::optional<sdk::RecordingType> type;
        bool recordings;
        std::optional<std::string> meeting;
        const char* caption;
        const char* image;
    };
    // A recording's own type decides first: the memo with meeting id "m" is still a MEMO. Without
    // recordings the meeting decides, but only if it has an id, so the last case falls back to
    // CALL.
    const std::vector<Case> cases = {
        {"phone", sdk::RecordingType::phoneRecording, true, std::nullopt, "CALL", "iconCall"},
        {"memo with a meeting", sdk::RecordingType::voiceRecording, true, "m", "MEMO", "iconMemo"},
        {"event", sdk::RecordingType::event, true, std::nullopt, "EVENT", "Icon.Calendar2Selected"},
        {"no recordings, meeting id", std::nullopt, false, "m", "EVENT", "Icon.Calendar2Selected"},
        {"no recordings, meeting without id", std::nullopt, false, std::nullopt, "CALL", "iconCall"},
    };
    for (const auto& c : cases) {
        sdk::Call call;
        call.id = "x";
        // Empty but present, which is different from no label: the row shows "" here and
        // "Untitled" further down.
        call.label = "";
        if (c.recordings) {
            sdk::Recording recording;
            recording.filetype = sdk::FileType::mp3;
            recording.recordingType = c.type;
            call.recordings = std::vector<sdk::Recording>{recording};
        }
        // A meeting is set in every case, and just its id varies, so the presence of the object
        // alone must not make an event.
        call.meeting = sdk::CallMeeting{};
        call.meeting->id = c.meeting;
        row.configure(call);
        EXPECT_EQ(row.typeLabel->text(), c.caption) << c.name;
        EXPECT_EQ(row.typeImageView->image()->name(), c.image) << c.name;
        EXPECT_EQ(row.nameLabel->text(), "") << "an empty label stays empty";
    }
    sdk::Call transcribed;
    transcribed.transcription = sdk::FileTranscription{};
    row.configure(transcribed);
    EXPECT_FALSE(row.transcribedLabel->isHidden());
    EXPECT_EQ(row.nameLabel->text(), "Untitled");
    // Configuring with nothing leaves the labels as they are but clears the stored recording.
    row.configure(std::nullopt);
    EXPECT_EQ(row.nameLabel->text(), "Untitled") << "no call keeps what the row showed";
    EXPECT_FALSE(row.recording);
}

TEST_F(AddRowTest, AddRunsTheActionAtOnceAndTheRingTurnsUntilStopped) {
    auto row = std::make_shared<AddRecordingToListTableViewCell>(pui::TableViewCellStyle::defaultStyle, "id");
    int taps = 0;
    row->onAddToCategory = [&] { ++taps; };
    row->add();
    EXPECT_EQ(taps, 1);
    // The action has already run while the ring still stands at 0, so adding doesn't wait for the
    // animation.
    EXPECT_EQ(row->shapeLayer->strokeEnd, 0);
    ui.advance(0ms);
    world.runUntilIdle();
    ui.advance(350ms);
    // After 350 ms about a third of the ring is drawn. The bounds 0.25 and 0.45 leave room for the
    // exact frame.
    EXPECT_GT(row->shapeLayer->strokeEnd, 0.25);
    EXPECT_LT(row->shapeLayer->strokeEnd, 0.45);
    // Setting the flag is the whole request to stop; the ring must be back at 0 within the next
    // 200 ms.
    row->stopProgress = true;
    ui.advance(200ms);
    EXPECT_EQ(row->shapeLayer->strokeEnd, 0);
}

}  // namespace
