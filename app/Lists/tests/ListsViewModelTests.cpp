// The lists view models over a list service the test answers: reading with
// the one "Favorites" creation, renaming, creating, one recording's lists
// and adding recordings to one list (calls and voice memos).
#include <gtest/gtest.h>

#include "ListsTestSupport.hpp"
#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoLists/ListsViewModels.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace {

using namespace quorvo;
using namespace quorvo::lists;
using namespace quorvo::lists::test;
using platform::rx::Unit;

// Each test starts with an empty shared store. Those that need memos or calls prepare them first
// and call makeStore again, which builds a new manager over them.
class ListsModelTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        makeStore({});
    }
    /// The memo's stored lists.
    std::optional<std::vector<std::string>> memoLists(const std::string& id) {
        // Nothing is returned both for an unknown id and for a memo with no stored lists; an empty
        // vector means that a set was stored and holds no list.
        std::optional<std::vector<std::string>> lists;
        db::DatabaseManager::shared().dbQueue()->read([&](platform::db::Database& db) {
            for (const auto& r : sdk::Recording::fetchByType(db, sdk::RecordingType::voiceRecording, std::string(memoOwner))) {
                if (r.id == id) lists = r.memoCategories;
            }
        });
        return lists;
    }
    /// The store's call for the memo `id`.
    sdk::Call memoCall(const std::string& id) {
        // The type stays switched to voice recordings after the return, so a test that needs the
        // other calls must set it back.
        manager->recordingType = sdk::RecordingType::voiceRecording;
        for (const auto& call : manager->calls()) {
            if (call.id == id) return call;
        }
        ADD_FAILURE() << "no memo " << id;
        return {};
    }
};

// Follows three reads through one model. The first comes back empty and causes the creation, the
// second follows from the create reply, and the third is asked for by hand. As `onGotCategories`
// fires for each empty answer, three reads give three values.
TEST_F(ListsModelTest, AnEmptyReadCreatesFavoritesOnceAndReadsAgain) {
    auto model = std::make_shared<FavoritesListsViewModel>(folders);
    StreamLog<Unit> got(model->onGotCategories);
    model->fetchCategories();
    folders->answerLists("fetch", {});
    ASSERT_EQ(folders->count("create"), 1u);
    EXPECT_EQ(folders->last("create").name, "Favorites");
    EXPECT_EQ(got.values.size(), 1u) << "the empty read redraws the screen";
    folders->answerLists("create", {list("l1", "Favorites")});
    EXPECT_EQ(folders->count("fetch"), 2u) << "one re-read; the create reply is not used";
    EXPECT_TRUE(model->categories.empty());

    // A backend that keeps answering with no list gets no second list.
    folders->answerLists("fetch", {});
    model->fetchCategories();
    folders->answerLists("fetch", {});
    EXPECT_EQ(folders->count("create"), 1u);
    EXPECT_EQ(folders->count("fetch"), 3u);
    EXPECT_EQ(got.values.size(), 3u);

    // This answers the third fetch a second time, which works because the service keeps answered
    // requests; no fourth read is needed.
    folders->answerLists("fetch", {list("l1", "Favorites"), list("l2", "Work")});
    ASSERT_EQ(model->categories.size(), 2u);
    EXPECT_EQ(manager->categories.size(), 2u) << "every read is copied into the store";
}

TEST_F(ListsModelTest, ReadAndCreationFailuresAreReportedAndKeepTheLists) {
    auto model = std::make_shared<FavoritesListsViewModel>(folders);
    StreamLog<std::string> errors(model->onError);
    model->fetchCategories();
    folders->answerLists("fetch", {list("a", "A")});
    model->fetchCategories();
    folders->cancel("fetch");
    model->fetchCategories();
    folders->fail("fetch", "Couldn't fetch the lists");
    EXPECT_EQ(errors.values, (std::vector<std::string>{"The request was cancelled.", "Couldn't fetch the lists"}));
    EXPECT_EQ(model->categories.size(), 1u);

    // A new model gets an empty read so that a creation is sent; its failure has to arrive on the
    // same error stream as a read's.
    auto fresh = std::make_shared<FavoritesListsViewModel>(folders);
    StreamLog<std::string> freshErrors(fresh->onError);
    fresh->fetchCategories();
    folders->answerLists("fetch", {});
    folders->fail("create", "Couldn't save the list");
    EXPECT_EQ(freshErrors.values, std::vector<std::string>{"Couldn't save the list"});
    EXPECT_TRUE(fresh->categories.empty());
}

// The backend keeps names of up to 100 characters (not bytes): a longer one,
// new or renamed, is refused with the limit and never sent.
TEST_F(ListsModelTest, ANameLongerThanTheBackendKeepsIsRefusedWithTheLimit) {
    const auto repeat = [](std::string_view piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string refusal = "A list name can have at most 100 characters.";
    // The cases pull characters and bytes apart, taking the text as UTF-8: 100 times é is 200
    // bytes and is sent, while 101 telephone emoji are one character too many and are refused. The
    // last name, 99 spaces and one é, is exactly 100 characters in 101 bytes and is sent.
    struct Case {
        std::string name;
        bool sent;
    } cases[] = {{repeat("a", 100), true},        {repeat("a", 101), false},
                 {repeat("a", 200), false},       {repeat("\u00e9", 100), true},
                 {repeat("\U0001F4DE", 101), false}, {repeat(" ", 99) + "\u00e9", true}};
    for (const auto& [name, sent] : cases) {
        auto create = std::make_shared<CreateNewListViewModel>(folders);
        auto rename = std::make_shared<EditListViewModel>(list("l1", "Old"), folders);
        StreamLog<std::string> createErrors(create->onError);
        StreamLog<std::string> renameErrors(rename->onError);
        StreamLog<Unit> started(create->onStartedActivity);
        // The service is shared by the cases and its requests pile up, so each case compares
        // against the counts taken just before it.
        const auto creates = folders->count("create");
        const auto edits = folders->count("edit");
        create->createCategory(name);
        rename->save(name);
        EXPECT_EQ(folders->count("create"), creates + (sent ? 1 : 0)) << name.size();
        EXPECT_EQ(folders->count("edit"), edits + (sent ? 1 : 0)) << name.size();
        EXPECT_EQ(createErrors.values, sent ? std::vector<std::string>{} : std::vector<std::string>{refusal});
        EXPECT_EQ(renameErrors.values, sent ? std::vector<std::string>{} : std::vector<std::string>{refusal});
        EXPECT_EQ(started.values.size(), sent ? 1u : 0u) << "no activity for a name that is not sent";
    }
}

// Takes a rename through success, through success after the test has let go of its model, and
// through failure. The first two post `categoryEdited` with the name exactly as typed; the failure
// posts nothing.
TEST_F(ListsModelTest, ARenamePostsTheUntrimmedNameEvenAfterItsScreenHasGone) {
    NotificationLog edited({"categoryEdited"});
    auto model = std::make_shared<EditListViewModel>(list("l1", "Old"), folders);
    StreamLog<Unit> done(model->onEditedCategory);
    model->save("  New name ");
    EXPECT_EQ(folders->last("edit").listID, "l1");
    EXPECT_EQ(folders->last("edit").name, "  New name ");
    folders->succeed("edit");
    EXPECT_EQ(done.values.size(), 1u);
    ASSERT_EQ(edited.posts.size(), 1u);
    EXPECT_EQ(recordings::listName(edited.posts[0]), "  New name ");
    EXPECT_EQ(model->category.name, "Old");

    model->save("Later");
    // The test gives up its reference before the reply arrives. The post must still come, so a
    // success callback that does nothing once the model is gone would break this.
    model.reset();
    folders->succeed("edit");
    ASSERT_EQ(edited.posts.size(), 2u);
    EXPECT_EQ(recordings::listName(edited.posts[1]), "Later");

    auto refused = std::make_shared<EditListViewModel>(list("l1", "Old"), folders);
    StreamLog<std::string> errors(refused->onError);
    refused->save("X");
    folders->fail("edit", "Couldn't edit the list");
    EXPECT_EQ(errors.values, std::vector<std::string>{"Couldn't edit the list"});
    EXPECT_EQ(edited.posts.size(), 2u);
}

TEST_F(ListsModelTest, ACreationAnnouncesTheNameAsSentThenFinishes) {
    NotificationLog created({"categoryCreated"});
    auto model = std::make_shared<CreateNewListViewModel>(folders);
    std::vector<std::size_t> postsWhenFinished;
    // Recording the number of posts at the moment of finishing checks the order: a single 1 means
    // the notification went out first and the stream fired once.
    auto subscription = model->onCreatedCategory.subscribe([&](const Unit&) { postsWhenFinished.push_back(created.posts.size()); });
    model->createCategory(" Trip / 🚗 ");
    EXPECT_EQ(folders->last("create").name, " Trip / 🚗 ");
    // The reply's name differs from the one sent, which shows that the announcement does not take
    // its name from the reply.
    folders->answerLists("create", {list("x", "something else")});
    ASSERT_EQ(created.posts.size(), 1u);
    EXPECT_EQ(recordings::listName(created.posts[0]), " Trip / 🚗 ");
    EXPECT_EQ(postsWhenFinished, std::vector<std::size_t>{1});
    subscription.dispose();
}

TEST_F(ListsModelTest, TicksComeFromTheMemosOwnListsOrElseTheCallsLists) {
    struct Case {
        const char* name;
        std::optional<sdk::RecordingType> type;
        std::optional<std::vector<std::string>> memoLists;
        std::vector<std::string> callLists;
        std::vector<int> expected;
    };
    // Expected values are positions in A, B, C, that is 0, 1, 2. The phone call ignores its
    // recording's `c`, drops the unknown `zz` and gives 0, 1 in list order although `b` was held
    // first. The memo's own `c` gives 2 and hides the call's `a`; with no stored lists it falls
    // back to `a`, which is 0. A doubled `b` gives 1 twice, as duplicates are kept.
    const std::vector<Case> cases = {
        {"call", sdk::RecordingType::phoneRecording, std::vector<std::string>{"c"}, {"b", "a", "zz"}, {0, 1}},
        {"memo with its own lists", sdk::RecordingType::voiceRecording, std::vector<std::string>{"c"}, {"a"}, {2}},
        {"memo without stored lists", sdk::RecordingType::voiceRecording, std::nullopt, {"a"}, {0}},
        {"a list held twice", std::nullopt, std::nullopt, {"b", "b"}, {1, 1}},
    };
    for (const auto& c : cases) {
        sdk::Call call;
        call.id = "x";
        sdk::Recording recording;
        recording.id = "r";
        recording.recordingType = c.type;
        recording.filetype = sdk::FileType::m4a;
        recording.memoCategories = c.memoLists;
        call.recordings = std::vector<sdk::Recording>{recording};
        for (const auto& id : c.callLists) call.categories.push_back({id});
        auto model = std::make_shared<AddToFavoritesViewModel>(folders, call);
        model->categories = {list("a", "A"), list("b", "B"), list("c", "C")};
        EXPECT_EQ(model->selectedIndexes(), c.expected) << c.name;
    }
}

TEST_F(ListsModelTest, AddedRecordingsStayInTheirListAcrossTheNextPageAndTheSheetTicksFollow) {
    storeMemo("m1", 100);
    // The memo is stored before the store is built anew, and the `next` cursor gives
    // downloadNextPage something to ask for.
    makeStore(recordings::test::manyCalls(50, "c"), "next");
    world.runUntilIdle();
    auto model = std::make_shared<AddRecordingsToListViewModel>(list("l9", "Trip"), folders);
    // The memo through the device, the call as the list service announces it.
    model->addRecording(memoCall("m1"));
    // memoCall left the type at voice recordings, so it is set back before a call is picked from
    // the loaded ones.
    manager->recordingType = sdk::RecordingType::all;
    // `added` is a copy, so changing its lists leaves the store as it was; the notification below
    // is what carries the change in.
    auto added = manager->loadedCalls()[4];
    added.categories = {sdk::CallCategory{"l9"}};
    platform::NotificationCenter::defaultCenter()->post(
        std::string(recordings::callCategoriesChangedNotification), nullptr,
        {{std::string(recordings::updatedCallUserInfoKey), added}});

    // The next page has to be served before it is requested. It contains neither of the two added
    // recordings, so their membership must survive the merge with what was loaded earlier.
    servePage("/v3/recording", {callJSON("older", 1)});
    manager->downloadNextPage();
    world.runUntilIdle();
    for (const auto& call : manager->calls()) {
        const bool inList = call.id == "m1" || call.id == added.id;
        EXPECT_EQ(model->holds(call), inList) << call.id << ": offered again after the next page";
        if (!inList) continue;
        auto sheet = std::make_shared<AddToFavoritesViewModel>(folders, call);
        sheet->categories = {list("a", "A"), list("l9", "Trip")};
        EXPECT_EQ(sheet->selectedIndexes(), std::vector<int>{1}) << call.id;
    }
}

TEST_F(ListsModelTest, SavingACallSendsTheWholeSetInListOrder) {
    sdk::Call call;
    call.id = "call-1";
    auto model = std::make_shared<AddToFavoritesViewModel>(folders, call);
    model->categories = {list("a", "A"), list("b", "B"), list("c", "C")};
    StreamLog<Unit> finished(model->onFinished);
    StreamLog<std::string> errors(model->onError);
    // The ticks are indexes into three lists: 2 and 0 become `a`, `c` in list order, whatever
    // order they are passed in, and 7 is dropped as out of range.
    model->save({2, 0, 7});
    EXPECT_EQ(folders->last("set").callID, "call-1");
    EXPECT_EQ(folders->last("set").listIDs, (std::vector<std::string>{"a", "c"}));
    folders->fail("set", "Couldn't save to list");
    EXPECT_TRUE(finished.values.empty()) << "the sheet stays open";
    // No ticks is a valid save: the request goes out with an empty set instead of being skipped.
    model->save({});
    EXPECT_TRUE(folders->last("set").listIDs.empty());
    folders->succeed("set");
    EXPECT_EQ(finished.values.size(), 1u);
    EXPECT_EQ(errors.values, std::vector<std::string>{"Couldn't save to list"});
}

TEST_F(ListsModelTest, SavingAMemoWritesItsRowAndAnnouncesItWithoutTheBackend) {
    storeMemo("m1", 100, {"old"});
    makeStore({});
    NotificationLog changed({"callCategoriesChanged"});
    auto model = std::make_shared<AddToFavoritesViewModel>(folders, memoCall("m1"));
    model->categories = {list("a", "A"), list("b", "B")};
    StreamLog<Unit> finished(model->onFinished);
    // Index 1 is `b`, and it replaces the stored `old` instead of joining it.
    model->save({1});
    EXPECT_EQ(memoLists("m1"), (std::vector<std::string>{"b"}));
    ASSERT_EQ(changed.posts.size(), 1u);
    ASSERT_TRUE(recordings::memoCall(changed.posts[0]));
    EXPECT_EQ(recordings::memoCall(changed.posts[0])->memoCategories, (std::vector<std::string>{"b"}));
    EXPECT_EQ(finished.values.size(), 1u);
    EXPECT_TRUE(folders->requests.empty());

    // Without the database the sheet still closes, after the error.
    model->save({});
    EXPECT_EQ(memoLists("m1"), std::vector<std::string>{});
    // The queue is kept aside and put back before the checks, because memoLists reads through the
    // same shared manager.
    auto queue = db::DatabaseManager::shared().dbQueue();
    db::DatabaseManager::shared().setDbQueue(nullptr);
    StreamLog<std::string> errors(model->onError);
    model->save({0});
    db::DatabaseManager::shared().setDbQueue(queue);
    EXPECT_EQ(errors.values, std::vector<std::string>{"The change could not be saved on this phone."});
    // Three saves give three finishes, the failed one included. The row still holds the empty set
    // written by the second.
    EXPECT_EQ(finished.values.size(), 3u);
    EXPECT_EQ(memoLists("m1"), std::vector<std::string>{});
}

TEST_F(ListsModelTest, AddingAMemoWritesTheListThenAnnouncesAddedAndChanged) {
    storeMemo("m1", 100);
    makeStore({});
    NotificationLog posts({"singleCategoryAdded", "callCategoriesChanged"});
    auto model = std::make_shared<AddRecordingsToListViewModel>(list("l9", "Trip"), folders);
    const auto memo = memoCall("m1");
    EXPECT_FALSE(model->holds(memo));
    model->addRecording(memo);
    EXPECT_EQ(memoLists("m1"), std::vector<std::string>{"l9"});
    EXPECT_EQ(posts.names(), (std::vector<std::string>{"singleCategoryAdded", "callCategoriesChanged"}));
    EXPECT_TRUE(model->holds(memoCall("m1")));
    EXPECT_TRUE(folders->requests.empty());

    // A call without a voice recording takes the other path: it is sent to the list service, and a
    // cancelled request is reported as an error.
    sdk::Call call;
    call.id = "c1";
    StreamLog<std::string> errors(model->onError);
    model->addRecording(call);
    EXPECT_EQ(folders->last("add").callID, "c1");
    EXPECT_EQ(folders->last("add").listID, "l9");
    folders->cancel("add");
    EXPECT_EQ(errors.values, std::vector<std::string>{"The request was cancelled."});
    // `holds` goes by the lists in the call it is given, so adding the id here by hand is enough.
    call.categories.push_back({"l9"});
    EXPECT_TRUE(model->holds(call));
}

}  // namespace
