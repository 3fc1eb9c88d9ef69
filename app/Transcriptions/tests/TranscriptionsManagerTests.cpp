// The transcriptions manager and its server poll on virtual time, with a
// scripted transcript endpoint: the poll cadence and its end, one poll per
// call, cache before database before download, the notifications, memory
// warnings, session deletion, edits, on-device outcomes and pushes.
#include <gmock/gmock.h>

#include <deque>

#include "TestCalls.hpp"
#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::transcriptions {
namespace {

using test::call;

using namespace std::chrono_literals;
using sdk::TranscriptionObject;

// Gives a completed transcript of one line whose ids derive from the call id, with the same data
// in both copies. It is shared because the manager's cache and callbacks pass the same object
// around.
std::shared_ptr<TranscriptionObject> transcript(const std::string& callID, const std::string& text) {
    auto o = std::make_shared<TranscriptionObject>();
    o->status = sdk::TranscriptionStatus::completed;
    sdk::TranscriptionData d;
    d.transcriptionID = "t-" + callID;
    d.callID = callID;
    d.dateCreated = "2026-12-02";
    d.transcriptions = std::vector<sdk::TranscriptionResult>{{0.0, 0, "spk_0", 1.0, text}};
    o->transcriptionData = d;
    o->tempTranscriptionData = d;
    return o;
}

/// The endpoint, answered by the test: each fetch waits in `fetches` until
/// the test answers it.
class ScriptedService : public TranscriptionsService {
public:
    // Passes the base class an empty root and a fixed language, as both requests are overridden
    // below and need neither.
    ScriptedService() : TranscriptionsService({}, [] { return std::string("en-US"); }) {}

    // One request held open. Calling one of its callbacks is the server's answer, and until then
    // the poll stays waiting.
    struct Fetch {
        std::string callID;
        platform::Clock::time_point at;
        SuccessCallback success;
        DoneCallback pending;
        CancelledCallback cancelled;
        FailureCallback failure;
    };
    std::deque<Fetch> fetches;
    std::vector<platform::Clock::time_point> times;
    int updates = 0;
    std::optional<platform::Error> updateError;

    // Answers nothing itself: it notes the virtual time and keeps the callbacks, so the test
    // decides when and how each request ends.
    void fetchTranscription(const std::string& callID, SuccessCallback success, DoneCallback pending,
                            CancelledCallback cancelled, FailureCallback failure) override {
        times.push_back(platform::Clock::now());
        fetches.push_back({callID, platform::Clock::now(), std::move(success), std::move(pending),
                           std::move(cancelled), std::move(failure)});
    }
    // Unlike a fetch, an update is answered before this returns, with a failure if updateError is
    // set and with success otherwise.
    void updateTranscription(const TranscriptionObject&, const std::string&, DoneCallback success,
                             CancelledCallback, FailureCallback failure) override {
        ++updates;
        if (updateError) return failure(*updateError, false);
        success();
    }

    // Takes the request off the queue before the test answers it, so a callback that starts
    // another fetch finds the queue in order. The queue must not be empty; tests check its size
    // first.
    Fetch next() {
        Fetch f = std::move(fetches.front());
        fetches.pop_front();
        return f;
    }
};

/// The posts of the three notifications while it lives.
struct Posted {
    Posted() {
        auto center = platform::NotificationCenter::defaultCenter();
        for (auto name : {TranscriptionsManager::downloadedNotification, TranscriptionsManager::downloadFailedNotification,
                          TranscriptionsManager::notificationTappedNotification}) {
            // The observers capture this object, so it must stay where it was built. Names and
            // infos are appended together, which keeps the same index pointing at the same post in
            // both.
            tokens.push_back(center->addObserver(std::string(name), nullptr, [this](const platform::Notification& n) {
                names.push_back(n.name);
                infos.push_back(n.userInfo);
            }));
        }
    }
    // Removes the observers before the vectors they write to are destroyed; a later post would
    // otherwise reach a dead object.
    ~Posted() {
        for (auto& t : tokens) platform::NotificationCenter::defaultCenter()->removeObserver(t);
    }
    int count(std::string_view name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
    std::vector<std::string> names;
    std::vector<platform::Notification::UserInfo> infos;
    std::vector<platform::NotificationCenter::ObserverToken> tokens;
};

// The world is declared first, so it is built before the service and the manager and destroyed
// after them, keeping the virtual clock and console in place for their whole lives.
class TranscriptionsManagerTest : public ::testing::Test {
protected:
    // The database is ready before the manager exists, and the scripted service is in place before
    // setup, so no step here can touch the real endpoint.
    void SetUp() override {
        db::DatabaseManager::setupDatabase();
        manager = std::make_shared<TranscriptionsManager>();
        manager->service = scripted;
        manager->setup();
    }

    std::vector<std::string> console() { return world.console().texts(); }

    platform::test::World world;
    std::shared_ptr<ScriptedService> scripted = std::make_shared<ScriptedService>();
    std::shared_ptr<TranscriptionsManager> manager;
};

TEST_F(TranscriptionsManagerTest, PollsAtOnceThenEvery5And15And60SecondsUntilAnAnswerThatIsNotPending) {
    // The waits before each attempt, in seconds: none, then 8 of 5, 10 of 15 and 3 of 60, which
    // makes 22 attempts. The last three only sample the 60 second stage, which goes on until an
    // answer or the time limit.
    std::vector<double> expected{0};
    for (int i = 0; i < 8; ++i) expected.push_back(5);
    for (int i = 0; i < 10; ++i) expected.push_back(15);
    for (int i = 0; i < 3; ++i) expected.push_back(60);
    std::vector<std::shared_ptr<TranscriptionObject>> completed;
    manager->downloadTranscription(call("c1"), [&](auto t) { completed.push_back(t); });
    auto answered = platform::Clock::now();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] > 0) {
            // Stops 1 ms short of the due time, for example at 4999 ms of a 5 second wait, to
            // prove nothing was sent early. The last millisecond then has to bring the request.
            world.advance(std::chrono::milliseconds(static_cast<long>(expected[i] * 1000)) - 1ms);
            world.runUntilIdle();
            ASSERT_EQ(scripted->fetches.size(), 0u) << "attempt " << i + 1 << " came early";
            world.advance(1ms);
        }
        world.runUntilIdle();
        ASSERT_EQ(scripted->fetches.size(), 1u) << "attempt " << i + 1;
        EXPECT_EQ(scripted->fetches.front().at - answered, std::chrono::milliseconds(static_cast<long>(expected[i] * 1000)));
        auto f = scripted->next();
        EXPECT_EQ(f.callID, "c1");
        world.advance(300ms);  // the request took a while: the next delay counts from its answer
        answered = platform::Clock::now();
        // All attempts but the last are told the transcript is pending, which arms the next wait;
        // the last one succeeds and should end the poll.
        if (i + 1 < expected.size()) f.pending();
        else f.success(transcript("c1", "done"));
    }
    world.runUntilIdle();
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(manager->downloaders.empty());
    // Far longer than the longest wait of 60 seconds, so a timer left running after the success
    // would show up as a new fetch.
    world.advance(10min);
    world.runUntilIdle();
    EXPECT_TRUE(scripted->fetches.empty());
}

TEST_F(TranscriptionsManagerTest, AStillPendingTranscriptEndsInAFailureAfterThePollingTimeOut) {
    Posted posted;
    manager->downloadTranscription(call("c1"));
    int attempts = 0;
    for (;;) {
        // No wait is longer than 60 seconds, so an empty queue after this step means polling has
        // ended. The next wait starts only once pending is answered, so each round sees a single
        // attempt even in the 5 second stage.
        world.advance(60s);
        world.runUntilIdle();
        if (scripted->fetches.empty()) break;
        ++attempts;
        scripted->next().pending();
        world.runUntilIdle();
    }
    // At a minute a round, more than 300 attempts means the poll lasted over five hours of virtual
    // time before it gave up.
    EXPECT_GT(attempts, 300);
    EXPECT_EQ(posted.count(TranscriptionsManager::downloadFailedNotification), 1);
    EXPECT_TRUE(manager->downloaders.empty());
    // The error travels in the notification's user info as a platform::Error. at and any_cast both
    // throw if the key or the type changes, so listeners and this test depend on the same shape.
    auto error = std::any_cast<platform::Error>(posted.infos.back().at("error"));
    EXPECT_EQ(error.localizedDescription(), TranscriptionsManager::Downloader::timedOutMessage);
}

TEST_F(TranscriptionsManagerTest, OnePollPerCallAndAFailurePostsOnceThenANewRequestStartsAgain) {
    Posted posted;
    int firstCompletions = 0, secondCompletions = 0;
    manager->downloadTranscription(call("c1"), [&](auto) { ++firstCompletions; });
    // Asked for while the first poll is running: it joins that poll, so just one fetch is waiting
    // below.
    manager->downloadTranscription(call("c1"), [&](auto) { ++secondCompletions; });
    world.runUntilIdle();
    ASSERT_EQ(scripted->fetches.size(), 1u);
    scripted->next().failure(TranscriptionsService::makeError("request timed out"), true);
    world.runUntilIdle();
    EXPECT_EQ(posted.count(TranscriptionsManager::downloadFailedNotification), 1);
    // Completions report success only. A failure is announced by notification, and the waiting
    // completions are dropped with the downloader.
    EXPECT_EQ(firstCompletions + secondCompletions, 0);
    EXPECT_TRUE(manager->downloaders.empty());
    EXPECT_THAT(console(), ::testing::Contains("[TranscriptionsManager] Failed to download transcription: request timed out"));
    auto recording = std::any_cast<sdk::Call>(posted.infos.back().at("recording"));
    EXPECT_EQ(recording.id, "c1");

    manager->downloadTranscription(call("c1"));
    world.runUntilIdle();
    ASSERT_EQ(scripted->fetches.size(), 1u);
    // The failed downloader is gone, so the new request gets a fresh one whose count starts over:
    // 1 after its first fetch.
    EXPECT_EQ(manager->downloaders.at("c1")->retryAttempt, 1);
    scripted->next().success(transcript("c1", "hello"));
    world.runUntilIdle();
    EXPECT_EQ(posted.count(TranscriptionsManager::downloadedNotification), 1);
    EXPECT_EQ(secondCompletions, 0);  // the dropped request's completion never runs
}

TEST_F(TranscriptionsManagerTest, AnswersFromCacheThenDatabaseThenDownloads) {
    Posted posted;
    // Stored only: loaded, stored again, announced, then the completion.
    auto stored = transcript("c1", "stored");
    // Goes straight to the datastore, past the manager, so the cache is still empty and the answer
    // can only come from the database.
    manager->datastore.store(*stored, call("c1"));
    std::vector<std::string> order;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(TranscriptionsManager::downloadedNotification), nullptr,
        [&](const platform::Notification&) { order.push_back("posted"); });
    manager->downloadTranscription(call("c1"), [&](auto t) {
        order.push_back("completion");
        EXPECT_EQ(t->transcriptionData->transcriptions->front().transcript, "stored");
    });
    // Everything expected here happened inside the call, with no turn of the run loop. The
    // observer is removed so that later posts don't add to the order.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_THAT(order, ::testing::ElementsAre("posted", "completion"));
    EXPECT_TRUE(scripted->fetches.empty());

    // Cached: returned whatever the on-device flag, nothing started.
    int onDevice = 0;
    // A new manager begins with an empty cache over the same database. Its audio hook returns no
    // path and merely counts, which is enough to tell whether on-device recognition was tried.
    manager = std::make_shared<TranscriptionsManager>(std::weak_ptr<sdk::SDKContext>{}, [&](const sdk::Call&) {
        ++onDevice;  // asked for the audio: recognition started
        return std::optional<std::filesystem::path>();
    });
    manager->service = scripted;
    manager->setup();
    manager->downloadTranscription(call("c1"));  // loads the stored transcript into the cache
    EXPECT_TRUE(manager->requestTranscription(call("c1"), true));
    EXPECT_TRUE(manager->requestTranscription(call("c1"), false));
    world.runUntilIdle();
    EXPECT_EQ(onDevice, 0);

    // A memory warning empties only the cache: the server path re-reads the
    // database, the on-device path recognises again.
    platform::NotificationCenter::defaultCenter()->post(std::string(TranscriptionsManager::memoryWarningNotification));
    EXPECT_TRUE(manager->transcriptions.empty());
    // Null means nothing was cached and the transcript will come later. The stored row isn't used
    // on this path: the hook is asked for audio instead, raising the count to 1.
    EXPECT_EQ(manager->requestTranscription(call("c1"), true), nullptr);
    world.runUntilIdle();
    EXPECT_EQ(onDevice, 1);
    // Also null, although the row is in the database: the stored transcript is loaded into the
    // cache and announced, not returned. The next request for the call can then be answered
    // directly.
    EXPECT_EQ(manager->requestTranscription(call("c1"), false), nullptr);
    world.runUntilIdle();
    EXPECT_TRUE(scripted->fetches.empty());
    EXPECT_TRUE(manager->transcriptions.contains("c1"));
    EXPECT_THAT(console(), ::testing::Contains("DOWNLOADING"));

    // Neither cached nor stored: a download.
    EXPECT_FALSE(manager->hasTranscription(call("c2")));
    manager->requestTranscription(call("c2"), false);
    world.runUntilIdle();
    ASSERT_EQ(scripted->fetches.size(), 1u);
    EXPECT_EQ(scripted->fetches.front().callID, "c2");
}

TEST_F(TranscriptionsManagerTest, SessionDeletionDropsCacheDownloadsAndRowsButKeepsTheLanguage) {
    const TranscriptionLanguage french{"Français", "fr-FR"};
    manager->setSelectedLanguage(french);
    auto stored = transcript("c1", "x");
    // Puts c1 in both the cache and the database, while c2 below is left with an open request, so
    // the deletion has one of each to clear.
    manager->didReceiveTranscription(stored, call("c1"));
    manager->downloadTranscription(call("c2"));
    world.runUntilIdle();
    ASSERT_EQ(scripted->fetches.size(), 1u);
    Posted posted;

    // The checks that follow run without turning the run loop, so the cache, the downloaders and
    // the rows must be cleared while the notification is being delivered.
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionDeleted));
    EXPECT_TRUE(manager->transcriptions.empty());
    EXPECT_TRUE(manager->downloaders.empty());
    EXPECT_EQ(manager->datastore.fetch(call("c1")), nullptr);
    EXPECT_EQ(manager->selectedLanguage().langCode, "fr-FR");
    // The running poll's reply reaches nobody.
    scripted->next().success(transcript("c2", "late"));
    world.runUntilIdle();
    EXPECT_TRUE(posted.names.empty());
    EXPECT_EQ(manager->datastore.fetch(call("c2")), nullptr);

    // An on-device recognition asked for before the logout ends unseen too;
    // one asked for after it is received.
    manager->requestTranscription(call("c3"), true);
    // The recognition can't be called back once it is under way, so its result still arrives on
    // the next line. The manager has to know that the request predates the deletion and neither
    // store nor announce it.
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionDeleted));
    manager->receiveOnDeviceResult(call("c3"), transcript("c3", "late"), std::nullopt);
    EXPECT_TRUE(posted.names.empty());
    EXPECT_EQ(manager->datastore.fetch(call("c3")), nullptr);
    // The same call id as the ignored result. Asking again after the deletion makes the next
    // result welcome, so the refusal must not stick to the id.
    manager->requestTranscription(call("c3"), true);
    manager->receiveOnDeviceResult(call("c3"), transcript("c3", "new"), std::nullopt);
    EXPECT_EQ(posted.count(TranscriptionsManager::downloadedNotification), 1);
}

TEST_F(TranscriptionsManagerTest, AnEditedTranscriptIsCachedAtOnceEvenWhenTheServerRefusesIt) {
    std::vector<std::string> banners;
    manager->showBanner = [&](const std::string& text) { banners.push_back(text); };
    scripted->updateError = TranscriptionsService::makeError("Unhandled code 500");
    Posted posted;
    auto edited = transcript("c1", "edited");
    // The scripted service refuses within this call, so the banner is already shown on return. The
    // edit is kept in the cache and the database regardless, and the user doesn't lose it.
    manager->saveEditedTranscription(edited, call("c1"));
    EXPECT_THAT(banners, ::testing::ElementsAre("Unhandled code 500"));
    // Compares pointers, not contents: the cache hands back the very object that was saved.
    EXPECT_EQ(manager->requestTranscription(call("c1"), false), edited);
    EXPECT_EQ(manager->datastore.fetch(call("c1"))->transcriptionData->transcriptions->front().transcript, "edited");
    // An edit posts neither a download nor a failure, even when the server turns it down; the
    // banner is its only sign.
    EXPECT_TRUE(posted.names.empty());

    scripted->updateError.reset();
    manager->saveEditedTranscription(edited, call("c1"));
    EXPECT_THAT(console(), ::testing::Contains("Successfully updated transcription on the backend"));
}

TEST_F(TranscriptionsManagerTest, OnDeviceOutcomes) {
    Posted posted;
    // An error with a known call is posted as a failed download, the same notification the server
    // poll uses, so listeners needn't care which path was taken.
    manager->receiveOnDeviceResult(call("c1"), nullptr, TranscriptionsService::makeError("Speech permission error"));
    EXPECT_EQ(posted.count(TranscriptionsManager::downloadFailedNotification), 1);
    EXPECT_THAT(console(), ::testing::Contains("Apple Speech error Speech permission error"));
    manager->receiveOnDeviceResult(std::nullopt, nullptr, TranscriptionsService::makeError("x"));  // no call: dropped
    // Neither a transcript nor an error: there is nothing to announce, so the count of posts stays
    // at the one from the first failure.
    manager->receiveOnDeviceResult(call("c2"), nullptr, std::nullopt);
    EXPECT_EQ(posted.names.size(), 1u);
    manager->receiveOnDeviceResult(call("c2"), transcript("c2", "spoken"), std::nullopt);
    EXPECT_EQ(posted.count(TranscriptionsManager::downloadedNotification), 1);
    EXPECT_TRUE(manager->datastore.fetch(call("c2")));
}

TEST_F(TranscriptionsManagerTest, APushIsHandledOnlyWithTheAppDelegateASessionAndNoOnboarding) {
    auto root = sdk::test::TestRoot::make("https://127.0.0.1:1");
    // Replaces the fixture's manager with one that has a root, since handling a push depends on
    // whether that root is signed in.
    manager = std::make_shared<TranscriptionsManager>(root);
    manager->service = scripted;
    // The scripted service keeps its own (empty) root: point the manager's check at this one.
    scripted->sdk = root;
    bool allowed = true;
    int fetched = 0, dismissed = 0;
    manager->push.canHandle = [&] { return allowed; };
    // Stands in for the call lookup and answers before returning. The id "missing" yields no call,
    // which is how a push for an unknown recording looks to the manager.
    manager->push.fetchCall = [&](const std::string& id, std::function<void(std::optional<sdk::Call>)> done) {
        ++fetched;
        done(id == "missing" ? std::nullopt : std::optional<sdk::Call>(call(id)));
    };
    manager->push.dismissPresented = [&] { ++dismissed; };
    Posted posted;

    manager->handleTranscriptionNotification("c1");  // no session
    // Signing in lifts the first obstacle and allowed = false puts up the second, so each is tried
    // alone. The lookup count stays at 0: both are checked before the call is fetched.
    root->signIn("token");
    allowed = false;
    manager->handleTranscriptionNotification("c1");  // onboarding on screen, or another delegate
    EXPECT_EQ(fetched, 0);

    allowed = true;
    // The lookup runs, but without a call there is nothing to download, so no transcript request
    // may follow.
    manager->handleTranscriptionNotification("missing");
    EXPECT_EQ(fetched, 1);
    world.runUntilIdle();
    EXPECT_TRUE(scripted->fetches.empty());

    // The full path: look up the call, download its transcript, then dismiss what is on screen and
    // post the tap. Both counts are 1 at the end, so the earlier refused pushes added nothing to
    // them.
    manager->handleTranscriptionNotification("c1");
    world.runUntilIdle();
    ASSERT_EQ(scripted->fetches.size(), 1u);
    scripted->next().success(transcript("c1", "pushed"));
    world.runUntilIdle();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(posted.count(TranscriptionsManager::notificationTappedNotification), 1);
}

}  // namespace
}  // namespace quorvo::transcriptions
