// Label changes and deletion routed by the recording's kind, the optimistic
// delete put back, the banner choice, the transcribing list, and sharing.
#include "QuorvoRecordings/ListNotifications.hpp"
#include "RecordingsTestSupport.hpp"

#include "QuorvoUI/AlertManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;
using platform::ui::ActivityViewController;
using platform::ui::AlertController;

/// The player with a call loaded.
class Player final : public LoadedCallHolder {
public:
    std::optional<sdk::Call> call;
    std::optional<sdk::Call> loadedCall() const override { return call; }
    void setLoadedCall(sdk::Call c) override { call = std::move(c); }
    void unloadCall() override { call.reset(); ++unloads; }
    int unloads = 0;
};

// Each test starts with three loaded entries, newest first: c1 (30, labelled Old, with audio), c2
// (20, no label) and the voice memo (10). Only c1 and c2 come from the backend, which is what
// splits the two ways an edit or a deletion goes.
class RecordingsEditsTest : public RecordingsTest {
protected:
    void SetUp() override {
        RecordingsTest::SetUp();
        // The page and the memo have to be in place before the manager is made, because its start
        // already refreshes; runUntilIdle then lets that reply arrive, so the tests see a filled
        // store.
        servePage("/v3/recording", {callJSON("c1", 30, "https://media.test/audio/c1.mp3", "Old"), callJSON("c2", 20)});
        storeMemo("memo", 10);
        makeManager();
        world.runUntilIdle();
    }
    // The reference points into the store's own list, so it lasts only until that list changes; a
    // test that needs the call past such a change copies it first. A missing id throws, which ends
    // the test there instead of handing back some other call.
    const sdk::Call& loaded(const std::string& id) {
        for (const auto& c : manager->loadedCalls())
            if (c.id == id) return c;
        throw std::runtime_error("not loaded: " + id);
    }
    std::string banner() const { return ui::AlertManager::shared().currentBannerText(); }
    // Reads the device's rows through the service, not the store's copies, so it shows what was
    // really written. An empty result means either a row without a label or no row.
    std::optional<std::string> rowLabel(const std::string& id) {
        for (const auto& c : service->localCalls())
            if (c.id == id) return c.label;
        return std::nullopt;
    }
};

TEST_F(RecordingsEditsTest, AVoiceMemoIsRelabelledOnTheDeviceAndAnnouncedAfterAFifthOfASecond) {
    PostLog posts;
    manager->updateRecording(loaded("memo"), "Groceries");
    EXPECT_EQ(rowLabel("memo"), "Groceries");
    // 0.199 s and then 0.001 s add up to the 0.2 s delay, so the pair catches an announcement that
    // comes early as well as one that comes late.
    advanceSeconds(0.199);
    EXPECT_TRUE(posts.names.empty());
    advanceSeconds(0.001);
    EXPECT_EQ(posts.names, std::vector<std::string>{"RecordingLabelChanged"});
    EXPECT_FALSE(posts.last->userInfo.contains("updatedCall"));
    EXPECT_TRUE(transport->requests().size() == 1u);  // only the first page

    // The database closed: logged, nothing announced.
    auto queue = db::DatabaseManager::shared().dbQueue();
    db::DatabaseManager::shared().setDbQueue(nullptr);
    posts.clear();
    // With no queue the write fails. The second that follows is well past the 0.2 s delay, so an
    // announcement merely running late would be caught too.
    manager->updateRecording(loaded("memo"), "x");
    advanceSeconds(1);
    db::DatabaseManager::shared().setDbQueue(queue);
    EXPECT_TRUE(posts.names.empty());
    EXPECT_TRUE(world.console().contains("Error updating voice recording: "));
    EXPECT_EQ(rowLabel("memo"), "Groceries");
}

TEST_F(RecordingsEditsTest, ABackendRelabelReplacesEveryLoadedCopyAndThePlayersCall) {
    auto player = std::make_shared<Player>();
    // The player gets a copy of its own, so changing the store's list does not change it; the
    // relabel has to reach it separately.
    player->call = loaded("c1");
    manager->setPlayer(player);
    manager->insertOrReplaceCall(loaded("c1"), false);  // already there: nothing
    // The reply is an empty object, so the new label seen afterwards can only come from the edit
    // that was asked for, not from the backend's answer.
    serve("PUT", "/v3/call/c1/label", StubResponse{200, {}, "{}"});
    PostLog posts;
    manager->updateRecording(loaded("c1"), "New");
    world.runUntilIdle();
    const auto body = transport->requests().back().httpBody();
    ASSERT_TRUE(body);
    EXPECT_EQ(Json::parse(body->view()), Json({{"label", "New"}}));
    EXPECT_EQ(loaded("c1").label, "New");
    EXPECT_EQ(player->call->label, "New");
    EXPECT_EQ(posts.names, std::vector<std::string>{"RecordingLabelChanged"});
    const auto* updated = posts.last->userInfoValue<sdk::Call>("updatedCall");
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->label, "New");

    // Another call in the player stays as it is.
    player->call = loaded("c2");
    manager->updateRecording(loaded("c1"), "Newer");
    world.runUntilIdle();
    // The player's call is matched by id: c2 came without a label and still has none, where an
    // unmatched update would have left Newer here.
    EXPECT_EQ(player->call->id, "c2");
    EXPECT_EQ(player->call->label, std::nullopt);
}

TEST_F(RecordingsEditsTest, AFailedBackendEditShowsTheTimeOutBannerOrTheErrorText) {
    struct Case {
        StubResponse reply;
        bool timeOut;
    };
    const Case cases[] = {
        {StubResponse{500, {}, "{}"}, false},
        {StubResponse{0, {}, {}, 40s}, true},  // the request's 30 s timer fires first
    };
    for (const auto& c : cases) {
        serve("PUT", "/v3/call/c1/label", c.reply);
        PostLog posts;
        manager->updateRecording(loaded("c1"), "New");
        // Zero seconds still runs the work that is ready, which is enough for the undelayed 500.
        // Thirty lands exactly on the request's timer, ten seconds before the stub's own reply.
        advanceSeconds(c.timeOut ? 30 : 0);
        // The lists are drawn again from the label kept.
        EXPECT_EQ(posts.names, std::vector<std::string>{"DidRefresh"});
        EXPECT_EQ(loaded("c1").label, "Old");
        if (c.timeOut) {
            EXPECT_NE(banner(), "Request timed out");
            EXPECT_FALSE(banner().empty());
        } else {
            EXPECT_EQ(banner(), "500 Error");
        }
        advanceSeconds(20);  // the banner goes
    }
}

TEST_F(RecordingsEditsTest, ABackendDeleteTakesTheRowAtOnceAndPutsItBackWhenRefused) {
    serve("DELETE", "/v3/call/c1", StubResponse{500, {}, "{}"});
    PostLog posts;
    // The next two checks run before the world does, so they see the store while the request is
    // still unanswered: c1 is gone from the list and the screens have been told once.
    manager->deleteRecording(loaded("c1"));
    EXPECT_EQ(posts.names, std::vector<std::string>{"DidRefresh"});
    EXPECT_EQ(idsOf(manager->calls()), (std::vector<std::string>{"c2", "memo"}));
    world.runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{"DidRefresh", "DidRefresh"}));
    // c1 returns to the place its date gives it (30, ahead of 20 and 10), not to the end of the
    // list.
    EXPECT_EQ(idsOf(manager->calls()), (std::vector<std::string>{"c1", "c2", "memo"}));
    EXPECT_EQ(banner(), "500 Error");

    // A cancelled delete (consent needed) puts it back too, without a banner.
    serve("DELETE", "/v3/call/c1", StubResponse{451, {}, "{}"});
    // The banner of the refusal above has to be gone first, or the empty banner checked below
    // would fail for the wrong reason.
    advanceSeconds(20);
    manager->deleteRecording(loaded("c1"));
    world.runUntilIdle();
    EXPECT_EQ(idsOf(manager->calls()), (std::vector<std::string>{"c1", "c2", "memo"}));
    EXPECT_EQ(banner(), "");

    serve("DELETE", "/v3/call/c1", StubResponse{200, {}, "{}"});
    posts.clear();
    manager->deleteRecording(loaded("c1"));
    world.runUntilIdle();
    // A deletion that stands posts DidRefresh once, for the row taken at the start; the second one
    // seen above belongs to putting the row back. RecordingDeleted is missing from the refused
    // case.
    EXPECT_EQ(posts.names, (std::vector<std::string>{"DidRefresh", "RecordingDeleted"}));
    EXPECT_EQ(*posts.last->userInfoValue<std::string>("id"), "c1");
    EXPECT_EQ(idsOf(manager->calls()), (std::vector<std::string>{"c2", "memo"}));
}

TEST_F(RecordingsEditsTest, TheCallThePlayerHoldsIsUnloadedWhenTheUserLeaves) {
    auto player = std::make_shared<Player>();
    player->call = loaded("c1");
    manager->setPlayer(player);
    signOut();
    EXPECT_EQ(player->unloads, 1);
    EXPECT_FALSE(player->call);
}

TEST_F(RecordingsEditsTest, ADeleteThatEndsAfterTheUserLeftPutsNothingBack) {
    // The refusal is due at 2 s. By then the first user has signed out and token-2 is in, so a
    // call put back now would land in the second user's list.
    serve("DELETE", "/v3/call/c1", StubResponse{500, {}, "{}", 2s});
    // A copy, as signing out empties the list that loaded refers into.
    const auto call = loaded("c1");
    manager->deleteRecording(call);
    signOut();
    root->signIn("token-2");
    servePage("/v3/recording", {callJSON("theirs", 5)});
    // Signing in here posts no session notification, so the second user's page has to be asked for
    // by hand.
    manager->refresh(false);
    advanceSeconds(3);
    EXPECT_EQ(idsOf(manager->loadedCalls()), (std::vector<std::string>{"theirs"})) << "the memo is the first user's";
    EXPECT_EQ(banner(), "");
}

TEST_F(RecordingsEditsTest, AVoiceMemoIsDeletedOnTheDeviceAndAnnouncedAfterAFifthOfASecond) {
    writeFile(documents() / "memo.m4a", "memo audio");
    PostLog posts;
    manager->deleteRecording(loaded("memo"));
    EXPECT_FALSE(fs::exists(documents() / "memo.m4a"));
    EXPECT_EQ(rowLabel("memo"), std::nullopt);
    EXPECT_EQ(posts.names, std::vector<std::string>{"DidRefresh"});
    advanceSeconds(0.2);
    EXPECT_EQ(posts.names, (std::vector<std::string>{"DidRefresh", "RecordingDeleted"}));
    EXPECT_EQ(*posts.last->userInfoValue<std::string>("id"), "memo");
}

TEST_F(RecordingsEditsTest, ADeletedCallThatThePlayerHoldsIsUnloadedOnceTheDeletionStands) {
    auto player = std::make_shared<Player>();
    // Handed over while still empty: the store asks the player what it holds when a deletion runs,
    // so the calls set on it later count.
    manager->setPlayer(player);
    // Refused: the call comes back and keeps playing.
    player->call = loaded("c1");
    serve("DELETE", "/v3/call/c1", StubResponse{500, {}, "{}"});
    manager->deleteRecording(loaded("c1"));
    world.runUntilIdle();
    EXPECT_EQ(player->unloads, 0);
    // Another call deleted: the player keeps its own.
    serve("DELETE", "/v3/call/c2", StubResponse{200, {}, "{}"});
    manager->deleteRecording(loaded("c2"));
    world.runUntilIdle();
    EXPECT_EQ(player->unloads, 0);
    serve("DELETE", "/v3/call/c1", StubResponse{200, {}, "{}"});
    advanceSeconds(20);
    manager->deleteRecording(loaded("c1"));
    world.runUntilIdle();
    EXPECT_EQ(player->unloads, 1);
    EXPECT_FALSE(player->call);
    // A voice memo's file goes at once, and so does its playback.
    player->call = loaded("memo");
    manager->deleteRecording(loaded("memo"));
    // The unload is counted with no time run after deleteRecording, so it does not wait for
    // RecordingDeleted, which comes 0.2 s later.
    EXPECT_EQ(player->unloads, 2);
}

// A deleted call's downloaded audio leaves the cache with it: at once, so a
// deletion cut off takes it too; while the player holds the call, once the
// backend has said yes (a refused deletion keeps it playing).
TEST_F(RecordingsEditsTest, ADeletedCallsDownloadedAudioLeavesTheCache) {
    const auto cached = [](const std::string& id) { return fs::path(*sdk::RecordingsService::audioCacheFile(id)); };
    fs::create_directories(cached("c1").parent_path());
    writeFile(cached("c1"), "c1 audio");
    writeFile(cached("c2"), "c2 audio");
    const fs::path bars = sdk::RecordingsService::keptWaveformFile(cached("c2").string());
    writeFile(bars, "c2 bars");
    // The 2 s delay keeps the request open while the files are checked, and the 3 s wait further
    // down lets the refusal arrive before the next part. No player is set yet, so nothing holds c2
    // back.
    serve("DELETE", "/v3/call/c2", StubResponse{500, {}, "{}", 2s});
    manager->deleteRecording(loaded("c2"));
    EXPECT_FALSE(fs::exists(cached("c2"))) << "before the backend answers";
    EXPECT_FALSE(fs::exists(bars)) << "its kept waveform bars go with it";
    EXPECT_TRUE(fs::exists(cached("c1")));
    advanceSeconds(3);

    auto player = std::make_shared<Player>();
    manager->setPlayer(player);
    player->call = loaded("c1");
    serve("DELETE", "/v3/call/c1", StubResponse{500, {}, "{}"});
    manager->deleteRecording(loaded("c1"));
    world.runUntilIdle();
    EXPECT_TRUE(fs::exists(cached("c1"))) << "refused while playing";
    serve("DELETE", "/v3/call/c1", StubResponse{200, {}, "{}"});
    advanceSeconds(20);
    manager->deleteRecording(loaded("c1"));
    EXPECT_TRUE(fs::exists(cached("c1")));
    world.runUntilIdle();
    EXPECT_FALSE(fs::exists(cached("c1")));
}

// A list deleted on the backend leaves the memos on the device that held it
// (their rows and the store's copies), and the screens are told once; memos
// of another account and memos without the list are left as they are.
TEST_F(RecordingsEditsTest, ADeletedListLeavesEveryMemoOnTheDeviceThatHeldIt) {
    // L1 is there twice on purpose: each copy has to go, leaving L2 alone.
    storeMemo("both", 11, {"L1", "L2", "L1"});
    storeMemo("only", 12, {"L1"});
    storeMemo("other", 13, {"L2"});
    // The memo is stored while account-2 is the owner, then the owner is switched back, so
    // removeListFromMemos runs with a matching L1 on the device that belongs to somebody else.
    service->setLocalOwner(std::string("account-2"));
    storeMemo("theirs", 14, {"L1"});
    service->setLocalOwner(std::string(memoOwner));
    // The rows above were written after the set-up's refresh, so the store has to read them before
    // it can hold copies to change.
    manager->refresh(false);
    world.runUntilIdle();
    int changes = 0;
    const auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(callCategoriesChangedNotification), nullptr, [&](const platform::Notification& n) {
            ++changes;
            EXPECT_FALSE(memoCall(n)) << "no one memo: the screens read their rows again";
        });

    manager->removeListFromMemos("L1");
    // An empty optional is a memo with no lists stored, which differs from an empty vector. A
    // missing memo gives one too, but only with a recorded failure, so the two can't be confused.
    const auto listsOf = [&](const std::string& id) -> std::optional<std::vector<std::string>> {
        for (const auto& call : service->localCalls())
            if (call.id == id) return call.audioRecording()->memoCategories;
        ADD_FAILURE() << "no memo " << id;
        return std::nullopt;
    };
    EXPECT_EQ(listsOf("both"), (std::vector<std::string>{"L2"}));
    EXPECT_EQ(listsOf("only"), std::vector<std::string>{}) << "stored as an empty list: no heart";
    EXPECT_EQ(listsOf("other"), (std::vector<std::string>{"L2"}));
    EXPECT_EQ(listsOf("memo"), std::nullopt);
    EXPECT_EQ(loaded("only").audioRecording()->memoCategories, std::vector<std::string>{}) << "the held copy too";
    EXPECT_EQ(changes, 1);

    manager->removeListFromMemos("L1");
    EXPECT_EQ(changes, 1) << "nothing left to change, nothing said";
    service->setLocalOwner(std::string("account-2"));
    EXPECT_EQ(listsOf("theirs"), std::vector<std::string>{"L1"});

    // Without the database nothing changes and the failure is written.
    service->setLocalOwner(std::string(memoOwner));
    const auto queue = db::DatabaseManager::shared().dbQueue();
    db::DatabaseManager::shared().setDbQueue(nullptr);
    manager->removeListFromMemos("L2");
    db::DatabaseManager::shared().setDbQueue(queue);
    EXPECT_EQ(listsOf("other"), (std::vector<std::string>{"L2"}));
    EXPECT_TRUE(world.console().contains("Error updating voice recording: "));
    EXPECT_EQ(changes, 1);

    // A read of the lists that lacks a memo's list (deleted elsewhere, or
    // while a sheet that showed it was open) takes it from the memo.
    storeMemo("stale", 15, {"L3", "L2", "L4"});
    // Works as a comparison: a memo's list missing from the read is dropped. Of L3, L2, L4 only L3
    // is unknown, so L2 and L4 stay in their order; the memo named other holds just L2 and is
    // left.
    manager->listsRead({Category{"L2", "Work"}, Category{"L4", "Home"}});
    EXPECT_EQ(listsOf("stale"), (std::vector<std::string>{"L2", "L4"}));
    EXPECT_EQ(listsOf("other"), (std::vector<std::string>{"L2"}));
    ASSERT_EQ(manager->categories.size(), 2u);
    EXPECT_EQ(changes, 2);
    // The observer writes to changes, a local, so it has to go before the test returns.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(RecordingsEditsTest, TheTranscribingListAppendsEveryIdAndStartsOverFromAnythingElse) {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(platform::PropertyList("not a list"), RecordingsManager::currentlyTranscribingIDsKey);
    // Duplicates are kept, so three adds of c1 and one of c2 give four entries, not two.
    for (int i = 0; i < 3; ++i) manager->addCurrentlyTranscribingID("c1");
    manager->addCurrentlyTranscribingID("c2");
    EXPECT_EQ(defaults->stringArray(RecordingsManager::currentlyTranscribingIDsKey),
              (std::vector<std::string>{"c1", "c1", "c1", "c2"}));
}

// Adds a shown presenter to the loaded store, so a share has something to present over. What is
// presented is either the menu or the sheet, and the tests tell them apart by the type each helper
// casts to.
class RecordingsShareTest : public RecordingsEditsTest {
protected:
    void SetUp() override {
        RecordingsEditsTest::SetUp();
        presenter = std::make_shared<platform::ui::ViewController>();
        window = show(presenter);
        serve("GET", "/v3/call/c1/share", StubResponse{200, {}, R"({"url":"https://share.test/c1"})", 1s});
    }
    std::shared_ptr<AlertController> menu() const {
        return std::dynamic_pointer_cast<AlertController>(presenter->presentedViewController());
    }
    std::shared_ptr<ActivityViewController> sheet() const {
        return std::dynamic_pointer_cast<ActivityViewController>(presenter->presentedViewController());
    }
    // The menu's order is link, file, cancel, so the index is 0, 1 or 2. ASSERT_TRUE leaves only
    // this helper when there is no menu; the failure is recorded, but the calling test goes on.
    void choose(std::size_t action) {
        auto alert = menu();
        ASSERT_TRUE(alert);
        alert->performAction(*alert->actions().at(action));
        ui.settle();
    }
    std::vector<std::string> shareEvents() const {
        std::vector<std::string> types;
        for (const auto& e : platform::services::Leanplum::trackedEvents()) {
            if (e.name != "share_audio_file_CTA") continue;
            auto it = e.parameters.find("type");
            types.push_back(it == e.parameters.end() ? "-" : *it->second.stringValue());
        }
        return types;
    }

    std::shared_ptr<platform::ui::ViewController> presenter;
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(RecordingsShareTest, AMemoOnTheDeviceOpensTheSheetAtOnce) {
    writeFile(documents() / "memo.m4a", "memo audio");
    manager->shareRecording(loaded("memo"), presenter);
    ui.settle();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->activityItems(),
              std::vector<std::string>{platform::URL::fileURL((documents() / "memo.m4a").string()).absoluteString()});
    EXPECT_EQ(shareEvents(), std::vector<std::string>{"voice_recording"});

    // Without its file a memo gets the menu.
    sheet()->finish(std::nullopt);
    ui.settle();
    fs::remove(documents() / "memo.m4a");
    manager->shareRecording(loaded("memo"), presenter);
    ui.settle();
    ASSERT_TRUE(menu());
    EXPECT_EQ(menu()->view()->accessibilityIdentifier(), "shareRecordingAlert");
    ASSERT_EQ(menu()->actions().size(), 3u);
    EXPECT_EQ(menu()->actions()[2]->style(), platform::ui::AlertActionStyle::cancel);
}

TEST_F(RecordingsShareTest, TheLinkFetchedAheadIsReusedAndALateOneIsAskedForAgain) {
    manager->shareRecording(loaded("c1"), presenter);
    ui.settle();
    choose(0);  // before the link arrived: a second request
    // Opening the menu asked for the link ahead, and choosing it before that reply asks again: two
    // requests for one share.
    EXPECT_EQ(requestsTo("/v3/call/c1/share"), 2);
    EXPECT_FALSE(sheet());
    advanceSeconds(1);
    ui.settle();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->activityItems(), std::vector<std::string>{"https://share.test/c1"});
    sheet()->finish(std::nullopt);
    ui.settle();

    manager->shareRecording(loaded("c1"), presenter);
    advanceSeconds(1);
    ui.settle();
    choose(0);
    EXPECT_EQ(requestsTo("/v3/call/c1/share"), 3);  // only the one asked ahead
    ASSERT_TRUE(sheet());
    EXPECT_EQ(shareEvents(), (std::vector<std::string>{"phone_recording", "phone_recording"}));

    // A refused link shows nothing; cancel asks for nothing more.
    sheet()->finish(std::nullopt);
    ui.settle();
    serve("GET", "/v3/call/c1/share", StubResponse{500, {}, "oops"});
    manager->shareRecording(loaded("c1"), presenter);
    ui.settle();
    choose(0);
    world.runUntilIdle();
    ui.settle();
    EXPECT_FALSE(sheet());
    EXPECT_FALSE(menu());
    manager->shareRecording(loaded("c1"), presenter);
    ui.settle();
    choose(2);
    // Three so far, then two for the refused share (one ahead, one on choosing, as no link was at
    // hand) and one ahead for the cancelled share: 6.
    EXPECT_EQ(requestsTo("/v3/call/c1/share"), 6);
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(RecordingsShareTest, AFileIsSharedAfterItsDownloadBetweenTheTwoClosures) {
    serve("GET", "/audio/c1.mp3", StubResponse{200, {}, "mp3 bytes", 1s});
    std::vector<std::string> steps;
    manager->shareRecording(loaded("c1"), presenter, [&] { steps.push_back("start"); },
                            [&] { steps.push_back("end"); });
    ui.settle();
    choose(1);
    EXPECT_EQ(steps, std::vector<std::string>{"start"});
    // The download takes 1 s, so 1.25 s carries the clock past its end; until then only the start
    // closure has run.
    advanceSeconds(1.25);
    ui.settle();
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "end"}));
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->activityItems(),
              std::vector<std::string>{platform::URL::fileURL((audioCache() / "c1.mp3").string()).absoluteString()});
    EXPECT_EQ(shareEvents(), std::vector<std::string>{"-"});
}

}  // namespace
}  // namespace quorvo::recordings::test
