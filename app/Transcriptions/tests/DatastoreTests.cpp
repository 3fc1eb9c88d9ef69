/*
 * Exercises the transcript datastore through a bare TranscriptionsManager, with console output
 * captured by a test world. Transcripts go in with store under a call's id and come back with
 * fetch, which answers null when the id is unknown or the row can't be read. Failures don't reach
 * the caller as exceptions or codes but as console lines, so the tests read the console to tell a
 * quiet success from a reported error. DatabaseManager::setupDatabase has to run before the first
 * store; the last test skips it on purpose to see what each operation reports.
 */
#include <gmock/gmock.h>

#include "TestCalls.hpp"
#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::transcriptions {
namespace {

using test::call;

using platform::db::Database;
using sdk::TranscriptionObject;

// Fills both the current and the temp copy with the same data, so a test can change or reset one
// and see that the other is unaffected. The uuid is left unset because store is expected to fill
// it in.
TranscriptionObject transcript(sdk::TranscriptionStatus status, std::string text) {
    TranscriptionObject o;
    o.status = status;
    o.words = {{0.0, 0.5, 0.5, "hi"}};
    sdk::TranscriptionData d;
    d.transcriptionID = "t";
    d.callID = "c1";
    d.dateCreated = "2024-01-01";
    d.transcriptions = std::vector<sdk::TranscriptionResult>{{1.0, 0, "spk_0", 2.0, std::move(text)}};
    o.transcriptionData = d;
    o.tempTranscriptionData = d;
    return o;
}

class DatastoreTest : public ::testing::Test {
protected:
    std::vector<std::string> lines() { return world.console().texts(); }

    platform::test::World world;
    TranscriptionsManager manager;
};

TEST_F(DatastoreTest, StoresReplacesFetchesAndDeletes) {
    db::DatabaseManager::setupDatabase();
    auto queue = db::DatabaseManager::shared().dbQueue();
    TranscriptionObject first = transcript(sdk::TranscriptionStatus::pending, "one");
    manager.datastore.store(first, call("c1"));
    EXPECT_EQ(first.uuid, "c1");  // the caller's object carries the call id
    // Same call id as the first store but different status and text, so the fetch below can only
    // match if the second store replaced the first row.
    TranscriptionObject second = transcript(sdk::TranscriptionStatus::completed, "two");
    second.tempTranscriptionData.reset();  // made on the device: no saved copy
    manager.datastore.store(second, call("c1"));

    auto back = manager.datastore.fetch(call("c1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uuid, "c1");
    EXPECT_EQ(back->status, sdk::TranscriptionStatus::completed);
    EXPECT_EQ(back->words, second.words);
    EXPECT_EQ(back->transcriptionData, second.transcriptionData);
    EXPECT_EQ(back->tempTranscriptionData, std::nullopt);
    EXPECT_EQ(manager.datastore.fetch(call("unknown")), nullptr);
    EXPECT_TRUE(lines().empty());

    // A row in another table of the same database, there to show that deleteAll clears transcripts
    // and leaves recordings alone.
    queue->write([](Database& db) {
        sdk::Recording::insertLocal(db, "r", platform::Date(), std::nullopt, 1, sdk::FileType::m4a,
                                    sdk::RecordingType::voiceRecording, std::nullopt);
    });
    manager.datastore.deleteAll();
    EXPECT_EQ(manager.datastore.fetch(call("c1")), nullptr);
    EXPECT_EQ(queue->read([](Database& db) { return db.fetchAll("SELECT id FROM recording").size(); }), 1u);
    EXPECT_TRUE(lines().empty());
}

TEST_F(DatastoreTest, ATranscriptThatCannotBeReadBackIsReportedAsNothing) {
    db::DatabaseManager::setupDatabase();
    TranscriptionObject o = transcript(sdk::TranscriptionStatus::completed, "x");
    // The object can be stored without its result list, but the column then fails to decode. The
    // single console line expected below comes from fetch, so store itself stayed silent.
    o.transcriptionData->transcriptions.reset();
    manager.datastore.store(o, call("c2"));
    EXPECT_EQ(manager.datastore.fetch(call("c2")), nullptr);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_THAT(lines()[0], ::testing::StartsWith("Error fetching transcription column \"transcriptionData\""));
}

TEST_F(DatastoreTest, ATranscriptOfAHundredThousandLinesIsStoredAndReadBackWhole) {
    db::DatabaseManager::setupDatabase();
    TranscriptionObject big = transcript(sdk::TranscriptionStatus::completed, "x");
    std::vector<sdk::TranscriptionResult> rows;
    rows.reserve(100'000);
    // Speakers alternate and times grow by a tenth: i = 3 gives about 0.3 to 0.39 for spk_1. The
    // comparison after the fetch is by equality, so fractional times have to survive the round
    // trip exactly.
    for (int i = 0; i < 100'000; ++i) rows.push_back({i * 0.1, i % 2, "spk_" + std::to_string(i % 2), i * 0.1 + 0.09, "w"});
    big.transcriptionData->transcriptions = std::move(rows);
    manager.datastore.store(big, call("big"));
    auto back = manager.datastore.fetch(call("big"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->transcriptionData, big.transcriptionData);
    EXPECT_TRUE(lines().empty());
}

TEST_F(DatastoreTest, WithoutADatabaseEveryOperationReportsDatabaseError) {
    // No setupDatabase here. The uuid is still set after the failed store, so callers can rely on
    // the id whether or not the write worked.
    TranscriptionObject o = transcript(sdk::TranscriptionStatus::completed, "x");
    manager.datastore.store(o, call("c3"));
    EXPECT_EQ(o.uuid, "c3");
    EXPECT_EQ(manager.datastore.fetch(call("c3")), nullptr);
    manager.datastore.deleteAll();
    EXPECT_THAT(lines(), ::testing::ElementsAre("Error storing transcription Database error",
                                                "Error fetching transcription Database error",
                                                "Error deleting transcription Database error"));
}

}  // namespace
}  // namespace quorvo::transcriptions
