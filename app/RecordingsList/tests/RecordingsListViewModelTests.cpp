// The list's view model: what it shows for the store's kind and the search
// text, the paging row, the rebuilds on the store's notifications, and
// taking a recording out of a list on the device or through the backend.
#include "ListTestSupport.hpp"

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordingsList/RecordingsListViewModel.hpp"

namespace quorvo::recordings::test {
namespace {

using platform::rx::Unit;

// The tests first call makeStore, then makeModel, and drive everything through updateItems or a
// posted notification. The fake folder service records requests and answers nothing by itself, so
// a test decides when, and with which outcome, a request ends.
class ListViewModelTest : public ListTest {
protected:
    // The model is kept in the fixture as well as returned. Tests that drop the returned pointer
    // leave the fixture as the only owner, so model.reset() there destroys the model; a test that
    // stored the result would break that.
    std::shared_ptr<RecordingsListViewModel> makeModel() {
        model = RecordingsListViewModel::make(folders);
        return model;
    }
    // Reads the first section only, so the paging row, which has a section of its own, is never
    // among these identifiers. There must be at least one section, because front() on an empty
    // list is undefined.
    std::vector<std::string> shownIDs() const { return idsOf(model->items.value().front().items()); }

    std::shared_ptr<FakeFolderService> folders = std::make_shared<FakeFolderService>();
    std::shared_ptr<RecordingsListViewModel> model;
};

// The meeting object is always present and only its identifier is optional. With std::nullopt the
// call has a meeting that lacks an identifier, a different case from a call built by callJSON
// alone.
Json eventCall(const std::string& id, int seconds, std::optional<std::string> meetingID) {
    Json call = callJSON(id, seconds);
    call["meeting"] = Json::object();
    if (meetingID) call["meeting"]["id"] = *meetingID;
    return call;
}

TEST_F(ListViewModelTest, TheSearchKeepsCallsWhoseLabelOrLongDateHoldsTheTextIgnoringCase) {
    const std::string longLabel(10000, 'x');
    makeStore({callJSON("budget", 50, "", "Q3 Budget review"), callJSON("rtl", 40, "", "שיחה עם דנה 🎉"),
               callJSON("plain", 30), callJSON("long", 20, "", longLabel + "needle")});
    makeModel();
    struct Case {
        std::string text;
        std::vector<std::string> shown;
    };
    // In the order of the seconds given above, newest first (50, 40, 30, 20). The vectors are
    // compared whole, so a wrong order fails just as a missing row does.
    const std::vector<std::string> all{"budget", "rtl", "plain", "long"};
    // One model runs through the cases in turn, and cases that show everything come after cases
    // that show nothing. "JANUARY 1, 2026" follows the empty result of "  budget", so each search
    // has to start from the store's calls and not from the rows last shown.
    for (const auto& c : std::vector<Case>{
             {"", all},
             {" \n\t ", all},                    // white space only: everything
             {"bUDGET", {"budget"}},             // label, ignoring case
             {" budget", {"budget"}},            // spaces are kept: "Q3 Budget" holds " budget"
             {"  budget", {}},                   // ... but not two of them
             {"JANUARY 1, 2026", all},           // the long date text
             {"jan 1", {}},                      // the medium style is not searched
             {"12:00 am", all},                  // the time as a keyboard types it (the date text
             {"2026 at 12:00 AM", all},          // writes a narrow no-break space before AM)
             {"12:00\u00a0am", all},             // a no-break space, as pasted
             {"דנה", {"rtl"}},                   // right-to-left text
             {"🎉", {"rtl"}},                    // emoji
             {"xneedle", {"long"}},              // the end of a 10,000-character label
             {"nothing like it", {}},
         }) {
        // Made anew for each case, so the count below covers this one rebuild. It must be 1 for
        // searches that find nothing too.
        StreamLog<Unit> ended(model->onEndedActivity);
        model->updateItems(c.text);
        EXPECT_EQ(shownIDs(), c.shown) << "search: \"" << c.text << "\"";
        EXPECT_EQ(ended.values.size(), 1u) << "every rebuild ends the activity once";
    }
}

TEST_F(ListViewModelTest, EventsShowOnlyCallsWhoseMeetingHasAnIdentifier) {
    auto& store = makeStore({eventCall("with-id", 30, "m1"), eventCall("without-id", 20, std::nullopt),
                             callJSON("no-meeting", 10)});
    makeModel();
    store.recordingType = sdk::RecordingType::event;
    model->updateItems("");
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"with-id"});
    store.recordingType = sdk::RecordingType::all;
    model->updateItems("");
    // The meetings filter only chose what to show: the two calls it hid are back once the kind
    // changes, with no reload of the store.
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"with-id", "without-id", "no-meeting"}));
}

TEST_F(ListViewModelTest, ThePagingRowFollowsOnlyWhenThereIsANextPageAndCallsAreShown) {
    auto& store = makeStore(manyCalls(50), "cursor-2");  // a full page: there may be more
    makeModel();
    ASSERT_TRUE(store.hasNextPage);
    model->updateItems("");
    // A copy, so the checks below keep looking at this result; it has to be read again after the
    // next updateItems.
    auto sections = model->items.value();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[1].kind(), RecordingSection::Kind::loading);
    // The paging row is a section with a single placeholder call, recognised by the reserved empty
    // identifier.
    EXPECT_EQ(idsOf(sections[1].items()), std::vector<std::string>{std::string(sdk::Call::emptyCallID)});
    // 50 and not 51: the placeholder of the paging row must not reach the player's list, where it
    // would stand as a call to play.
    EXPECT_EQ(player::AudioPlayerManager::shared()->callList.size(), 50u) << "the engine knows the list";

    model->updateItems("matches nothing");
    sections = model->items.value();
    ASSERT_EQ(sections.size(), 1u) << "no calls shown: no paging row, though there is a next page";
    EXPECT_TRUE(sections[0].items().empty());

    // The reverse of the case before: calls are shown again, but no page is left. Either condition
    // failing is enough to drop the second section.
    store.hasNextPage = false;
    model->updateItems("");
    EXPECT_EQ(model->items.value().size(), 1u);
}

// A next page shows the store's list as it is (all calls), or the meetings
// shown before followed by the page's own (meetings): the section published
// shares every row shown before, so the table's update looks at the new rows
// only. A list the screen set itself is filtered whole again.
TEST_F(ListViewModelTest, ANextPageSharesTheRowsShownBeforeWithTheSectionItPublishes) {
    std::vector<Json> firstPage;
    for (int i = 0; i < 50; ++i) {
        const std::string id = "c" + std::to_string(i);
        // Every third call, from 0 to 48, has a meeting: 17 of the 50. The falling seconds keep
        // the page newest first.
        firstPage.push_back(i % 3 == 0 ? eventCall(id, 40000 - i, "m" + id) : callJSON(id, 40000 - i));
    }
    auto& store = makeStore(firstPage, "cursor-2");
    makeModel();
    // Runs on across pages and across both kinds, so no identifier from n0 upwards is used twice
    // in the store.
    int made = 0;
    const auto nextPage = [&] {
        // Each new call is dated at least a second before the oldest one held, so the page belongs
        // at the end of the list. Rows inserted further up would break the shared beginning this
        // test measures.
        const double oldest = store.calls().back().created.timeIntervalSinceReferenceDate();
        std::vector<sdk::Call> page;
        for (int i = 0; i < 50; ++i, ++made) {
            sdk::Call call{.id = "n" + std::to_string(made),
                           .created = platform::Date::withTimeIntervalSinceReferenceDate(oldest - 1 - i)};
            if (made % 2 == 0) call.meeting = sdk::CallMeeting{"mn" + std::to_string(made), std::nullopt};
            page.push_back(std::move(call));
        }
        // The store must hold the page before the notification goes out, since the model rebuilds
        // from the store while the post runs.
        store.applyPage(std::move(page), store.currentPage.value_or(0) + 1);
        platform::NotificationCenter::defaultCenter()->post(std::string(notification::didDownloadNextPage));
    };
    // Works out the expected rows straight from the store, independently of the model's own
    // filter.
    const auto expectedIDs = [&](bool meetings) {
        std::vector<std::string> ids;
        for (const auto& call : store.calls())
            if (!meetings || (call.meeting && call.meeting->id)) ids.push_back(call.id);
        return ids;
    };
    // Both kinds use the same store. Four pages are added in the first round, so the meetings
    // round starts from 250 calls, 117 of them meetings (17 + 4 × 25), and its first page must
    // share those 117 rows and add 25.
    for (const auto type : {sdk::RecordingType::all, sdk::RecordingType::event}) {
        const bool meetings = type == sdk::RecordingType::event;
        SCOPED_TRACE(meetings ? "meetings" : "all calls");
        store.recordingType = type;
        model->updateItems("");
        for (int page = 0; page < 3; ++page) {
            const RecordingSection before = model->items.value().front();
            nextPage();
            const RecordingSection after = model->items.value().front();
            EXPECT_EQ(idsOf(after.items()), expectedIDs(meetings));
            // Without this check, a model that ignored the page would pass the sharing check
            // below, as an unchanged section shares all its rows.
            EXPECT_GT(after.items().size(), before.items().size());
            EXPECT_EQ(RecordingSection::sharedItemCount(before, after), before.items().size());
        }
        // The screen's own list (a relabelled row) is followed by a page.
        auto relabelled = model->recordings().vector();
        relabelled.front().label = "Renamed";
        // The model's rows now differ from what it last built from the store, so they can't simply
        // be extended by the next page. Only the identifiers are compared afterwards, not the
        // label or the sharing.
        model->setRecordings(relabelled);
        nextPage();
        EXPECT_EQ(idsOf(model->recordings()), expectedIDs(meetings));
    }
}

TEST_F(ListViewModelTest, EachObservedNotificationRebuildsWithTheEmptySearchText) {
    makeStore({callJSON("a", 30, "", "Alpha"), callJSON("b", 20, "", "Beta")});
    makeModel();
    for (std::string_view name : {notification::didRefresh, notification::didDownloadNextPage,
                                  notification::recordingDeleted, callCategoriesChangedNotification}) {
        // Narrowing to one row first makes the rebuild visible: "b" can only come back if the
        // notification drops the search text instead of applying it again.
        model->updateItems("alpha");
        ASSERT_EQ(shownIDs(), std::vector<std::string>{"a"});
        StreamLog<Unit> ended(model->onEndedActivity);
        platform::NotificationCenter::defaultCenter()->post(std::string(name));
        EXPECT_EQ(shownIDs(), (std::vector<std::string>{"a", "b"})) << name;
        EXPECT_EQ(ended.values.size(), 1u) << name;
    }
    // A released model observes nothing any more.
    std::weak_ptr<RecordingsListViewModel> weak = model;
    // The fixture held the last owner, so an expired weak pointer shows that the model's own
    // observers don't keep it alive. The post that follows has no expectation; it must simply not
    // reach the destroyed model.
    model.reset();
    EXPECT_TRUE(weak.expired());
    platform::NotificationCenter::defaultCenter()->post(std::string(notification::didRefresh));
}

TEST_F(ListViewModelTest, AVoiceMemoLeavesAListOnTheDeviceAndIsAnnouncedAfterTheWrite) {
    // Two lists, so that taking the memo out of "work" leaves "home" to be found in the
    // announcement and in the saved row.
    storeMemo("memo", 10, {"work", "home"});
    auto& store = makeStore({});
    // The memos' own view reads the database while it rebuilds on the change.
    store.recordingType = sdk::RecordingType::voiceRecording;
    makeModel();
    model->updateItems("");
    ASSERT_EQ(shownIDs(), std::vector<std::string>{"memo"});
    // A copy, because the removal rebuilds the model's list while this call is still in use.
    const sdk::Call memo = model->recordings().front();

    std::vector<std::optional<sdk::Recording>> announced;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(callCategoriesChangedNotification), nullptr,
        [&](const platform::Notification& n) { announced.push_back(memoCall(n)); });
    StreamLog<std::string> removed(model->onCategoryRemoved);
    StreamLog<std::string> errors(model->onError);
    model->removeRecordingFromList(memo, Category{"work", "Work"});
    // The observer writes to a local vector, so it must be gone before the test ends; a later post
    // would otherwise write to a destroyed object.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);

    ASSERT_EQ(announced.size(), 1u);
    ASSERT_TRUE(announced[0] && announced[0]->memoCategories);
    EXPECT_EQ(*announced[0]->memoCategories, std::vector<std::string>{"home"});
    EXPECT_EQ(removed.values, std::vector<std::string>{"Work"});
    EXPECT_TRUE(errors.values.empty());
    EXPECT_EQ(*model->recordings().front().audioRecording()->memoCategories, std::vector<std::string>{"home"})
        << "the rebuild after the announcement read the saved row";
    EXPECT_TRUE(folders->removals.empty());
}

TEST_F(ListViewModelTest, AVoiceMemoWithoutTheDatabaseReportsTheSaveFailure) {
    storeMemo("memo", 10, {"work"});
    auto& store = makeStore({});
    store.recordingType = sdk::RecordingType::voiceRecording;
    makeModel();
    model->updateItems("");
    const sdk::Call memo = model->recordings().front();
    // The database manager is shared by the whole process, so the queue is kept here and put back
    // right after the call. The memo has to be read before the queue is taken away, since its rows
    // come from the database.
    auto queue = db::DatabaseManager::shared().dbQueue();
    db::DatabaseManager::shared().setDbQueue(nullptr);
    StreamLog<std::string> removed(model->onCategoryRemoved);
    StreamLog<std::string> errors(model->onError);
    model->removeRecordingFromList(memo, Category{"work", "Work"});
    db::DatabaseManager::shared().setDbQueue(queue);
    EXPECT_EQ(errors.values, std::vector<std::string>{"The change could not be saved on this phone."});
    EXPECT_TRUE(removed.values.empty());
}

TEST_F(ListViewModelTest, ACallLeavesAListThroughTheBackendAndReportsEachOutcome) {
    makeStore({callJSON("c1", 30, "https://media.test/c1.mp3")});
    makeModel();
    model->updateItems("");
    const sdk::Call call = model->recordings().front();
    StreamLog<Unit> started(model->onStartedActivity);
    StreamLog<std::string> removed(model->onCategoryRemoved);
    StreamLog<std::string> errors(model->onError);

    // Three requests are left open together, and each entry in removals keeps its own callbacks.
    // That lets the lines below give one success, one cancellation and one failure.
    for (int i = 0; i < 3; ++i) model->removeRecordingFromList(call, Category{"l1", "Clients"});
    ASSERT_EQ(folders->removals.size(), 3u);
    EXPECT_EQ(started.values.size(), 3u);
    EXPECT_EQ(folders->removals[0].callID, "c1");
    EXPECT_EQ(folders->removals[0].listID, "l1");
    folders->removals[0].success();
    folders->removals[1].cancelled();
    folders->removals[2].failure(FolderService::makeError(500, "Couldn't remove the recording from the list"), false);
    EXPECT_EQ(removed.values, std::vector<std::string>{"Clients"});
    // The cancelled callback carries no text, so the first message is the model's own; the second
    // is passed on from the service's error.
    EXPECT_EQ(errors.values, (std::vector<std::string>{"The request was cancelled.",
                                                      "Couldn't remove the recording from the list"}));

    // An answer for a model that has gone does nothing.
    model->removeRecordingFromList(call, Category{"l1", "Clients"});
    // The service still holds this callback after the model is destroyed, so it has to cope with
    // the model being gone. Running it without a crash is the whole check.
    auto late = folders->removals.back().success;
    model.reset();
    late();
}

TEST_F(ListViewModelTest, LoadingTheListsKeepsThemInTheStore) {
    auto& store = makeStore({});
    makeModel();
    model->loadLists();
    ASSERT_EQ(folders->listReads.size(), 1u);
    // The read stays open until the test answers it here; the lists are then looked for in the
    // store, not in the model.
    folders->listReads[0]({Category{"l1", "Clients"}, Category{"l2", "Family"}});
    ASSERT_EQ(store.categories.size(), 2u);
    EXPECT_EQ(store.categories[1].name, "Family");
}

}  // namespace
}  // namespace quorvo::recordings::test
