// The table of the list screen: its rows, pull to refresh, the swipe
// actions with their analytics, playing a row and the search bar.
#include "FolderTestSupport.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace quorvo::recordings::test {
namespace {

using platform::rx::Unit;
using platform::services::Leanplum;
using platform::ui::test::byId;
namespace ui = platform::ui;

// Adds a simulated drag and a reader for engagement events to the shared folder fixture. Most
// checks compare a count or position taken beforehand with what an action added.
class FolderTableTest : public FolderTest {
protected:
    // Dereferences the screen's table, so it is usable only once the screen exists; each test
    // calls open() first.
    ui::TableView& table() const { return *screen->tableView; }
    /// One drag through the offsets, back to the top.
    void pull(std::vector<double> offsets) {
        // Announcing the start of a drag is what lets the next pull refresh again. Without it,
        // successive pulls would look like one long drag. Negative offsets mean the table is
        // pulled down past its top.
        screen->scrollViewWillBeginDragging(table());
        for (double y : offsets) table().setContentOffset({0, y});
        table().setContentOffset({0, 0});
        ui.settle();
    }
    /// The names and "type" parameters of the engagement events since `mark`.
    std::vector<std::string> events(std::size_t mark) const {
        // `mark` is the number of events tracked earlier, so it is also the index of the first new
        // one. A "type" that is missing or not a string leaves the name alone; otherwise the
        // result reads like "swipe_recording phone_recording".
        std::vector<std::string> found;
        const auto all = Leanplum::trackedEvents();
        for (std::size_t i = mark; i < all.size(); ++i) {
            const auto type = all[i].parameters.find("type");
            const auto* text = type == all[i].parameters.end() ? nullptr : type->second.get_if<std::string>();
            found.push_back(all[i].name + (text ? " " + *text : ""));
        }
        return found;
    }
};

TEST_F(FolderTableTest, APullBeyondSeventyPointsRefreshesOncePerDragWithOneTick) {
    open({callJSON("a", 30)});
    // Haptic counts below are running totals from this point: 0 after the 70 point pull, then 1,
    // 2, still 2 during a refresh, and 3 when signed out.
    ui::UIEffectLog::clear();
    // Taken after open(), so requests made while opening the screen are not counted as refreshes.
    const int before = requestsTo(listPath);
    pull({-30, -70});
    EXPECT_EQ(requestsTo(listPath), before) << "exactly 70 points does nothing";
    EXPECT_TRUE(ui::UIEffectLog::records("haptic.impact").empty());
    // All three offsets lie beyond the threshold but belong to one drag, so they may add only one
    // request and one tick.
    pull({-71, -90, -120});
    EXPECT_EQ(requestsTo(listPath), before + 1);
    EXPECT_EQ(ui::UIEffectLog::records("haptic.impact").size(), 1u);
    pull({-100});
    EXPECT_EQ(requestsTo(listPath), before + 2) << "the next drag fires again";

    // Set by hand to stand for a refresh in progress, and cleared again so that the signed-out
    // case is tested on its own.
    manager->isRefreshingByCategories = true;
    pull({-100});
    EXPECT_EQ(ui::UIEffectLog::records("haptic.impact").size(), 2u) << "no tick while a refresh runs";
    manager->isRefreshingByCategories = false;

    // The tick and the refresh have separate conditions: being signed out stops the request and
    // the spinner but not the tick.
    signOut();
    pull({-100});
    EXPECT_EQ(ui::UIEffectLog::records("haptic.impact").size(), 3u) << "signed out: the tick";
    EXPECT_EQ(requestsTo(listPath), before + 2) << "but no refresh";
    EXPECT_FALSE(screen->activityIndicator->isAnimating()) << "and no spinner";
}

TEST_F(FolderTableTest, SwipeActionsAreReportedWithTheStoreKindAndMissWhileTheAudioIsProcessing) {
    open({callJSON("a", 30, "https://media.test/a.mp3"), callJSON("noAudio", 20),
          callJSON("busy", 10, "https://media.test/busy.mp3"), callJSON("done", 5, "https://media.test/done.mp3")});
    // The processing flags of the rows' audio (the app API's calls carry none).
    (*screen->filteredRecordings[2].recordings)[0].isAudioProcessing = true;
    (*screen->filteredRecordings[3].recordings)[0].isAudioProcessing = false;
    // Only phoneRecording is reported as "phone_recording"; the other three kinds share
    // "voice_recording". The event is sent when the actions are requested, before one is chosen.
    struct Case {
        sdk::RecordingType kind;
        const char* type;
    };
    for (const Case c : {Case{sdk::RecordingType::phoneRecording, "phone_recording"},
                         Case{sdk::RecordingType::all, "voice_recording"},
                         Case{sdk::RecordingType::event, "voice_recording"},
                         Case{sdk::RecordingType::voiceRecording, "voice_recording"}}) {
        SCOPED_TRACE(c.type);
        manager->recordingType = c.kind;
        const auto mark = Leanplum::trackedEvents().size();
        EXPECT_EQ(ui.swipeActions({0, 0}), (std::vector<std::string>{"Delete", "Label"}));
        EXPECT_EQ(events(mark), std::vector<std::string>{std::string("swipe_recording ") + c.type});
    }
    // Three rows are asked but only two events are expected, since the processing row returns no
    // actions and reports nothing. Missing audio does not block the actions; only a processing
    // flag set to true does.
    const auto mark = Leanplum::trackedEvents().size();
    EXPECT_EQ(ui.swipeActions({0, 1}).size(), 2u) << "a call without audio";
    EXPECT_TRUE(ui.swipeActions({0, 2}).empty()) << "still processing";
    EXPECT_EQ(ui.swipeActions({0, 3}).size(), 2u) << "processing done";
    EXPECT_EQ(events(mark).size(), 2u) << "the processing row asks nothing";
    // Calls the screen directly with row 9 of a four-row table, to show that a stale index path
    // yields no configuration instead of reading past the recordings.
    EXPECT_FALSE(screen->trailingSwipeActions(table(), {0, 9})) << "outside the rows";
}

TEST_F(FolderTableTest, TheDeleteSwipeAsksFirstAndTheLabelAlertSavesEvenAnEmptyLabel) {
    open({callJSON("a", 30, "https://media.test/a.mp3", "Alpha"), callJSON("b", 20, "", "Beta")});
    // Only the deletion of "a" and the relabelling of "b" are given replies here, matching the two
    // changes the test confirms.
    serve("DELETE", "/v3/call/a", StubResponse{200, {}, "{}"});
    serve("PUT", "/v3/call/b/label", StubResponse{200, {}, "{}"});
    manager->recordingType = sdk::RecordingType::all;
    auto mark = Leanplum::trackedEvents().size();
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsFolderTableView"));
    ui.settle();
    ASSERT_TRUE(ui.visibleAlert());
    EXPECT_EQ(ui.visibleAlert()->message(), "Delete this recording?");
    ui.alertAction("Cancel");
    ui.settle();
    // The cancelled alert must leave both sides alone: no request sent and both rows still shown.
    // The same swipe is then repeated and confirmed.
    EXPECT_EQ(requestsTo("/v3/call/a"), 0);
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"a", "b"}));
    ui.swipeAction({0, 0}, "Delete", byId("RecordingsFolderTableView"));
    ui.settle();
    ui.alertAction("OK");
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/call/a"), 1);
    EXPECT_EQ(rowIDs(), std::vector<std::string>{"b"}) << "the store's deletion notice removes the row";
    // Each swipe reports twice, once when the actions open and once when Delete is chosen. Both
    // come before the alert is answered, so the cancelled attempt counts too: four events for one
    // actual deletion.
    EXPECT_EQ(events(mark), (std::vector<std::string>{"swipe_recording voice_recording", "swipe_delete voice_recording",
                                                      "swipe_recording voice_recording", "swipe_delete voice_recording"}));

    mark = Leanplum::trackedEvents().size();
    // Row 0 is now "b", because "a" was removed above; hence the "Beta" expected in the text
    // field.
    ui.swipeAction({0, 0}, "Label", byId("RecordingsFolderTableView"));
    ui.settle();
    // The cast gives null if something other than an alert is presented, or nothing at all, and
    // the assertion stops the test before the pointer is used.
    auto* alert = dynamic_cast<ui::AlertController*>(navigation->presentedViewController().get());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->view()->accessibilityIdentifier(), "LabelRecordingAlert");
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->text(), "Beta");
    alert->textFields()[0]->setText("");
    ui.alertAction("Save");
    ui.settle();
    EXPECT_EQ(requestsTo("/v3/call/b/label"), 1) << "the empty label is sent";
    // The label is an optional that holds an empty string, which is different from having no
    // label. Treating the two alike would lose the user's choice to clear it.
    EXPECT_EQ(screen->recordings[0].label, std::optional<std::string>(""))
        << "the store's change notice replaces the row";
    EXPECT_EQ(events(mark), (std::vector<std::string>{"swipe_recording voice_recording", "swipe_label voice_recording"}));
}

TEST_F(FolderTableTest, ARowWithLocalAudioPlaysItAndAsksForTheFullPlayer) {
    // Set before open(), so the launch argument is already in place when the rows are created.
    world.updateProfile([](platform::DeviceProfile& p) { p.launchArguments = {"--uitesting"}; });
    open({callJSON("a", 30, "https://media.test/a.mp3", "Alpha"), callJSON("b", 20, "https://media.test/b.mp3")});
    StreamLog<Unit> fullPlayer(screen->viewModel->onShowAudioPlayer);
    EXPECT_EQ(table().cellForRow({0, 0})->accessibilityIdentifier(), "RecordingsTableViewFirstCell");
    EXPECT_EQ(table().cellForRow({0, 1})->accessibilityIdentifier(), "");
    auto* row = dynamic_cast<RecordingListTableViewCell*>(table().cellForRow({0, 1}).get());
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->favoriteButton->isHidden()) << "list rows never show the list control";

    // Asking for the full player does nothing until a recording has been played from this screen.
    // The same call is repeated at the end, where it does produce an event.
    screen->audioPlayer->onFullScreenTapped();
    EXPECT_TRUE(fullPlayer.values.empty()) << "nothing played from here yet";
    // The audio is stored locally before the tap, so the row can play without a download.
    cacheAudio("b");
    const auto mark = Leanplum::trackedEvents().size();
    ui.tapRow({0, 1}, byId("RecordingsFolderTableView"));
    ui.settle();
    EXPECT_EQ(events(mark), std::vector<std::string>{"select_recording voice_recording"});
    // The recording is remembered by the screen itself, so it stays set even after the engine has
    // let go of the call, and the later full screen tap still works.
    ASSERT_TRUE(screen->currentlyPlayingRecording);
    EXPECT_EQ(screen->currentlyPlayingRecording->id, "b");
    // (The engine lets go of the call again: the stand-in file is no audio.)
    EXPECT_EQ(fullPlayer.values.size(), 1u);
    // The row tap already asked for the full player once, so this explicit request brings the
    // total to two.
    screen->audioPlayer->onFullScreenTapped();
    EXPECT_EQ(fullPlayer.values.size(), 2u);
}

TEST_F(FolderTableTest, TypingLeavesTheRowsAndCancelEmptiesTheSearch) {
    open({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")});
    // "Alp" matches only "Alpha", yet both rows must stay: typing alone does not filter the table.
    ui.type(byId("RecordingsFolderSearchBar"), "Alp");
    ui.settle();
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table().numberOfRows(0), 2);
    // Calls the search bar's cancel handler directly. It has to clear the text and also give up
    // the keyboard that typing brought up.
    screen->cancelButtonClicked(*screen->searchBar);
    ui.settle();
    EXPECT_EQ(screen->searchBar->text(), "");
    EXPECT_FALSE(screen->searchBar->searchTextField().isFirstResponder());
}

}  // namespace
}  // namespace quorvo::recordings::test
