// The store's audio downloads over the in-process transport: one per call,
// the cache file and its row, trackers and their progress polls, failures
// (address, HTTP status, transport), late reports, the audio cache's own
// folder and the session's end.
#include "RecordingsTestSupport.hpp"

#include "QuorvoSDK/Recording.hpp"
#include "platform/core/Console.hpp"
#include "platform/database/Database.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* audioURL = "https://media.test/audio/c1.mp3";

/// What a tracker reported; the tracker stops reporting here when this goes.
struct Followed {
    // One entry per progress report. An entry without a value is a report too: the download runs,
    // but its fraction is unknown.
    std::vector<std::optional<double>> progress;
    int downloaded = 0;
    int cancelled = 0;
    std::optional<platform::Error> failure;
    // Weak, so that watching a tracker does not prolong its life; the destructor has to lock it
    // and may find it gone.
    std::weak_ptr<DownloadTracker> followed;

    Followed() = default;
    Followed(const Followed&) = delete;
    // The handlers set by attach() capture this object, and the tracker can outlive it when a test
    // leaves its scope while the tracker still polls. Clearing them prevents a call into a
    // destroyed object. The commas join the four assignments into one statement, so the if guards
    // them all.
    ~Followed() {
        if (auto tracker = followed.lock()) tracker->onProgress = nullptr, tracker->onDownloaded = nullptr,
                                            tracker->onCancelled = nullptr, tracker->onFailure = nullptr;
    }
    // The tracker must already be owned by a shared_ptr, or shared_from_this() throws. The
    // handlers are plain assignments, so a second Followed on the same tracker would take the
    // reports away from the first.
    void attach(DownloadTracker& tracker) {
        followed = tracker.shared_from_this();
        tracker.onProgress = [this](std::optional<double> p) { progress.push_back(p); };
        tracker.onDownloaded = [this](const platform::URL&) { ++downloaded; };
        tracker.onCancelled = [this] { ++cancelled; };
        tracker.onFailure = [this](const platform::Error& e) { failure = e; };
    }
    // Zero means the tracker has reported no end yet. Repeated failures would count once, since
    // only the latest error is kept.
    int ends() const { return downloaded + cancelled + (failure ? 1 : 0); }
};

class RecordingsAudioTest : public RecordingsTest {
protected:
    void SetUp() override {
        RecordingsTest::SetUp();
        // The empty page has to be served before the manager exists, so that a request made while
        // it starts finds a reply. Running until idle then keeps that traffic out of the tests'
        // own timing.
        servePage("/v3/recording", {});
        makeManager();
        world.runUntilIdle();
    }
    /// Trackers still following let go at their next poll once signed out.
    void TearDown() override {
        signOut();
        advanceSeconds(DownloadTracker::pollInterval);
    }
    // The call is made by decoding a page, not by filling in fields, so it carries what a backend
    // reply would give it, including the recording whose row the tests later find as "rec-c1".
    static sdk::Call call(const std::string& id = "c1", const std::string& uri = audioURL) {
        return sdk::CallResponse::fromJSON(pageJSON({callJSON(id, 10, uri)})).calls.front();
    }
    /// The ids of the rows stored as phone recordings.
    static std::vector<std::string> phoneRows() {
        return db::DatabaseManager::shared().dbQueue()->read([](platform::db::Database& db) {
            std::vector<std::string> ids;
            for (const auto& r : sdk::Recording::fetchByType(db, sdk::RecordingType::phoneRecording, std::string(memoOwner))) ids.push_back(r.id);
            return ids;
        });
    }
    void serveAudio(StubResponse response, const std::string& path = "/audio/c1.mp3") {
        serve("GET", path, std::move(response));
    }
};

TEST_F(RecordingsAudioTest, ADownloadLandsInTheAudioCacheWithItsRowAndEndsItsTrackers) {
    serveAudio(StubResponse{200, {{"Content-Type", "audio/mpeg"}}, "ID3-audio-bytes", 1s});
    int completions = 0;
    // With the reply delayed by 1 s, the steps can be seen apart: first an entry without a
    // downloader, by 0.25 s an entry with one, and by 1.25 s no entry, with the file and its row
    // in place.
    auto tracker = manager->downloadAudio(call(), [&] { ++completions; });
    ASSERT_TRUE(tracker);
    Followed followed;
    followed.attach(*tracker);
    ASSERT_TRUE(manager->audioDownload("c1"));
    EXPECT_FALSE(manager->audioDownload("c1")->downloader);  // the address is being resolved
    advanceSeconds(0.25);
    ASSERT_TRUE(manager->audioDownload("c1")->downloader);
    advanceSeconds(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(manager->audioDownload("c1"), nullptr);
    EXPECT_EQ(readFile(audioCache() / "c1.mp3"), "ID3-audio-bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(audioCache()), {}), 1);  // no partial file
    EXPECT_EQ(phoneRows(), std::vector<std::string>{"rec-c1"});
    // The completion runs when the download ends, but the tracker learns of it at a poll. Another
    // tenth of a second guarantees one, so the tracker's end is checked only after this step.
    advanceSeconds(0.1);
    EXPECT_EQ(followed.downloaded, 1);
    ASSERT_FALSE(followed.progress.empty());
    EXPECT_EQ(followed.progress.back(), 1.0);
    EXPECT_FALSE(tracker->isFollowing());

    // Local now: nothing to download, nothing called.
    EXPECT_EQ(manager->downloadAudio(call(), [&] { ++completions; }), nullptr);
    world.runUntilIdle();
    EXPECT_EQ(completions, 1);
}

TEST_F(RecordingsAudioTest, OneDownloadPerCallEvenAfterTheCallChanged) {
    serveAudio(StubResponse{200, {}, "bytes", 1s});
    int first = 0;
    int second = 0;
    auto original = call();
    auto relabelled = original;
    // The two calls share an id but no longer compare as the same content. Downloads must be found
    // by id, or the renamed call would start a second transfer of the same file.
    relabelled.label = "Renamed";
    manager->downloadAudio(original, [&] { ++first; });
    auto tracker = manager->downloadAudio(relabelled, [&] { ++second; });
    ASSERT_TRUE(tracker);
    EXPECT_EQ(manager->audioFileDownloads.size(), 1u);
    advanceSeconds(2);
    EXPECT_EQ(requestsTo("/audio/c1.mp3"), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);  // a second caller follows through its tracker
    EXPECT_TRUE(fs::exists(audioCache() / "c1.mp3"));
}

TEST_F(RecordingsAudioTest, TrackersReportTheRecordedProgressEveryTenthOfASecond) {
    serveAudio(StubResponse{200, {}, "bytes", 10s});
    auto tracker = manager->downloadAudio(call());
    Followed followed;
    followed.attach(*tracker);
    advanceSeconds(0.25);  // resolved; polls at 0.1 and 0.2 saw progress 0
    // The progress is set by hand in the entry the tracker reads, because the stub's reply is
    // still 10 s away. Clearing the list drops the reports of the first two polls.
    manager->audioFileDownloads["c1"].progress = 0.4;
    followed.progress.clear();
    // The clock goes from 0.25 to 0.30 s, where the third poll reports 0.4. The next 0.099 s end
    // at 0.399, just short of the fourth poll, and the last 0.001 s reaches it at 0.4.
    advanceSeconds(0.05);
    EXPECT_EQ(followed.progress, (std::vector<std::optional<double>>{0.4}));
    advanceSeconds(0.099);
    EXPECT_EQ(followed.progress.size(), 1u);
    advanceSeconds(0.001);
    EXPECT_EQ(followed.progress.size(), 2u);
    manager->audioFileDownloads["c1"].progress = std::nullopt;  // the reply names no length
    advanceSeconds(0.1);
    EXPECT_EQ(followed.progress.back(), std::nullopt);
}

TEST_F(RecordingsAudioTest, AReplyOutsideTwoHundredFailsAndLeavesNoFile) {
    // The rounds share one manager, so each failure must leave nothing that blocks the next
    // download of the same call. The code is compared each time to show that the stored error is
    // the new one. A 302 counts as a failure like the others.
    for (int status : {404, 500, 302}) {
        serveAudio(StubResponse{status, {}, "<html>error page</html>"});
        int completions = 0;
        PostLog posts;
        auto tracker = manager->downloadAudio(call(), [&] { ++completions; });
        Followed followed;
        followed.attach(*tracker);
        advanceSeconds(0.25);
        world.runUntilIdle();
        EXPECT_EQ(completions, 1) << status;
        EXPECT_EQ(posts.names, std::vector<std::string>{"AudioDownloadFailed"}) << status;
        ASSERT_TRUE(manager->errorAudioDownload) << status;
        EXPECT_EQ(manager->errorAudioDownload->code(), status);
        EXPECT_EQ(manager->errorAudioDownload->domain(), "RecordingsManager.Downloader");
        EXPECT_FALSE(fs::exists(audioCache() / "c1.mp3")) << status;
        // Either state is fine: the cache folder may not have been made yet, but if it exists it
        // must hold no partial file.
        EXPECT_TRUE(!fs::exists(audioCache()) || fs::is_empty(audioCache())) << status;
        EXPECT_TRUE(phoneRows().empty());
        EXPECT_EQ(manager->audioDownload("c1"), nullptr);
        ASSERT_TRUE(followed.failure) << status;
        EXPECT_EQ(followed.failure->code(), status);
        EXPECT_FALSE(tracker->isFollowing());
    }
}

// The storage refuses the address, and the address the call's page gives
// again: the download asks for the page once and fails with the status, as
// any reply outside 200 (no second renewal, no loop).
TEST_F(RecordingsAudioTest, AnAddressRefusedAgainAfterItsRenewalFailsWithoutALoop) {
    serveAudio(StubResponse{403, {}, R"({"code":403,"message":"Forbidden"})"});
    servePage("/v3/recording", {callJSON("c1", 10, audioURL)});
    // Starting the manager may already have asked for this page, so only the difference from this
    // count belongs to the renewal.
    const int pagesBefore = requestsTo("/v3/recording");
    int completions = 0;
    PostLog posts;
    manager->downloadAudio(call(), [&] { ++completions; });
    advanceSeconds(0.25);
    world.runUntilIdle();
    EXPECT_EQ(completions, 1);
    // One request for the original address and one for the renewed one, which is the same here. A
    // third would mean that the second refusal had set off another renewal.
    EXPECT_EQ(requestsTo("/audio/c1.mp3"), 2);
    EXPECT_EQ(requestsTo("/v3/recording") - pagesBefore, 1);
    EXPECT_EQ(lastQuery("/v3/recording", "cursor"), "c1");
    ASSERT_TRUE(manager->errorAudioDownload);
    EXPECT_EQ(manager->errorAudioDownload->code(), 403);
    EXPECT_EQ(posts.names, std::vector<std::string>{"AudioDownloadFailed"});
    EXPECT_TRUE(world.console().contains("[RecordingsManager] The audio address has expired; asking for a new one: c1"));
}

TEST_F(RecordingsAudioTest, ATransportFailureIsAnnouncedAndOnlyTheFailedCallsTrackersEnd) {
    serveAudio(StubResponse{200, {}, "other", 10s}, "/audio/c2.mp3");
    serveAudio(StubResponse{0, {}, {}, 1s, -1001});
    auto running = manager->downloadAudio(call("c2", "https://media.test/audio/c2.mp3"));
    auto failing = manager->downloadAudio(call());
    Followed other;
    Followed failed;
    other.attach(*running);
    failed.attach(*failing);
    advanceSeconds(1.25);
    ASSERT_TRUE(failed.failure);
    // The error's code is the reply's status, 0 when no HTTP reply came, and not the -1001 the
    // stub was given.
    EXPECT_EQ(failed.failure->code(), 0);
    EXPECT_TRUE(world.console().contains("[RecordingsManager] Failed to download audio file: "));
    EXPECT_EQ(other.ends(), 0);
    EXPECT_TRUE(running->isFollowing());
    ASSERT_TRUE(manager->audioDownload("c2"));
}

// A download that arrives but cannot be kept (here the cache's folder cannot
// be made; a full disk on a small file system in the host's journey) fails
// as one that did not arrive: the error, the notification, the trackers.
TEST_F(RecordingsAudioTest, ADownloadThatCannotBeKeptFailsWithTheFileError) {
    // A plain file at the folder's path makes creating the folder fail, while the transfer itself
    // succeeds. The failure therefore arises only when the finished download is moved.
    writeFile(audioCache(), "a file where the folder goes");
    serveAudio(StubResponse{200, {}, "ID3-audio-bytes", 1s});
    int failures = 0;
    const auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        "RecordingsManager.NotificationAudioDownloadFailed", nullptr, [&](const platform::Notification&) { ++failures; });
    int completions = 0;
    auto tracker = manager->downloadAudio(call(), [&] { ++completions; });
    Followed followed;
    followed.attach(*tracker);
    advanceSeconds(1.35);
    // The observer refers to the local counter, so it is removed before the first fatal check,
    // which could leave the test early.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(failures, 1);
    ASSERT_TRUE(manager->errorAudioDownload);
    EXPECT_EQ(manager->errorAudioDownload->domain(), "NSCocoaErrorDomain");
    ASSERT_TRUE(followed.failure);
    EXPECT_EQ(followed.downloaded, 0);
    EXPECT_EQ(manager->audioDownload("c1"), nullptr);
    EXPECT_TRUE(phoneRows().empty()) << "no row for a file that is not kept";
    EXPECT_TRUE(world.console().contains("[RecordingsManager] Failed to move file to cache: "));
}

TEST_F(RecordingsAudioTest, AnAddressThatIsNoURLEndsTheDownloadWithoutANotification) {
    for (const std::string uri : {"", "not a url"}) {
        PostLog posts;
        int completions = 0;
        auto tracker = manager->downloadAudio(call("c1", uri), [&] { ++completions; });
        Followed followed;
        followed.attach(*tracker);
        advanceSeconds(0.25);
        EXPECT_EQ(manager->audioDownload("c1"), nullptr) << uri;
        EXPECT_TRUE(world.console().contains("[RecordingsManager] Failed to download private url: "));
        // Only this kind of failure is silent for the notification center; the completion still
        // runs, and the tracker still gets the error.
        EXPECT_TRUE(posts.names.empty()) << uri;
        EXPECT_EQ(completions, 1) << uri;
        advanceSeconds(0.1);  // the next poll finds the download gone, with its error
        ASSERT_TRUE(followed.failure) << uri;
        EXPECT_EQ(followed.failure->localizedDescription(),
                  "The recording does not contain a URL to download the audio file");
        EXPECT_FALSE(tracker->isFollowing());
        EXPECT_FALSE(tracker->timerDownloadProgress);  // nothing left polling
    }
}

TEST_F(RecordingsAudioTest, LateProgressOfAnEndedDownloadIsDropped) {
    serveAudio(StubResponse{200, {}, "bytes", 1s});
    manager->downloadAudio(call());
    advanceSeconds(0.25);
    // Taken before the cancel, which erases the entry holding it. Its handlers can then be called
    // by hand, as a transfer reporting too late would do.
    auto downloader = manager->audioDownload("c1")->downloader;
    manager->cancelAudioDownload(call());
    downloader->handlerOnProgress(0.5);
    downloader->handlerOnSuccess(platform::URL::fileURL("/nonexistent"));
    // Still empty after both late reports: neither may bring the entry back, or the call would
    // seem to be downloading for good.
    EXPECT_TRUE(manager->audioFileDownloads.empty());

    // A new download of the call is a download again.
    manager->downloadAudio(call());
    advanceSeconds(1.25);
    EXPECT_TRUE(fs::exists(audioCache() / "c1.mp3"));
}

TEST_F(RecordingsAudioTest, CachingReplacesAFileThatAlreadyExistsWhole) {
    writeFile(audioCache() / "c1.mp3", "old audio");
    writeFile(audioCache() / "c1.mp3.partial", "stale piece");
    const auto temporary = world.containerRoot() / "tmp" / "download.tmp";
    writeFile(temporary, "new audio");
    std::vector<std::string> stored;
    // The file is read inside the callback, so the recorded text shows what was in place at the
    // moment of the announcement, not merely at the end of the test.
    manager->onAudioFileStored = [&](const platform::URL& file) { stored.push_back(readFile(file.path())); };
    manager->moveToCache(call(), platform::URL::fileURL(temporary.string()));
    EXPECT_EQ(readFile(audioCache() / "c1.mp3"), "new audio");
    EXPECT_FALSE(fs::exists(audioCache() / "c1.mp3.partial"));
    EXPECT_EQ(stored, std::vector<std::string>{"new audio"}) << "told once the file is in place";

    // An id that would leave the folder writes nothing, and tells nothing.
    manager->moveToCache(call("../escape"), platform::URL::fileURL(temporary.string()));
    EXPECT_FALSE(fs::exists(audioCache().parent_path() / "escape.mp3"));
    EXPECT_EQ(stored.size(), 1U);
}

// Signing out takes the cached audio with its rows (which hold the addresses
// the backend gave) and ends every download; other caches and the voice
// memos' rows stay as they were.
TEST_F(RecordingsAudioTest, SigningOutEmptiesOnlyTheAudioCacheAndEndsEveryDownload) {
    const auto caches = audioCache().parent_path();
    writeFile(caches / "banner.0cc175b9c0f1b6a831c399e269772661", "banner image");
    writeFile(caches / "other" / "kept.bin", "other cache");
    writeFile(audioCache() / "old.mp3", "previous user's audio");
    storeMemo("memo-1", 10);
    serveAudio(StubResponse{200, {}, "played", 1s}, "/audio/c2.mp3");
    manager->downloadAudio(call("c2", "https://media.test/audio/c2.mp3"));
    // Long enough for c2 to finish, so signing out meets both a stored file with its row and, with
    // c1 below, a transfer still running.
    advanceSeconds(1.5);
    ASSERT_EQ(phoneRows(), std::vector<std::string>{"rec-c2"});
    serveAudio(StubResponse{200, {}, "bytes", 5s});
    int completions = 0;
    auto tracker = manager->downloadAudio(call(), [&] { ++completions; });
    Followed followed;
    followed.attach(*tracker);
    advanceSeconds(0.25);

    signOut();
    EXPECT_TRUE(manager->audioFileDownloads.empty());
    EXPECT_TRUE(fs::is_empty(audioCache()));
    EXPECT_TRUE(phoneRows().empty());
    const auto rows = db::DatabaseManager::shared().dbQueue()->read([](platform::db::Database& db) {
        std::vector<std::string> kept;
        db.forEachRow("SELECT \"id\", \"uri\" FROM \"recording\"", {}, [&](const platform::db::Row& row) {
            kept.push_back(row.text("id") + " " + row.text("uri"));
        });
        return kept;
    });
    // The query reads rows of every type, so a phone recording left behind would show up. The
    // trailing space is the separator followed by the memo's empty address.
    EXPECT_EQ(rows, std::vector<std::string>{"memo-1 "}) << "no audio address is left";
    EXPECT_EQ(readFile(caches / "banner.0cc175b9c0f1b6a831c399e269772661"), "banner image");
    EXPECT_EQ(readFile(caches / "other" / "kept.bin"), "other cache");
    // Passes the moment the 5 s reply would have arrived, and also the poll at which the tracker
    // reports the cancellation.
    advanceSeconds(5);
    EXPECT_FALSE(fs::exists(audioCache() / "c1.mp3"));  // the cancelled transfer wrote nothing
    EXPECT_EQ(followed.cancelled, 1);
    EXPECT_FALSE(tracker->isFollowing());
}

}  // namespace
}  // namespace quorvo::recordings::test
