// The store's paging: refresh guards, the voice-memo filter, memos merged
// and ordered, the full-page rule, next pages and their cursors, per-list
// paging, cancelled and undecodable replies, and the session's end.
#include "RecordingsTestSupport.hpp"

#include "QuorvoRecordings/ListNotifications.hpp"

#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/net/URLError.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;
using sdk::RecordingType;

constexpr const char* allPath = "/v3/recording";  // the URL path drops the final "/"

// Each test makes its manager itself, because the start already refreshes: the session, the pages
// and the memos it should find have to be set up before makeManager.
class RecordingsPagingTest : public RecordingsTest {};

TEST_F(RecordingsPagingTest, RefreshDoesNothingWhenSignedOutOrAlreadyRefreshing) {
    root->session.reset();
    PostLog posts;
    makeManager();  // its start finds nobody signed in
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_TRUE(posts.names.empty());
    EXPECT_FALSE(manager->isRefreshing);
    EXPECT_TRUE(manager->hasInitialized);
    EXPECT_EQ(requestsTo(allPath), 0);

    root->signIn("token-1");
    // The 1 s reply keeps the first refresh open while the second is asked for. The second is
    // dropped whole: no post of its own and no request.
    serve("GET", allPath, StubResponse{200, {}, pageJSON({callJSON("a", 10)}), 1s});
    manager->refresh(false);
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(posts.names, std::vector<std::string>{"WillRefresh"});
    advanceSeconds(1);
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillRefresh", "DidRefresh"}));
    EXPECT_EQ(requestsTo(allPath), 1);
}

TEST_F(RecordingsPagingTest, FirstPageMergesLocalMemosNewestFirstWithFetchedCallsAheadOnTies) {
    servePage(allPath, {callJSON("new", 300), callJSON("tie-a", 100), callJSON("old", 50), callJSON("tie-b", 100)});
    storeMemo("memo-mid", 200);
    storeMemo("memo-tie", 100);
    makeManager();
    world.runUntilIdle();
    ASSERT_FALSE(manager->errorRefresh) << manager->errorRefresh->localizedDescription();
    // The memo at 200 falls between 300 and 100. At 100 three entries tie: tie-a and tie-b keep
    // the order of the page, and the memo comes after both.
    EXPECT_EQ(idsOf(manager->calls()),
              (std::vector<std::string>{"new", "memo-mid", "tie-a", "tie-b", "memo-tie", "old"}));
    // Four fetched calls and two memos. This list keeps the order in which things were loaded;
    // only calls() is sorted by date.
    EXPECT_EQ(manager->loadedCalls().size(), 6u);  // page order kept underneath
    EXPECT_EQ(manager->loadedCalls().front().id, "new");
    EXPECT_EQ(manager->currentPage, 0);
    EXPECT_FALSE(manager->hasNextPage);

    // Meetings only: the page alone.
    manager->recordingType = RecordingType::event;
    servePage("/v3/recording/meeting", {callJSON("meeting", 5)});
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"meeting"});
}

TEST_F(RecordingsPagingTest, TheSortedViewKeptAcrossPagesAndEditsIsTheStableSortOfThePages) {
    // Dates drawn from a few values, so ties cross pages and meet the memos;
    // some pages run older than everything loaded, others reach back up.
    storeMemo("memo-a", 40);
    storeMemo("memo-b", 7);
    makeManager();
    world.runUntilIdle();
    unsigned seed = 12345;
    // Unsigned arithmetic wraps by definition, and the comma hands back the higher bits modulo 64.
    // The dates therefore run from 0 to 63, few enough for many ties among the calls made, and the
    // fixed seed repeats them on each run.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 64; };
    int made = 0;
    // The counter made runs on across pages, so no two calls share an id and a wrong order can't
    // hide behind equal ids.
    const auto page = [&](int size) {
        std::vector<sdk::Call> calls;
        for (int i = 0; i < size; ++i) {
            sdk::Call call;
            call.id = "c" + std::to_string(made++);
            call.created = platform::Date::withTimeIntervalSinceReferenceDate(static_cast<double>(next()));
            calls.push_back(std::move(call));
        }
        return calls;
    };
    // The model to compare with: a plain stable sort of the loaded calls, newest first, where ties
    // keep the loaded order. Whatever way the store keeps calls() up to date, it must give this
    // same order.
    const auto expectStableSort = [&](const std::string& step) {
        auto expected = manager->loadedCalls();
        std::stable_sort(expected.begin(), expected.end(),
                         [](const sdk::Call& a, const sdk::Call& b) { return a.created > b.created; });
        ASSERT_EQ(idsOf(manager->calls()), idsOf(expected)) << step;
    };
    manager->applyPage(page(20), 0);
    expectStableSort("first page");
    for (int index = 1; index <= 12; ++index) {
        // Pages 4, 8 and 12 are empty and the others hold 1 to 30 calls, so adding nothing is
        // tested between pages that move things.
        manager->applyPage(page(index % 4 == 0 ? 0 : 1 + static_cast<int>(next() % 30)), index);
        expectStableSort("page " + std::to_string(index));
        if (index == 5) {
            manager->removeCall(manager->calls()[3]);
            expectStableSort("after a removal");
        }
        if (index == 8) {
            auto moved = manager->loadedCalls()[2];
            // 100 is newer than any date page() gives (63 at most), so the replaced call has to
            // climb over all the others from the pages instead of keeping its place.
            moved.created = platform::Date::withTimeIntervalSinceReferenceDate(100);
            manager->insertOrReplaceCall(moved, true);
            expectStableSort("after a replacement");
        }
    }
    EXPECT_EQ(manager->calls().size(), manager->loadedCalls().size());
}

// A next page older than every loaded call (the backend's order) is added
// to the sorted view without copying it: the list read before still holds
// what it held, and the new one shares those very calls; a voice memo older
// than every call is kept apart at the end, and each page goes before it.
// A page that reaches back among the loaded calls is merged into a new
// list, which leaves the lists read before as they were.
TEST_F(RecordingsPagingTest, ANextPageInTheBackendsOrderSharesTheLoadedCallsWithTheListsReadBefore) {
    storeMemo("memo-old", 1);
    makeManager();
    world.runUntilIdle();
    const auto callsAt = [](std::vector<std::pair<std::string, int>> made) {
        constexpr double january2026 = 1767225600;  // the memos' dates count from there
        std::vector<sdk::Call> calls;
        for (auto& [id, seconds] : made)
            calls.push_back(
                sdk::Call{.id = id, .created = platform::Date::withTimeIntervalSince1970(january2026 + seconds)});
        return calls;
    };
    manager->applyPage(callsAt({{"p0-a", 100}, {"p0-b", 90}}), 0);
    const sdk::CallList first = manager->calls();
    ASSERT_EQ(idsOf(first), (std::vector<std::string>{"p0-a", "p0-b", "memo-old"}));
    // Handed over out of order on purpose: 70, 80, 90 has to come out as 90, 80, 70. The tie at 90
    // goes after p0-b, which was loaded earlier.
    manager->applyPage(callsAt({{"p1-b", 70}, {"p1-a", 80}, {"p1-tie", 90}}), 1);
    const sdk::CallList second = manager->calls();
    EXPECT_EQ(idsOf(second), (std::vector<std::string>{"p0-a", "p0-b", "p1-tie", "p1-a", "p1-b", "memo-old"}));
    EXPECT_EQ(second.sharedPrefix(first), 2u) << "every call but the memo is shared";
    // The same address, so the call is the very object the first list holds and not an equal copy.
    EXPECT_EQ(&second[0], &first[0]);
    EXPECT_EQ(idsOf(first), (std::vector<std::string>{"p0-a", "p0-b", "memo-old"}));

    // 95 lies between p0-a (100) and p0-b (90), so this page can't simply be added at the end and
    // has to be merged.
    manager->applyPage(callsAt({{"p2-late", 95}, {"p2-old", 10}}), 2);
    const std::vector<std::string> merged{"p0-a", "p2-late", "p0-b", "p1-tie", "p1-a", "p1-b", "p2-old", "memo-old"};
    EXPECT_EQ(idsOf(manager->calls()), merged);
    EXPECT_EQ(idsOf(second), (std::vector<std::string>{"p0-a", "p0-b", "p1-tie", "p1-a", "p1-b", "memo-old"}))
        << "a list read before the merge is unchanged";
    const sdk::CallList third = manager->calls();
    // 5 goes before the memo at 1. p3-tie has the memo's own date and goes after it, as the memo
    // was loaded earlier.
    manager->applyPage(callsAt({{"p3-a", 5}, {"p3-tie", 1}}), 3);
    EXPECT_EQ(idsOf(manager->calls()),
              (std::vector<std::string>{"p0-a", "p2-late", "p0-b", "p1-tie", "p1-a", "p1-b", "p2-old", "p3-a",
                                        "memo-old", "p3-tie"}));
    // merged has 8 entries; the 7 before the memo are shared with the list read before, and the
    // memo is the one left out.
    EXPECT_EQ(manager->calls().sharedPrefix(third), merged.size() - 1);
}

TEST_F(RecordingsPagingTest, APageOfMoreThanFortyNineCallsIsFull) {
    // The cursor next comes with each size, so only the count decides: 49 means no next page, 50
    // and 51 mean there is one.
    for (int size : {49, 50, 51}) {
        servePage(allPath, manyCalls(size), "next");
        if (!manager) makeManager();
        else manager->refresh(false);
        world.runUntilIdle();
        EXPECT_EQ(manager->hasNextPage, size > 49) << size;
    }
}

TEST_F(RecordingsPagingTest, VoiceMemoFilterReloadsTheDeviceAfterSixTenthsWithoutARequest) {
    servePage(allPath, manyCalls(50), "next");
    makeManager();
    world.runUntilIdle();
    ASSERT_TRUE(manager->hasNextPage);
    // Stored after the first load, so it can appear only if the reload reads the device again.
    storeMemo("memo", 10);
    PostLog posts;
    const int before = requestsTo(allPath);
    manager->recordingType = RecordingType::voiceRecording;
    manager->refresh(false);
    EXPECT_FALSE(manager->isRefreshing);
    // 0.599 s plus 0.001 s make the 0.6 s of the reload; while it waits, neither isRefreshing nor
    // a post gives it away.
    advanceSeconds(0.599);
    EXPECT_TRUE(posts.names.empty());
    advanceSeconds(0.001);
    EXPECT_EQ(posts.names, std::vector<std::string>{"DidRefresh"});
    EXPECT_EQ(requestsTo(allPath), before);
    EXPECT_FALSE(manager->hasNextPage);
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"memo"});
}

TEST_F(RecordingsPagingTest, ResetFilterSwitchesToAllAndCountsTheMergedList) {
    servePage(allPath, {callJSON("a", 10), callJSON("b", 5)});
    storeMemo("memo", 1);
    root->session.reset();
    makeManager();
    root->signIn("token-1");
    manager->recordingType = RecordingType::event;
    manager->refresh(true);
    // The filter has changed before any reply, so the request goes to the path of all recordings
    // and not to the one for meetings.
    EXPECT_EQ(manager->recordingType, RecordingType::all);
    world.runUntilIdle();
    EXPECT_EQ(lastQuery(allPath, "token"), "token-1");
    const auto events = platform::services::Leanplum::trackedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "recordings_absolute_count");
    EXPECT_EQ(events.back().parameters.at("count"), platform::PropertyList(std::int64_t{3}));

    manager->refresh(false);
    world.runUntilIdle();
    // Only the refresh that reset the filter was counted; this ordinary one tracks nothing.
    EXPECT_EQ(platform::services::Leanplum::trackedEvents().size(), events.size());
}

TEST_F(RecordingsPagingTest, NextPagesFollowTheCursorAndAnEmptyCursorEndsPaging) {
    servePage(allPath, manyCalls(50, "p0-"), "cursor-1");
    makeManager();
    world.runUntilIdle();
    EXPECT_EQ(manager->nextCursorID(), "cursor-1");

    // A failed next page keeps the page and the cursor: a retry asks again.
    serve("GET", allPath, StubResponse{0, {}, {}, {}, -1009});
    PostLog posts;
    manager->downloadNextPage();
    world.runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillDownloadNextPage", "NextPageFailed"}));
    EXPECT_EQ(manager->currentPage, 0);
    ASSERT_TRUE(manager->errorNextPage);
    EXPECT_EQ(lastQuery(allPath, "cursor"), "cursor-1");

    servePage(allPath, {callJSON("p1-last", 1)});
    // One failure means a wait of 1 s. This ask falls inside it, so it is put off and then sent by
    // the clock, with no further call to downloadNextPage.
    manager->downloadNextPage();
    world.runUntilIdle();
    EXPECT_EQ(manager->currentPage, 0) << "asked again only after the back-off";
    advanceSeconds(1);
    EXPECT_EQ(lastQuery(allPath, "cursor"), "cursor-1");
    EXPECT_EQ(manager->currentPage, 1);
    EXPECT_EQ(manager->loadedCalls().size(), 51u);
    EXPECT_EQ(manager->loadedCalls().back().id, "p1-last");
    EXPECT_EQ(manager->nextCursorID(), "");

    posts.clear();
    const int before = requestsTo(allPath);
    manager->downloadNextPage();
    manager->downloadNextPage();  // not blocked by the first
    // With no cursor the ask ends early: WillDownloadNextPage is posted, nothing is sent, and the
    // flag is not left set, so the second ask gets exactly as far as the first.
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillDownloadNextPage", "WillDownloadNextPage"}));
    EXPECT_FALSE(manager->isDownloadingNextPage);
    EXPECT_EQ(requestsTo(allPath), before);
}

// The wait after n failures is 2 to the power n-1 seconds with a ceiling of 60: the sixth failure
// gives 32, while the seventh would give 64 and is held at 60.
TEST_F(RecordingsPagingTest, AFailingNextPageIsAskedAgainAfterADoublingBackOffOrADrag) {
    servePage(allPath, manyCalls(50, "p0-"), "cursor-1");
    makeManager();
    world.runUntilIdle();
    serve("GET", allPath, StubResponse{0, {}, {}, {}, -1009});
    const int before = requestsTo(allPath);
    std::vector<bool> bannerShown;
    auto center = platform::NotificationCenter::defaultCenter();
    // Asks during the post itself, as a screen would when it decides on a banner; the streak has
    // to be counted before NextPageFailed goes out.
    const auto token = center->addObserver(std::string(notification::nextPageFailed), nullptr,
                                           [this, &bannerShown](const platform::Notification&) {
                                               bannerShown.push_back(manager->isFirstNextPageFailure());
                                           });
    // The sync row asks every 0.36 s while it shows, for ten seconds.
    for (int tick = 0; tick < 28; ++tick) {
        // 28 ticks of 0.36 s cover 10.08 s. Asks inside a wait send nothing more, and the fifth
        // request would be due only at 15 s.
        manager->downloadNextPage();
        advanceSeconds(0.36);
    }
    // Sent at 0, 1, 3 and 7 s: waits of 1, 2 and 4 s.
    EXPECT_EQ(requestsTo(allPath) - before, 4);
    EXPECT_EQ(bannerShown, (std::vector<bool>{true, false, false, false})) << "one banner per streak";
    EXPECT_EQ(manager->nextPageFailureStreak, 4);
    center->removeObserver(token);

    // A drag sends the deferred ask at once.
    manager->allowNextPageRetry();
    world.runUntilIdle();
    EXPECT_EQ(requestsTo(allPath) - before, 5);

    // The back-off stops doubling at a minute; a page that comes ends the streak.
    for (auto [failures, wait] : {std::pair{1, 1.0}, {2, 2.0}, {6, 32.0}, {7, 60.0}, {30, 60.0}})
        EXPECT_EQ(RecordingsManager::nextPageBackoff(failures), wait) << failures;
    servePage(allPath, {callJSON("p1-last", 1)});
    // The drag's request failed as well, the fifth in a row, which sets a wait of 16 s. A minute
    // is the ceiling, so it is long enough for any streak.
    advanceSeconds(60);
    manager->downloadNextPage();
    world.runUntilIdle();
    EXPECT_EQ(manager->currentPage, 1);
    EXPECT_EQ(manager->nextPageFailureStreak, 0);
}

TEST_F(RecordingsPagingTest, ARefreshKeepsThePagesLoadedAndMergesTheFreshFirstPage) {
    servePage(allPath, manyCalls(50, "a"), "cursor-1");
    makeManager();
    world.runUntilIdle();
    std::vector<Json> older;
    for (int i = 0; i < 50; ++i) older.push_back(callJSON("b" + std::to_string(i), 30000 - i));
    servePage(allPath, older, "cursor-2");
    manager->downloadNextPage();
    world.runUntilIdle();
    ASSERT_EQ(manager->loadedCalls().size(), 100u);

    // The fresh first page: one new call, "a0" deleted elsewhere, "a1" relabelled.
    auto fresh = manyCalls(50, "a");
    // a0 is cut out first, so fresh[0] below is a1; with the new call put in front the page is
    // back to 50 calls.
    fresh.erase(fresh.begin());
    fresh[0]["user_label"] = "Renamed";
    fresh.insert(fresh.begin(), callJSON("new", 45000));
    servePage(allPath, fresh, "cursor-1b");
    manager->refresh(false);
    world.runUntilIdle();
    const auto calls = manager->calls();
    // 50 fresh calls and the 50 of the second page. Had a0 been kept although the fresh page lacks
    // it, there would be 101.
    ASSERT_EQ(calls.size(), 100u);
    EXPECT_EQ(calls.front().id, "new");
    EXPECT_EQ(calls[1].label, "Renamed");
    EXPECT_EQ(calls.back().id, "b49");
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.id == "a0"; }), 0);
    // Page and cursor stay together at the deepest page. cursor-1b, the fresh first page's own
    // cursor, is passed over, since following it would fetch the b calls again.
    EXPECT_EQ(manager->currentPage, 1);
    EXPECT_TRUE(manager->hasNextPage);
    EXPECT_EQ(manager->nextCursorID(), "cursor-2") << "paging goes on from the deepest page";

    // Another filter replaces the pages.
    manager->recordingType = RecordingType::event;
    servePage("/v3/recording/meeting", {callJSON("meeting", 5)});
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"meeting"});
    EXPECT_EQ(manager->currentPage, 0);
}

TEST_F(RecordingsPagingTest, ListChangesReachTheHeldCallsAndOutliveTheNextPage) {
    servePage(allPath, manyCalls(50, "a"), "cursor-1");
    storeMemo("memo-1", 100);
    makeManager();
    world.runUntilIdle();
    // A copy, like the recording taken below: both are changed apart from the store, which learns
    // of the new lists only through the notifications.
    auto changed = manager->loadedCalls()[3];
    changed.categories = {sdk::CallCategory{"list-work"}};
    auto center = platform::NotificationCenter::defaultCenter();
    // A backend call travels whole under its key, a memo as its audio recording under another, so
    // the store can tell which kind of entry to change.
    center->post(std::string(callCategoriesChangedNotification), nullptr, {{std::string(updatedCallUserInfoKey), changed}});
    auto memo = std::find_if(manager->loadedCalls().begin(), manager->loadedCalls().end(),
                             [](const sdk::Call& c) { return c.id == "memo-1"; });
    ASSERT_NE(memo, manager->loadedCalls().end());
    auto recording = *memo->audioRecording();
    recording.memoCategories = std::vector<std::string>{"list-family"};
    center->post(std::string(callCategoriesChangedNotification), nullptr, {{std::string(memoCallUserInfoKey), recording}});
    // Values of other types change nothing.
    center->post(std::string(callCategoriesChangedNotification), nullptr, {{std::string(updatedCallUserInfoKey), 5}});

    servePage(allPath, {callJSON("last", 1)});
    manager->downloadNextPage();
    world.runUntilIdle();
    const auto calls = manager->calls();
    auto find = [&](const std::string& id) {
        return *std::find_if(calls.begin(), calls.end(), [&](const sdk::Call& c) { return c.id == id; });
    };
    EXPECT_EQ(find(changed.id).categories, changed.categories);
    EXPECT_EQ(find("memo-1").audioRecording()->memoCategories, std::vector<std::string>{"list-family"});
    EXPECT_TRUE(find("a4").categories.empty());
}

TEST_F(RecordingsPagingTest, ACancelledRefreshEndsInDidRefreshAndKeepsTheCalls) {
    servePage(allPath, {callJSON("kept", 10)});
    makeManager();
    world.runUntilIdle();
    // A 451 counts as cancelled, not failed: the refresh still gets its closing post, but no
    // RefreshFailed, and the flag goes down.
    serve("GET", allPath, StubResponse{451, {}, R"({"code":451})"});
    PostLog posts;
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillRefresh", "DidRefresh"}));
    EXPECT_FALSE(manager->isRefreshing);
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"kept"});
}

TEST_F(RecordingsPagingTest, APageWithOneUndecodableCallFailsAndKeepsTheList) {
    servePage(allPath, {callJSON("kept", 10)}, "cursor-1");
    makeManager();
    world.runUntilIdle();
    Json broken = callJSON("broken", 5);
    // One missing id is enough: the page is taken whole or not at all, so the complete call beside
    // it isn't listed either.
    broken.erase("id");
    servePage(allPath, {callJSON("fine", 20), broken}, "cursor-2");
    PostLog posts;
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillRefresh", "RefreshFailed"}));
    ASSERT_TRUE(manager->errorRefresh);
    EXPECT_EQ(manager->errorRefresh->localizedDescription(), "The response from the API could not be JSON decoded");
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"kept"});
    // Still the cursor that goes with the kept list; taking cursor-2 would have skipped the calls
    // of the page that was refused.
    EXPECT_EQ(manager->nextCursorID(), "cursor-1");
    EXPECT_FALSE(manager->isRefreshing);
}

// The backend lists voice recordings among the calls too: a refresh that
// fails (a connection lost mid-page) keeps them with the other calls, and
// the device's memo beside them once.
TEST_F(RecordingsPagingTest, AFailedRefreshKeepsTheBackendsVoiceRecordings) {
    storeMemo("memo-on-phone", 5);
    Json voice = callJSON("voice-from-backend", 20, "https://media.test/audio/v.mp3");
    // Gives a fetched call the type of a memo. The device's memos are listed again when a refresh
    // fails, so a store that sorted out the old ones by type alone would lose this call along with
    // them.
    voice["recordings"][0]["recordingType"] = "voiceRecording";
    servePage(allPath, {callJSON("call", 30, "https://media.test/audio/c.mp3"), voice});
    makeManager();
    world.runUntilIdle();
    const std::vector<std::string> held{"call", "voice-from-backend", "memo-on-phone"};
    ASSERT_EQ(idsOf(manager->calls()), held);
    serve("GET", allPath, StubResponse{0, {}, {}, {}, platform::net::URLErrorCode::networkConnectionLost});
    PostLog posts;
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillRefresh", "RefreshFailed"}));
    EXPECT_EQ(manager->errorRefresh->localizedDescription(), "The network connection was lost.");
    EXPECT_EQ(idsOf(manager->calls()), held);
}

TEST_F(RecordingsPagingTest, AFailedRefreshStillListsTheDevicesMemosBesideTheCallsKept) {
    // A launch offline: nothing comes from the backend, the memo on the phone is listed.
    storeMemo("memo-kept", 20);
    platform::net::setNetworkPath(platform::NetworkPathStatus::unsatisfied, {});
    PostLog posts;
    makeManager();
    world.runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillRefresh", "RefreshFailed"}));
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"memo-kept"});

    platform::net::setNetworkPath(platform::NetworkPathStatus::satisfied, {platform::NetworkInterface::wifi});
    servePage(allPath, {callJSON("call", 10)});
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), (std::vector<std::string>{"memo-kept", "call"}));

    // A memo recorded while the backend answers with garbage or a 500: listed, the call kept, once each.
    for (const char* body : {"{garbled", "Internal error"}) {
        // The body goes into the id, so each pass stores a memo of its own, dated 30 and then 40,
        // which puts the later one on top.
        storeMemo(std::string("memo-") + body, body[0] == '{' ? 30 : 40);
        serve("GET", allPath, StubResponse{body[0] == '{' ? 200 : 500, {}, body});
        manager->refresh(false);
        world.runUntilIdle();
        ASSERT_TRUE(manager->errorRefresh);
    }
    EXPECT_EQ(idsOf(manager->calls()),
              (std::vector<std::string>{"memo-Internal error", "memo-{garbled", "memo-kept", "call"}));

    // A failed refresh of the calls alone adds no memo to them.
    manager->recordingType = RecordingType::phoneRecording;
    // This type has its own path and memos don't belong to it, so what is listed after a failure
    // has to go by the filter too.
    servePage("/v3/recording/call", {callJSON("call", 10)});
    manager->refresh(false);
    world.runUntilIdle();
    serve("GET", "/v3/recording/call", StubResponse{500, {}, "Internal error"});
    manager->refresh(false);
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"call"});
}

TEST_F(RecordingsPagingTest, AListIsPagedByItsOwnCursorWithTheSharedPageCountAndItsMemos) {
    // The id holds a slash, a space and a question mark, which mean something in a URL, to show
    // that they are escaped and can neither split the path nor start the query.
    const std::string list = "a/b ?..";
    const std::string listPath = "/v3/recording/category/*";
    servePage(allPath, manyCalls(50), "main-cursor");
    makeManager();
    world.runUntilIdle();
    // Both memos are stored after the start. Membership looks at each of a memo's lists, so
    // memo-in counts though this list is its second.
    storeMemo("memo-in", 5, {"other", list});
    storeMemo("memo-out", 6, {"other"});

    serve("GET", listPath, StubResponse{200, {}, pageJSON(manyCalls(50, "l"), "list-cursor")});
    PostLog posts;
    manager->refreshByCategory(list);
    world.runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillRefreshByCategory", "DidRefreshByCategory"}));
    // The list id is one escaped segment of the path.
    EXPECT_EQ(transport->requests().back().url()->absoluteString(),
              "https://api.test/v3/recording/category/a%2Fb%20%3F..?token=token-1");
    ASSERT_EQ(manager->_categoryCalls.size(), 51u);
    EXPECT_EQ(manager->_categoryCalls.back().id, "memo-in");
    EXPECT_EQ(manager->nextCursorIDByCategory(), "list-cursor");
    EXPECT_EQ(manager->nextCursorID(), "main-cursor");

    // The overall next page and the list's share the flag and the page count.
    servePage(allPath, manyCalls(3, "main-p1-"));
    manager->downloadNextPage();
    manager->downloadNextPageByCategory(list);  // ignored: a next page is in flight
    world.runUntilIdle();
    EXPECT_EQ(manager->currentPage, 1);
    EXPECT_EQ(requestsTo(listPath), 1);

    serve("GET", listPath, StubResponse{200, {}, pageJSON({callJSON("l-p2", 1)})});
    posts.clear();
    manager->downloadNextPageByCategory(list);
    world.runUntilIdle();
    EXPECT_EQ(lastQuery(listPath, "cursor"), "list-cursor");
    // The main page made it 1 and the list's page makes it 2, though this is the list's first next
    // page; so the count can't be read as the depth of either.
    EXPECT_EQ(manager->currentPage, 2);
    EXPECT_EQ(manager->_categoryCalls.back().id, "l-p2");
    EXPECT_EQ(posts.names,
              (std::vector<std::string>{"WillDownloadNextPageByCategory", "DidDownloadNextPageByCategory"}));

    // Only 200 is a page of a list.
    serve("GET", listPath, StubResponse{201, {}, pageJSON({callJSON("x", 1)})});
    manager->refreshByCategory(list);
    world.runUntilIdle();
    ASSERT_TRUE(manager->errorRefresh);
    EXPECT_EQ(manager->errorRefresh->localizedDescription(), "Couldn't fetch recordings");
    EXPECT_EQ(manager->errorRefresh->code(), 201);
    EXPECT_EQ(manager->_categoryCalls.back().id, "l-p2");
}

TEST_F(RecordingsPagingTest, ACallFetchedAloneLeavesTheMainListCursor) {
    servePage(allPath, manyCalls(50), "main-cursor");
    makeManager();
    world.runUntilIdle();
    // The push tap and the statistics fetch one call through the same path.
    servePage(allPath, {callJSON("pushed", 1)}, "cursor-after-pushed");
    std::optional<std::string> fetched;
    service->fetchCall("pushed", [&](sdk::NetworkResult<sdk::Call> result) {
        if (result.value()) fetched = result.value()->id;
    });
    world.runUntilIdle();
    EXPECT_EQ(fetched, "pushed");
    EXPECT_EQ(manager->nextCursorID(), "main-cursor");

    servePage(allPath, {callJSON("page-1", 1)});
    manager->downloadNextPage();
    world.runUntilIdle();
    EXPECT_EQ(lastQuery(allPath, "cursor"), "main-cursor");
}

TEST_F(RecordingsPagingTest, SigningOutClearsEveryPerUserFieldAndKeepsTheFilter) {
    servePage(allPath, manyCalls(50), "main-cursor");
    serve("GET", "/v3/recording/category/list", StubResponse{200, {}, pageJSON({callJSON("l", 1)}, "list-cursor")});
    makeManager();
    world.runUntilIdle();
    manager->refreshByCategory("list");
    world.runUntilIdle();
    manager->errorRefresh = platform::Error("x", 1);
    manager->errorNextPage = platform::Error("x", 2);
    manager->errorAudioDownload = platform::Error("x", 3);
    // Set before the sign-out: of the fields checked below, the filter is the one that stays.
    manager->recordingType = RecordingType::phoneRecording;
    manager->categories = {Category{"list-work", "Work"}};
    manager->addCurrentlyTranscribingID("c1");
    storeMemo("memo", 1);

    signOut();
    // This one lives in the user defaults, not in the manager, so emptying the members would not
    // be enough.
    EXPECT_FALSE(platform::UserDefaults::standard()->object(RecordingsManager::currentlyTranscribingIDsKey));
    EXPECT_TRUE(manager->categories.empty());
    EXPECT_TRUE(manager->loadedCalls().empty());
    EXPECT_TRUE(manager->_categoryCalls.empty());
    EXPECT_EQ(manager->nextCursorID(), "");
    EXPECT_EQ(manager->nextCursorIDByCategory(), "");
    // Empty rather than 0, which would mean that a first page is loaded.
    EXPECT_EQ(manager->currentPage, std::nullopt);
    EXPECT_FALSE(manager->hasNextPage);
    EXPECT_FALSE(manager->errorRefresh || manager->errorNextPage || manager->errorAudioDownload);
    EXPECT_FALSE(manager->isRefreshing || manager->isRefreshingByCategories || manager->isDownloadingNextPage);
    EXPECT_EQ(manager->recordingType, RecordingType::phoneRecording);
    EXPECT_TRUE(manager->calls().empty());
    manager->recordingType = RecordingType::voiceRecording;
    EXPECT_TRUE(manager->calls().empty()) << "the memos stay on the device, seen by nobody";
}

// Two users on one device: each library holds only its user's memos, and the
// first user's come back with the first user. The account becomes known
// after the session: its memos join through a refresh of their own.
TEST_F(RecordingsPagingTest, EachUserOnTheDeviceSeesOnlyTheirOwnMemos) {
    // Answers by the token in the URL, so the calls listed show whose session sent the request.
    transport->route("GET", allPath, [](const platform::URLRequest& request) {
        const bool first = request.url()->absoluteString().find("token=token-1") != std::string::npos;
        return StubResponse{200, {}, pageJSON({callJSON(first ? "call-of-1" : "call-of-2", 1)})};
    });
    storeMemo("memo-of-1", 100);
    makeManager();
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), (std::vector<std::string>{"memo-of-1", "call-of-1"}));

    signOut();
    root->signIn("token-2");
    // signIn sets up the session without making the store load; this post is what starts the
    // refresh.
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionCreated));
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"call-of-2"}) << "nobody's memos before the account";
    // Setting the owner starts a refresh by itself. account-2 has no memos yet, so the list stays
    // the same, but the request counts in the total below.
    service->setLocalOwner("account-2");
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"call-of-2"});
    storeMemo("memo-of-2", 200);
    manager->recordingType = RecordingType::voiceRecording;
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"memo-of-2"});
    manager->recordingType = RecordingType::all;

    signOut();
    root->signIn("token-1");
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionCreated));
    world.runUntilIdle();
    service->setLocalOwner(std::string(memoOwner));
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), (std::vector<std::string>{"memo-of-1", "call-of-1"}));
    // One at the start, where the owner was already known, then two for each of the two later
    // sign-ins, one for the session and one for the account: 1 + 2 + 2.
    EXPECT_EQ(requestsTo(allPath), 5) << "each session, then its account, refreshes";
}

TEST_F(RecordingsPagingTest, AReplyForASignedOutUserIsNeverApplied) {
    // Each user's page answers after its own delay.
    transport->route("GET", allPath, [](const platform::URLRequest& request) {
        // token-1 answers after 5 s and any other token after 1 s, so the first user's reply
        // arrives last, when the second user's list is already in place.
        const bool first = request.url()->absoluteString().find("token=token-1") != std::string::npos;
        return StubResponse{200, {}, pageJSON({callJSON(first ? "first-user" : "second-user", 1)}, "cursor"),
                            first ? 5s : 1s};
    });
    makeManager();
    world.runUntilIdle();
    ASSERT_TRUE(manager->isRefreshing);

    signOut();
    root->signIn("token-2");
    PostLog posts;
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionCreated));
    // The first user's request is still open, and it must not keep the second user's refresh from
    // starting.
    EXPECT_TRUE(manager->isRefreshing);
    advanceSeconds(1);
    EXPECT_EQ(idsOf(manager->calls()), std::vector<std::string>{"second-user"});
    EXPECT_EQ(posts.names, (std::vector<std::string>{"WillRefresh", "DidRefresh"}));

    // The first user's refresh, and a list refresh begun before a sign-out,
    // end unseen.
    serve("GET", "/v3/recording/category/l", StubResponse{200, {}, pageJSON({callJSON("x", 1)}), 1s});
    // Three leftovers build up from here, with the clock at 1 s: this list refresh, due at 2 s;
    // the voice-memo reload below, due at 1.6 s; and the first user's page, due at 5 s. Advancing
    // by 5 s passes them all.
    manager->refreshByCategory("l");
    manager->recordingType = RecordingType::voiceRecording;
    storeMemo("memo", 1);
    signOut();
    root->signIn("token-3");
    manager->refresh(false);  // the voice-memo reload of the third user
    signOut();
    posts.clear();
    advanceSeconds(5);
    EXPECT_TRUE(posts.names.empty());
    EXPECT_TRUE(manager->_categoryCalls.empty());
    EXPECT_EQ(manager->nextCursorID(), "");
}

TEST_F(RecordingsPagingTest, TheRecordingsScreenIsShownOverTheRootOnlyWhenSignedInAndPastTheOnboarding) {
    makeManager();
    // Hides the fixture's root, which holds the session; that one is reached as this->root below.
    auto root = std::make_shared<platform::ui::ViewController>();
    auto window = show(root);
    auto screen = std::make_shared<platform::ui::ViewController>();
    platform::ui::Storyboard::registerStoryboard("Recordings", [screen] { return screen; });

    bool onboarding = true;
    manager->isOnboardingPresented = [&] { return onboarding; };
    EXPECT_FALSE(manager->presentRecordingsScreen(RecordingType::event));
    EXPECT_EQ(manager->recordingType, RecordingType::event);  // set all the same
    EXPECT_FALSE(root->presentedViewController());

    onboarding = false;
    // The refusals leave out one condition at a time: first the onboarding was up with a session
    // there, now it is past but nobody is signed in.
    this->root->session.reset();
    EXPECT_FALSE(manager->presentRecordingsScreen(RecordingType::phoneRecording));
    this->root->signIn("token-1");
    EXPECT_TRUE(manager->presentRecordingsScreen(RecordingType::all));
    ui.settle();
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_EQ(screen->modalPresentationStyle, platform::ui::ModalPresentationStyle::overFullScreen);
    // The storyboard was registered through a static call, beyond this fixture, so it is taken out
    // again for the tests that follow.
    platform::ui::Storyboard::unregister("Recordings");
}

}  // namespace
}  // namespace quorvo::recordings::test
