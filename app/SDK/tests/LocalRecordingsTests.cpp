#include <gmock/gmock.h>

#include <fstream>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/av/AudioRecorder.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::sdk {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::db::Database;
namespace fs = std::filesystem;

Recording audio(std::string id, FileType type = FileType::m4a, std::string uri = "https://example.test/x.m4a") {
    Recording r;
    r.id = std::move(id);
    r.uri = std::move(uri);
    r.filetype = type;
    r.recordingType = RecordingType::voiceRecording;
    return r;
}

Call callWith(std::string id, std::vector<Recording> recordings) {
    Call c;
    c.id = std::move(id);
    c.recordings = std::move(recordings);
    return c;
}

class LocalRecordingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::DatabaseManager::setupDatabase();
        queue = db::DatabaseManager::shared().dbQueue();
        service.setLocalOwner(std::string(owner));
    }
    static constexpr std::string_view owner = "account-1";
    fs::path documents() const { return world.containerRoot() / "Documents"; }
    /// Downloads live in a folder of their own inside Caches.
    fs::path caches() const { return world.containerRoot() / "Library" / "Caches" / "Audio"; }
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "audio";
    }
    void storeVoice(const std::string& id, std::optional<std::string> label = std::nullopt, double at = 0) {
        queue->write([&](Database& db) {
            Recording::insertLocal(db, id, Date::withTimeIntervalSinceReferenceDate(at), label, 1, FileType::m4a,
                                   RecordingType::voiceRecording, std::string(owner));
        });
    }
    std::size_t rowCount() {
        return queue->read([](Database& db) { return db.fetchAll("SELECT id FROM recording").size(); });
    }

    platform::test::World world;
    std::shared_ptr<platform::db::DatabaseQueue> queue;
    RecordingsService service{std::weak_ptr<SDKContext>()};
};

TEST_F(LocalRecordingsTest, AudioLookupPrefersTheRecordedFileOverTheDownload) {
    const Call call = callWith("c1", {});
    EXPECT_EQ(service.localAudioFileURL(call), std::nullopt);
    touch(caches().parent_path() / "c1.mp3");  // beside the audio cache, not in it
    EXPECT_EQ(service.localAudioFileURL(call), std::nullopt);
    touch(caches() / "c1.mp3");
    EXPECT_EQ(service.localAudioFileURL(call)->path(), (caches() / "c1.mp3").string());
    touch(documents() / "c1.m4a");
    EXPECT_EQ(service.localAudioFileURL(call)->path(), (documents() / "c1.m4a").string());
    EXPECT_TRUE(service.localAudioFileURL(call)->isFileURL());
}

TEST_F(LocalRecordingsTest, IdsThatCouldLeaveTheDirectoriesAreRejected) {
    // Files an escaping id would reach.
    touch(world.containerRoot() / "Library" / "secret.mp3");
    touch(world.containerRoot() / "outside.m4a");
    touch(documents() / "sub" / "x.m4a");
    const std::string ids[] = {"", "../outside", "../Library/secret", "sub/x", "..", std::string("c1\0x", 4)};
    for (const auto& id : ids) {
        Call call = callWith(id, {audio("r-" + id)});
        EXPECT_EQ(service.localAudioFileURL(call), std::nullopt) << id;
        EXPECT_NO_THROW(service.deleteLocalAudio(call)) << id;
    }
    EXPECT_TRUE(fs::exists(world.containerRoot() / "Library" / "secret.mp3"));
    EXPECT_TRUE(fs::exists(world.containerRoot() / "outside.m4a"));
    EXPECT_TRUE(fs::exists(documents() / "sub" / "x.m4a"));
}

TEST_F(LocalRecordingsTest, DeleteLocalAudioRemovesTheFileAndTheRow) {
    storeVoice("rec");
    touch(documents() / "c1.m4a");
    touch(caches() / "c1.mp3");
    const Call call = callWith("c1", {audio("flac", FileType::flac), audio("rec")});
    service.deleteLocalAudio(call);
    EXPECT_FALSE(fs::exists(documents() / "c1.m4a"));
    EXPECT_TRUE(fs::exists(caches() / "c1.mp3"));  // one file per delete: the one the lookup found
    EXPECT_EQ(rowCount(), 0u);

    // The file already gone: the row still goes.
    storeVoice("rec");
    fs::remove(caches() / "c1.mp3");
    service.deleteLocalAudio(call);
    EXPECT_EQ(rowCount(), 0u);
}

// What a memo cut off mid-recording leaves without a row, whoever's the rows
// are: a voice file with no readable audio goes (here: text, as an empty or
// header-only file would), and nothing else in the documents directory.
TEST_F(LocalRecordingsTest, VoiceFilesThatNoRowNamesAndHoldNoAudioAreRemoved) {
    storeVoice("MINE");
    queue->write([](Database& db) {
        Recording::insertLocal(db, "THEIRS", Date::withTimeIntervalSinceReferenceDate(0), std::nullopt, 1,
                               FileType::m4a, RecordingType::voiceRecording, std::string("account-2"));
    });
    for (const char* name : {"MINE.m4a", "THEIRS.m4a", "CUT-OFF.m4a", "NO-ROW.m4a", "notes.txt", "CUT-OFF.m4a.txt",
                             "MINE.m4a.waveform", "CUT-OFF.m4a.waveform", "DELETED.m4a.waveform", "MINE.m4a.whole"}) {
        touch(documents() / name);
    }
    fs::create_directories(documents() / "folder.m4a");
    const auto first = RecordingsService::recoverUnreferencedVoiceFiles(std::string(owner));
    EXPECT_EQ(first.removed, 2);
    EXPECT_EQ(first.kept, 0);
    for (const char* kept :
         {"MINE.m4a", "THEIRS.m4a", "notes.txt", "CUT-OFF.m4a.txt", "folder.m4a", "db.sqlite", "MINE.m4a.waveform"}) {
        EXPECT_TRUE(fs::exists(documents() / kept)) << kept;
    }
    // Kept bars go with their voice file, removed now or deleted before; what
    // an interrupted stop left beside a memo goes, the memo stays.
    for (const char* gone : {"CUT-OFF.m4a.waveform", "DELETED.m4a.waveform", "CUT-OFF.m4a", "NO-ROW.m4a",
                             "MINE.m4a.whole"}) {
        EXPECT_FALSE(fs::exists(documents() / gone)) << gone;
    }
    EXPECT_EQ(rowCount(), 2u);
    EXPECT_EQ(RecordingsService::recoverUnreferencedVoiceFiles(std::string(owner)).removed, 0);

    db::DatabaseManager::shared().setDbQueue(nullptr);
    touch(documents() / "LATER.m4a");
    EXPECT_THROW(RecordingsService::recoverUnreferencedVoiceFiles(std::string(owner)), ApiError) << "no database: nothing is known";
    EXPECT_TRUE(fs::exists(documents() / "LATER.m4a"));
}

// A memo killed mid-recording: its file, as the kill left it on disk, is
// kept at the next launch, stored as a memo saved without a name with the
// length of its whole fragments, and listed for the account signed in at the
// launch (whose memo it was), no other; a second launch
// keeps it as it is. One killed in its first 100 ms holds no audio and goes.
TEST_F(LocalRecordingsTest, AMemoKilledMidRecordingIsKeptWithItsLength) {
    platform::av::Microphone::useTone(440);
    const auto memo = documents() / "KILLED.m4a";
    const auto early = documents() / "EARLY.m4a";
    {
        platform::av::AudioRecorder cut(early, {platform::av::AudioRecorderSettings::formatMPEG4AAC, 12000, 1, 96});
        platform::av::AudioRecorder recorder(memo, {platform::av::AudioRecorderSettings::formatMPEG4AAC, 12000, 1, 96});
        recorder.isMeteringEnabled = cut.isMeteringEnabled = true;
        recorder.record();
        cut.record();
        world.advance(100ms);
        cut.updateMeters();
        fs::copy_file(early, documents() / "EARLY-COPY.m4a");
        for (int tick = 0; tick < 60; ++tick) {
            world.advance(50ms);
            recorder.updateMeters();
        }
        // The kill: what is on disk now is all there is.
        fs::copy_file(memo, documents() / "KILLED-COPY.m4a");
    }
    fs::rename(documents() / "KILLED-COPY.m4a", memo);
    fs::rename(documents() / "EARLY-COPY.m4a", early);

    for (int launch = 0; launch < 2; ++launch) {
        const auto outcome = RecordingsService::recoverUnreferencedVoiceFiles(std::string(owner));
        EXPECT_EQ(outcome.kept, launch == 0 ? 1 : 0);
        EXPECT_EQ(outcome.removed, launch == 0 ? 1 : 0);
        EXPECT_TRUE(fs::exists(memo));
        EXPECT_FALSE(fs::exists(early));
        const auto calls = service.localCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, "KILLED");
        EXPECT_EQ(calls[0].label, std::optional<std::string>("label.untitled"));
        ASSERT_TRUE(calls[0].audioRecording());
        EXPECT_GE(calls[0].audioRecording()->duration, 2.0) << "at most the last second is lost";
        EXPECT_LE(calls[0].audioRecording()->duration, 3.0);
    }
    service.setLocalOwner(std::string("account-2"));
    EXPECT_TRUE(service.localCalls().empty()) << "the memo is the account's that recorded it";
}

// A memo killed while one account recorded it is that account's, whoever is
// signed in at the next launch (another user after a lost session); with no
// account known it waits for a launch that knows, and is never adopted by
// whoever signs in next.
TEST_F(LocalRecordingsTest, AKilledMemoGoesToTheAccountThatRecordedItOrWaits) {
    platform::av::Microphone::useTone(440);
    const auto record = [this](const fs::path& file) {
        platform::av::AudioRecorder recorder(file, {platform::av::AudioRecorderSettings::formatMPEG4AAC, 12000, 1, 96});
        recorder.isMeteringEnabled = true;
        recorder.record();
        for (int tick = 0; tick < 40; ++tick) {
            world.advance(50ms);
            recorder.updateMeters();
        }
        fs::copy_file(file, fs::path(file.string() + ".cut"));
    };
    const auto mine = documents() / "MINE.m4a";
    const auto unknown = documents() / "UNKNOWN.m4a";
    record(mine);
    record(unknown);
    fs::rename(mine.string() + ".cut", mine);
    fs::rename(unknown.string() + ".cut", unknown);
    RecordingsService::noteRecordingOwner(mine.string(), std::string(owner));
    ASSERT_TRUE(fs::exists(mine.string() + ".owner"));

    // Nobody signed in: the named memo is kept for its account, the other waits.
    auto outcome = RecordingsService::recoverUnreferencedVoiceFiles(std::nullopt);
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(outcome.removed, 0);
    EXPECT_TRUE(fs::exists(unknown));
    EXPECT_FALSE(fs::exists(mine.string() + ".owner"));
    service.setLocalOwner(std::string("account-2"));
    EXPECT_TRUE(service.localCalls().empty()) << "another user adopts neither memo";
    service.setLocalOwner(std::string(owner));
    ASSERT_EQ(service.localCalls().size(), 1u);
    EXPECT_EQ(service.localCalls()[0].id, "MINE");
    // A launch that knows its account keeps the waiting one for it.
    outcome = RecordingsService::recoverUnreferencedVoiceFiles(std::string(owner));
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(service.localCalls().size(), 2u);
}

TEST_F(LocalRecordingsTest, DeleteAndRelabelNeedAnAudioRecordingAndAnOpenDatabase) {
    storeVoice("rec");
    touch(documents() / "c1.m4a");
    const Call noAudio = callWith("c1", {audio("f", FileType::flac), audio("u", FileType::unknown)});
    for (auto op : {+[](RecordingsService& s, const Call& c) { s.deleteLocalAudio(c); },
                    +[](RecordingsService& s, const Call& c) { s.updateLocalLabel("x", c); }}) {
        try {
            op(service, noAudio);
            ADD_FAILURE();
        } catch (const ApiError& e) {
            EXPECT_EQ(e.kind(), ApiError::Kind::failure);
            EXPECT_EQ(e.localizedDescription(), "Empty recording");
        }
    }
    EXPECT_TRUE(fs::exists(documents() / "c1.m4a"));
    EXPECT_EQ(rowCount(), 1u);

    db::DatabaseManager::shared().setDbQueue(nullptr);
    const Call call = callWith("c1", {audio("rec")});
    try {
        service.deleteLocalAudio(call);
        FAIL();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.kind(), ApiError::Kind::databaseError);
    }
    EXPECT_FALSE(fs::exists(documents() / "c1.m4a"));  // the file went before the database was needed
    EXPECT_THROW(service.updateLocalLabel("x", call), ApiError);
    EXPECT_TRUE(service.localCalls().empty());
    EXPECT_EQ(rowCount(), 1u);
}

TEST_F(LocalRecordingsTest, UpdateLocalLabelRewritesTheStoredRow) {
    storeVoice("rec", "old");
    service.updateLocalLabel("new", callWith("c1", {audio("rec")}));
    EXPECT_EQ(service.localCalls().at(0).label, "new");
    try {
        service.updateLocalLabel("x", callWith("c2", {audio("not-stored")}));
        FAIL();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.localizedDescription(), "Can't find recording");
    }
}

TEST_F(LocalRecordingsTest, LocalCallsWrapTheVoiceRecordingsNewestFirst) {
    storeVoice("older", "first", 100);
    storeVoice("newer", std::nullopt, 200);
    queue->write([](Database& db) {
        db.execute("INSERT INTO recording (id, created, service_id, uri, duration, fileType, recordingType) "
                   "VALUES ('undated', '', '', '', 1, 'm4a', 'voiceRecording')");
        Recording::insertLocal(db, "phone", Date(), std::nullopt, 1, FileType::mp3, RecordingType::phoneRecording, std::string(owner));
    });
    world.setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(2000000000)));
    auto calls = service.localCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].id, "newer");
    EXPECT_EQ(calls[0].created, Date::withTimeIntervalSinceReferenceDate(200));
    EXPECT_EQ(calls[1].id, "older");
    EXPECT_EQ(calls[1].label, "first");
    EXPECT_EQ(calls[1].serviceID, "");
    EXPECT_TRUE(calls[1].categories.empty());
    EXPECT_FALSE(calls[1].meeting || calls[1].shareTag || calls[1].deleted || calls[1].transcription);
    ASSERT_TRUE(calls[1].recordings && calls[1].recordings->size() == 1);
    EXPECT_EQ(calls[1].recordings->front().id, "older");
    EXPECT_EQ(calls[2].id, "undated");
    EXPECT_EQ(calls[2].created, Date::withTimeIntervalSince1970(2000000000));

    // A row that does not read back gives the empty list.
    queue->write([](Database& db) {
        db.execute("UPDATE recording SET memoCategories = '{' WHERE id = 'older'");
    });
    EXPECT_TRUE(service.localCalls().empty());
}

// Two accounts on one device: each sees only the memos it made; nobody's
// while no account is known; the first one's come back when it returns.
TEST_F(LocalRecordingsTest, EachAccountSeesOnlyItsOwnMemos) {
    int changes = 0;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(NotificationLocalOwnerChanged), nullptr, [&](const platform::Notification&) { ++changes; });
    storeVoice("a-memo", "of a", 100);
    service.setLocalOwner("account-2");
    queue->write([](Database& db) {
        Recording::insertLocal(db, "b-memo", Date::withTimeIntervalSinceReferenceDate(200), "of b", 1, FileType::m4a,
                               RecordingType::voiceRecording, std::string("account-2"));
    });
    auto idsSeen = [&] {
        std::vector<std::string> ids;
        for (const auto& call : service.localCalls()) ids.push_back(call.id);
        return ids;
    };
    EXPECT_THAT(idsSeen(), ::testing::ElementsAre("b-memo"));
    service.setLocalOwner(std::nullopt);
    EXPECT_TRUE(idsSeen().empty());
    service.setLocalOwner(std::string(owner));
    service.setLocalOwner(std::string(owner));
    EXPECT_THAT(idsSeen(), ::testing::ElementsAre("a-memo"));
    EXPECT_EQ(changes, 3) << "only a change of owner is announced";
    EXPECT_EQ(rowCount(), 2u);
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

// Memos kept before memos had owners go whole to the first account that
// reads them after the update, and to no later one.
TEST_F(LocalRecordingsTest, MemosWithoutOwnerGoToTheFirstAccountSignedIn) {
    service.setLocalOwner(std::nullopt);
    queue->write([](Database& db) {
        for (const char* id : {"old-1", "old-2"}) {
            db.execute("INSERT INTO recording (id, created, service_id, uri, duration, fileType, recordingType) "
                       "VALUES (?, '', '', '', 1, 'm4a', 'voiceRecording')",
                       {std::string(id)});
        }
    });
    EXPECT_TRUE(service.localCalls().empty());
    service.setLocalOwner("first");
    EXPECT_EQ(service.localCalls().size(), 2u);
    service.setLocalOwner("second");
    EXPECT_TRUE(service.localCalls().empty());
    service.setLocalOwner("first");
    EXPECT_EQ(service.localCalls().size(), 2u);
    // The database opened anew (the next launch) still holds them, the first's.
    db::DatabaseManager::shared().setDbQueue(nullptr);
    queue.reset();
    db::DatabaseManager::setupDatabase();
    EXPECT_EQ(service.localCalls().size(), 2u);
}

TEST_F(LocalRecordingsTest, DownloadURLIsAnsweredOnTheMainQueueAfterAQuarterSecond) {
    struct Outcome {
        std::optional<std::string> url;
        std::optional<std::string> error;
        long code = -1;
        std::string domain;
        bool timedOut = true;
    };
    auto ask = [&](const Call& call, Outcome& out) {
        service.fetchAudioDownloadURL(
            call, [&](platform::URL u) { out.url = u.absoluteString(); },
            [&](const platform::Error& e, bool t) {
                out.error = e.localizedDescription();
                out.code = e.code();
                out.domain = e.domain();
                out.timedOut = t;
            });
    };
    Outcome ok, noAudio, badURI;
    ask(callWith("c", {audio("f", FileType::flac), audio("a", FileType::mp3, "https://cdn.test/a.mp3")}), ok);
    ask(callWith("c", {audio("f", FileType::flac)}), noAudio);
    ask(callWith("c", {audio("a", FileType::m4a, "not a url")}), badURI);
    world.runUntilIdle();
    world.advance(240ms);
    EXPECT_FALSE(ok.url || noAudio.error || badURI.error);
    world.advance(10ms);
    EXPECT_EQ(ok.url, "https://cdn.test/a.mp3");
    for (const Outcome* o : {&noAudio, &badURI}) {
        EXPECT_EQ(o->error, "The recording does not contain a URL to download the audio file");
        EXPECT_EQ(o->code, 0);
        EXPECT_EQ(o->domain, "QuorvoSDK.RecordingsService");
        EXPECT_FALSE(o->timedOut);
    }
}

}  // namespace
}  // namespace quorvo::sdk
