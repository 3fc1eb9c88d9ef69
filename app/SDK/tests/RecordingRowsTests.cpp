/*
 * Exercises the recording table through a database queue: inserting, saving, relabelling,
 * deleting, editing category lists and reading rows back by type and owner. Writes run in the
 * queue's write blocks, and most checks read back through the fixture's fetch, which first gives
 * ownerless rows to the test account. Rows come either from the Recording functions or from raw
 * SQL, the latter to store contents those functions would not produce. Errors thrown inside a
 * block reach the test through the queue call, so they are caught around it.
 */
#include <gmock/gmock.h>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/database/DatabaseError.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/database/RowDecodingError.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::sdk {
namespace {

using platform::Date;
using platform::db::Database;
using ::testing::ElementsAre;

// Leaves the owner, label, creation date and category list unset. Passing nullopt as the type
// builds a recording that the table refuses.
Recording backendRecording(std::string id, std::optional<RecordingType> type = RecordingType::phoneRecording) {
    Recording r;
    r.id = std::move(id);
    r.created = "2024-01-02T03:04:05Z";
    r.serviceID = "svc";
    r.uri = "https://example.test/a.mp3";
    r.duration = 12.5;
    r.filetype = FileType::mp3;
    r.recordingType = type;
    return r;
}

class RecordingRowsTest : public ::testing::Test {
protected:
    // The database has to be set up before its shared queue is taken.
    void SetUp() override {
        db::DatabaseManager::setupDatabase();
        queue = db::DatabaseManager::shared().dbQueue();
    }
    /// The account the rows of these tests belong to; rows made without one
    /// (the backend's, raw inserts) are adopted by it before each fetch.
    static inline const std::string owner = "account-1";
    // Adoption needs a write block, so it runs before the read. As this changes ownership, a test
    // about owners has to read without this helper. Decoding errors from the read pass through to
    // the caller.
    std::vector<Recording> fetch(RecordingType type) {
        queue->write([&](Database& db) { Recording::adoptUnowned(db, owner); });
        return queue->read([&](Database& db) { return Recording::fetchByType(db, type, owner); });
    }
    // Keeps the row order, so the sorting can be checked on the ids alone.
    static std::vector<std::string> ids(const std::vector<Recording>& rs) {
        std::vector<std::string> out;
        for (const auto& r : rs) out.push_back(r.id);
        return out;
    }

    platform::test::World world;
    std::shared_ptr<platform::db::DatabaseQueue> queue;
};

TEST_F(RecordingRowsTest, InsertedRowsReadBackWithEveryField) {
    Recording r = backendRecording("r1");
    // The fractional part makes the comparison below fail if the time were cut to whole seconds.
    r.dateCreated = Date::withTimeIntervalSinceReferenceDate(123.456789);
    r.label = "Lunch";
    r.memoCategories = std::vector<std::string>{"l1", "l2"};
    r.isAudioProcessing = true;
    queue->write([&](Database& db) { Recording::insert(db, r); });
    auto back = fetch(RecordingType::phoneRecording);
    ASSERT_EQ(back.size(), 1u);
    const Recording& b = back[0];
    EXPECT_EQ(b.id, "r1");
    EXPECT_EQ(b.created, r.created);
    EXPECT_EQ(b.dateCreated, r.dateCreated);
    EXPECT_EQ(b.serviceID, "svc");
    EXPECT_EQ(b.uri, r.uri);
    EXPECT_EQ(b.label, "Lunch");
    EXPECT_EQ(b.duration, 12.5);
    EXPECT_EQ(b.filetype, FileType::mp3);
    EXPECT_EQ(b.recordingType, RecordingType::phoneRecording);
    EXPECT_EQ(b.memoCategories, r.memoCategories);
    // The processing flag was set to true before the insert but reads back empty: it is not kept
    // with the row.
    EXPECT_EQ(b.isAudioProcessing, std::nullopt);
    EXPECT_EQ(b.isTranscriptionProcessing, std::nullopt);
}

// A second insert with a known id overwrites the row instead of failing, while a row without a
// type breaks a table constraint.
TEST_F(RecordingRowsTest, InsertReplacesTheSameIdAndRefusesMissingRequiredColumns) {
    Recording second = backendRecording("same");
    second.uri = "second";
    queue->write([&](Database& db) {
        Recording::insert(db, backendRecording("same"));
        Recording::insert(db, second);
    });
    auto rows = fetch(RecordingType::phoneRecording);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].uri, "second");
    // Caught by hand because the result code is checked as well as the type; FAIL covers the case
    // where nothing is thrown.
    try {
        queue->write([](Database& db) { Recording::insert(db, backendRecording("typeless", std::nullopt)); });
        FAIL();
    } catch (const platform::db::DatabaseError& e) {
        EXPECT_EQ(e.resultCode(), platform::db::DatabaseError::SQLITE_CONSTRAINT_CODE);
    }
}

// The times go in as 100, 300, 200, so neither insertion order nor its reverse gives the expected
// 300, 200, 100. The event at 400 is the newest row and would lead the list if the type filter
// were missing.
TEST_F(RecordingRowsTest, FetchByTypeFiltersAndOrdersNewestFirst) {
    queue->write([](Database& db) {
        Recording::insertLocal(db, "old", Date::withTimeIntervalSinceReferenceDate(100), "a", 1, FileType::m4a,
                               RecordingType::voiceRecording, owner);
        Recording::insertLocal(db, "new", Date::withTimeIntervalSinceReferenceDate(300), std::nullopt, 2,
                               FileType::m4a, RecordingType::voiceRecording, owner);
        Recording::insertLocal(db, "mid", Date::withTimeIntervalSinceReferenceDate(200), std::nullopt, 3,
                               FileType::m4a, RecordingType::voiceRecording, owner);
        Recording::insertLocal(db, "event", Date::withTimeIntervalSinceReferenceDate(400), std::nullopt, 4,
                               FileType::mp3, RecordingType::event, owner);
    });
    auto voice = fetch(RecordingType::voiceRecording);
    EXPECT_THAT(ids(voice), ElementsAre("new", "mid", "old"));
    EXPECT_EQ(voice[2].label, "a");
    // A locally inserted row has empty strings for the texts a backend would supply, while its
    // category list stays absent rather than empty.
    EXPECT_EQ(voice[2].created, "");
    EXPECT_EQ(voice[2].serviceID, "");
    EXPECT_EQ(voice[2].uri, "");
    EXPECT_EQ(voice[2].memoCategories, std::nullopt);
    EXPECT_THAT(ids(fetch(RecordingType::event)), ElementsAre("event"));
    // The type all is no wildcard here: four rows are stored and none is returned.
    EXPECT_TRUE(fetch(RecordingType::all).empty());
}

TEST_F(RecordingRowsTest, RowsBelongToTheirOwnerAndRowsWithoutOneAreAdoptedWhole) {
    // Reads without adopting, unlike the fixture's fetch, so that ownerless rows stay ownerless
    // until the test adopts them.
    auto ofOwner = [&](const std::string& who) {
        return queue->read([&](Database& db) { return Recording::fetchByType(db, RecordingType::voiceRecording, who); });
    };
    queue->write([](Database& db) {
        Recording::insertLocal(db, "a1", Date::withTimeIntervalSinceReferenceDate(1), "A", 1, FileType::m4a,
                               RecordingType::voiceRecording, std::string("user-a"));
        Recording::insertLocal(db, "b1", Date::withTimeIntervalSinceReferenceDate(2), "B", 1, FileType::m4a,
                               RecordingType::voiceRecording, std::string("user-b"));
        // Has no owner, so neither user sees it at first. Its time of 3 is the latest, which puts
        // it ahead of "a1" once "user-a" has adopted it.
        Recording::insertLocal(db, "early", Date::withTimeIntervalSinceReferenceDate(3), "?", 1, FileType::m4a,
                               RecordingType::voiceRecording, std::nullopt);
    });
    EXPECT_THAT(ids(ofOwner("user-a")), ElementsAre("a1"));
    EXPECT_THAT(ids(ofOwner("user-b")), ElementsAre("b1"));
    // The result is the number of rows adopted. The first caller takes the one ownerless row, so
    // the second finds none left and gets 0.
    EXPECT_EQ(queue->write([](Database& db) { return Recording::adoptUnowned(db, "user-a"); }), 1);
    EXPECT_EQ(queue->write([](Database& db) { return Recording::adoptUnowned(db, "user-b"); }), 0);
    EXPECT_THAT(ids(ofOwner("user-a")), ElementsAre("early", "a1"));
    // Saving and relabelling a row keep its owner.
    queue->write([](Database& db) {
        Recording::updateLabel(db, "b1", "relabelled");
        Recording::addMemoCategory(db, "b1", "work", {});
    });
    ASSERT_EQ(ofOwner("user-b").size(), 1u);
    EXPECT_EQ(ofOwner("user-b")[0].label, "relabelled");
    EXPECT_EQ(ofOwner("user-b")[0].owner, "user-b");
}

TEST_F(RecordingRowsTest, UnknownTextsTakeTheirFallbacksAndBrokenRowsAreTypedErrors) {
    queue->write([](Database& db) {
        // Raw SQL is used because 'ogg' is not a file type the enum can write. Reading maps it to
        // unknown and keeps the row.
        db.execute("INSERT INTO recording (id, created, service_id, uri, duration, fileType, recordingType) "
                   "VALUES ('odd', '', '', '', 1, 'ogg', 'voiceRecording')");
    });
    auto rows = fetch(RecordingType::voiceRecording);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].filetype, FileType::unknown);
    // A row missing a required field, or with nested lists that are not JSON.
    queue->write([](Database& db) {
        // Leaves out service_id and uri. The table accepts the row, so the error appears only on
        // reading.
        db.execute("INSERT INTO recording (id, created, duration, fileType, recordingType) "
                   "VALUES ('no-uri', '', 1, 'm4a', 'event')");
        db.execute("INSERT INTO recording (id, created, service_id, uri, duration, fileType, recordingType, "
                   "memoCategories) VALUES ('bad-lists', '', '', '', 1, 'm4a', 'phoneRecording', '{')");
    });
    // The two broken rows have different types, so each fetch meets one of them. A single
    // undecodable row makes the whole fetch throw instead of being skipped.
    EXPECT_THROW(fetch(RecordingType::event), platform::db::RowDecodingError);
    EXPECT_THROW(fetch(RecordingType::phoneRecording), platform::db::RowDecodingError);
}

TEST_F(RecordingRowsTest, DeleteSaveAndLabel) {
    queue->write([](Database& db) {
        Recording::insertLocal(db, "v", Date(), "before", 1, FileType::m4a, RecordingType::voiceRecording, owner);
        EXPECT_TRUE(Recording::deleteByID(db, "v"));
        // Deleting an id that is already gone reports false and does not throw.
        EXPECT_FALSE(Recording::deleteByID(db, "v"));

        Recording r = backendRecording("s", RecordingType::voiceRecording);
        Recording::save(db, r);  // inserted
        r.label = "saved";
        // An empty list is a value of its own: it must come back as an empty list, not as an
        // absent one.
        r.memoCategories = std::vector<std::string>{};
        Recording::save(db, r);  // updated in place
        Recording::updateLabel(db, "s", "relabelled");
    });
    auto rows = fetch(RecordingType::voiceRecording);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "relabelled");
    EXPECT_EQ(rows[0].memoCategories, std::vector<std::string>{});
    // Relabelling an unknown id throws, unlike deleting one, and the error leaves through the
    // queue's write call.
    try {
        queue->write([](Database& db) { Recording::updateLabel(db, "missing", "x"); });
        FAIL();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.localizedDescription(), "Can't find recording");
    }
}

TEST_F(RecordingRowsTest, MemoCategoriesAppendAndRemoveInOrder) {
    std::vector<std::optional<std::vector<std::string>>> seen;
    // Records the list handed to the callback after each change, so the intermediate states can be
    // compared in order.
    auto record = [&](const Recording& r) { seen.push_back(r.memoCategories); };
    queue->write([&](Database& db) {
        Recording::insertLocal(db, "m", Date(), std::nullopt, 1, FileType::m4a, RecordingType::voiceRecording, owner);
        Recording::removeMemoCategory(db, "m", "x", record);  // absent list: stored empty
        // "a" is added twice and both copies are kept, since adding does not remove duplicates.
        for (const char* list : {"a", "b", "a", "c"}) Recording::addMemoCategory(db, "m", list, record);
        // Removing takes out each match, not just the first: a, b, a, c becomes b, c.
        Recording::removeMemoCategory(db, "m", "a", record);
    });
    using L = std::vector<std::string>;
    EXPECT_THAT(seen, ElementsAre(L{}, L{"a"}, L{"a", "b"}, L{"a", "b", "a"}, L{"a", "b", "a", "c"}, L{"b", "c"}));
    EXPECT_EQ(fetch(RecordingType::voiceRecording)[0].memoCategories, (L{"b", "c"}));

    int calls = 0;
    // With no such row, the call throws before the callback is told anything.
    EXPECT_THROW(queue->write([&](Database& db) { Recording::addMemoCategory(db, "missing", "a", [&](auto&) { ++calls; }); }),
                 ApiError);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quorvo::sdk
