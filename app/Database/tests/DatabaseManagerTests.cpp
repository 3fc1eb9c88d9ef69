/*
 * Runs the real set-up against files in a temporary container and checks what ends up on disk and
 * in the shared manager. The tests start from a missing file, a partly or fully migrated one, one
 * without its migration record, one with unknown tables, or one that is no database. Prepared
 * files are built from the same migration list the app uses, then closed before setupDatabase()
 * opens them. The shared queue is process-wide state, so tests that set up twice clear it in
 * between.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "platform/database/DatabaseError.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::db {
namespace {

using platform::db::ColumnInfo;
using platform::db::Database;
using platform::db::DatabaseQueue;
using platform::db::Row;
using ::testing::ElementsAre;

class DatabaseManagerTest : public ::testing::Test {
protected:
    // The path is spelled out here instead of being taken from the manager, so the tests also pin
    // the file's location and name.
    std::filesystem::path file() const { return world.containerRoot() / "Documents" / "db.sqlite"; }

    /// A file migrated by the first `count` migrations only.
    void prepareFile(std::size_t count, const std::function<void(Database&)>& extra = {}) {
        std::filesystem::create_directories(file().parent_path());
        // A local queue, so the file is closed again when the helper returns and the set-up under
        // test opens it afresh.
        DatabaseQueue q(file());
        platform::db::DatabaseMigrator m;
        // Taking names and bodies from the app's own list keeps the prepared schema and its record
        // equal to what the app would have written. A count of 2, for example, registers
        // "recording_v1" and "recording_v2".
        for (std::size_t i = 0; i < count; ++i) m.registerMigration(DatabaseManager::migrations()[i].first,
                                                                    DatabaseManager::migrations()[i].second);
        m.migrate(q);
        // Runs after the migrations, so it can fill the tables or spoil the schema they left.
        if (extra) q.write(extra);
    }
    // Rows get rising rowids as they are inserted, so sorting by rowid gives the order in which
    // the migrations were recorded.
    static std::vector<std::string> appliedInOrder(DatabaseQueue& q) {
        std::vector<std::string> out;
        q.read([&](Database& db) {
            for (const Row& r : db.fetchAll("SELECT identifier FROM database_migrations ORDER BY rowid")) {
                out.push_back(r.text("identifier"));
            }
        });
        return out;
    }
    // Includes the SQL text of every table and index, so a changed column shows up as well as an
    // added or removed object.
    static std::vector<Row> schema(DatabaseQueue& q) {
        return q.read([](Database& db) { return db.fetchAll("SELECT type, name, sql FROM sqlite_master ORDER BY name"); });
    }

    platform::test::World world;
};

TEST_F(DatabaseManagerTest, SetupCreatesTheFileWithTheFiveMigrationsInOrder) {
    EXPECT_EQ(DatabaseManager::shared().dbQueue(), nullptr);
    DatabaseManager::setupDatabase();
    auto q = DatabaseManager::shared().dbQueue();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->path(), file().string());
    // Write-ahead mode is why a database may have "-wal" and "-shm" files next to it, which have
    // to be moved along when it is set aside.
    EXPECT_EQ(q->journalMode(), "wal");
    EXPECT_THAT(appliedInOrder(*q), ElementsAre("recording_v1", "recording_v2", "recording_v3", "transcription_v1", "recording_v4"));
    q->read([](Database& db) {
        // The third value marks NOT NULL, and the trailing 1 on the key columns below is the place
        // in the primary key. An empty type is a column declared without one. "label",
        // "memoCategories" and "owner" come last because ALTER TABLE appends.
        EXPECT_THAT(db.columns("recording"),
                    ElementsAre(ColumnInfo{"id", "TEXT", true}, ColumnInfo{"service_id", "TEXT"}, ColumnInfo{"uri", "TEXT"},
                                ColumnInfo{"created", "TEXT", true}, ColumnInfo{"dateCreated", "DATE"},
                                ColumnInfo{"duration", "DOUBLE", true}, ColumnInfo{"fileType", "TEXT", true},
                                ColumnInfo{"recordingType", "TEXT", true}, ColumnInfo{"label", "TEXT"},
                                ColumnInfo{"memoCategories", ""}, ColumnInfo{"owner", "TEXT"}));
        EXPECT_THAT(db.columns("transcriptionObject"),
                    ElementsAre(ColumnInfo{"uuid", "TEXT", false, std::nullopt, 1}, ColumnInfo{"words", "BLOB"},
                                ColumnInfo{"transcriptionData", ""}, ColumnInfo{"tempTranscriptionData", ""},
                                ColumnInfo{"text", "TEXT"}, ColumnInfo{"status", "TEXT"}));
        EXPECT_THAT(db.columns("transcriptionData"),
                    ElementsAre(ColumnInfo{"transcription_id", "TEXT", false, std::nullopt, 1},
                                ColumnInfo{"call_id", "TEXT"}, ColumnInfo{"date_created", "TEXT"},
                                ColumnInfo{"transcription", ""}));
        EXPECT_THAT(db.columns("transcriptionResult"),
                    ElementsAre(ColumnInfo{"start_time", "DOUBLE"}, ColumnInfo{"speaker", "INTEGER"},
                                ColumnInfo{"speaker_label", "TEXT"}, ColumnInfo{"end_time", "DOUBLE"},
                                ColumnInfo{"transcript", "TEXT"}, ColumnInfo{"timeStamp", "TEXT"}));
    });
    // "id" replaces on conflict; "uuid" too.
    q->write([](Database& db) {
        // Both tables get the same key twice with different contents. Without the conflict clauses
        // the second pass would throw.
        for (const char* uri : {"first", "second"}) {
            db.execute("INSERT INTO recording (id, uri, created, duration, fileType, recordingType) VALUES (?, ?, '', 1, "
                       "'m4a', 'voiceRecording')",
                       {"r1", uri});
            db.execute("INSERT INTO transcriptionObject (uuid, words, status) VALUES (?, '[]', ?)", {"c1", uri});
        }
    });
    q->read([](Database& db) {
        auto rows = db.fetchAll("SELECT uri FROM recording");
        ASSERT_EQ(rows.size(), 1u);
        // The surviving value tells replacing from ignoring: one row would remain in both cases,
        // but an ignored insert would have left "first".
        EXPECT_EQ(rows[0].text("uri"), "second");
        EXPECT_EQ(db.fetchAll("SELECT * FROM transcriptionObject").size(), 1u);
    });
}

TEST_F(DatabaseManagerTest, SetupOnAFullyMigratedFileChangesNothing) {
    DatabaseManager::setupDatabase();
    auto first = DatabaseManager::shared().dbQueue();
    first->write([](Database& db) {
        db.execute("INSERT INTO recording (id, created, duration, fileType, recordingType) VALUES (?, '', 1, 'mp3', 'event')",
                   {"kept"});
    });
    auto before = schema(*first);
    auto appliedBefore = appliedInOrder(*first);
    // Both owners, the local one and the manager's, have to let go; otherwise the first queue
    // would still be open while the second set-up runs.
    first.reset();
    DatabaseManager::shared().setDbQueue(nullptr);

    DatabaseManager::setupDatabase();
    auto q = DatabaseManager::shared().dbQueue();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(schema(*q), before);
    EXPECT_EQ(appliedInOrder(*q), appliedBefore);
    EXPECT_EQ(q->read([](Database& db) { return db.fetchAll("SELECT id FROM recording").size(); }), 1u);
}

TEST_F(DatabaseManagerTest, SetupOnAFileWithTheFirstTwoRunsTheOthersInOrder) {
    // The file records two of the five migrations, so the set-up has "recording_v3",
    // "transcription_v1" and "recording_v4" left to run. Running the first again would fail on the
    // existing table.
    prepareFile(2);
    DatabaseManager::setupDatabase();
    auto q = DatabaseManager::shared().dbQueue();
    ASSERT_NE(q, nullptr);
    EXPECT_THAT(appliedInOrder(*q), ElementsAre("recording_v1", "recording_v2", "recording_v3", "transcription_v1", "recording_v4"));
    EXPECT_TRUE(q->read([](Database& db) { return db.tableExists("transcriptionResult"); }));
}

// A database of the version before owners: every row and transcript stays,
// each recording row without an owner, and the owner's index is made.
TEST_F(DatabaseManagerTest, AFileOfTheVersionBeforeOwnersGetsTheOwnerColumnAndKeepsEveryRow) {
    // Four migrations are all but "recording_v4", which gives a file with transcripts but no owner
    // column.
    prepareFile(4, [](Database& db) {
        for (const char* id : {"memo-1", "memo-2"}) {
            db.execute("INSERT INTO recording (id, created, dateCreated, duration, fileType, recordingType, label, "
                       "memoCategories) VALUES (?, '', 100, 5, 'm4a', 'voiceRecording', ?, '[\"work\"]')",
                       {id, std::string("label of ") + id});
        }
        db.execute("INSERT INTO transcriptionObject (uuid, text) VALUES ('memo-1', 'hello')");
    });
    DatabaseManager::setupDatabase();
    auto q = DatabaseManager::shared().dbQueue();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(appliedInOrder(*q).back(), "recording_v4");
    q->read([](Database& db) {
        const auto rows = db.fetchAll("SELECT id, label, memoCategories, owner FROM recording ORDER BY id");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].text("label"), "label of memo-1");
        EXPECT_EQ(rows[1].text("memoCategories"), "[\"work\"]");
        // Absent, not empty: the added column has no default, so the rows that were there hold
        // NULL.
        for (const auto& row : rows) EXPECT_EQ(row.optionalText("owner"), std::nullopt);
        EXPECT_EQ(db.fetchAll("SELECT text FROM transcriptionObject").size(), 1u);
        EXPECT_EQ(db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'recording_owner'").size(),
                  1u);
    });
}

TEST_F(DatabaseManagerTest, AFailedMigrationLeavesTheDatabaseUnavailable) {
    // A file whose "recording" already has the column that "recording_v3" adds.
    prepareFile(2, [](Database& db) { db.execute("ALTER TABLE recording ADD COLUMN memoCategories"); });
    // Puts a working queue in place first. The nullptr checked after the failure then proves that
    // the failed set-up removed it, not merely that none had been set.
    DatabaseManager::shared().setDbQueue(std::make_shared<DatabaseQueue>(":memory:"));
    try {
        DatabaseManager::setupDatabase();
        FAIL();
    } catch (const platform::db::DatabaseError& e) {
        EXPECT_THAT(e.message(), ::testing::HasSubstr("duplicate column name: memoCategories"));
    }
    EXPECT_EQ(DatabaseManager::shared().dbQueue(), nullptr);
    // The manager has no queue now, so the file is opened directly. Its record stops at the second
    // migration, and the missing transcription table shows that nothing after the failing third
    // one ran.
    DatabaseQueue q(file());
    EXPECT_THAT(appliedInOrder(q), ElementsAre("recording_v1", "recording_v2"));
    EXPECT_FALSE(q.read([](Database& db) { return db.tableExists("transcriptionObject"); }));
}

TEST_F(DatabaseManagerTest, AFileThatIsNoDatabaseIsReportedAndLeftAlone) {
    std::filesystem::create_directories(file().parent_path());
    // 2048 bytes of "x" lack the header of an SQLite file. The unchanged size at the original path
    // shows that this case is neither set aside nor replaced, unlike a readable file with unknown
    // tables.
    std::ofstream(file(), std::ios::binary) << std::string(2048, 'x');
    EXPECT_THROW(DatabaseManager::setupDatabase(), platform::db::DatabaseError);
    EXPECT_EQ(DatabaseManager::shared().dbQueue(), nullptr);
    EXPECT_EQ(std::filesystem::file_size(file()), 2048u);
}

TEST_F(DatabaseManagerTest, AFileWithTheTablesOfAKnownVersionButNoRecordIsAdopted) {
    // Each number is a count of migrations: 1 is the first table alone, 4 is the schema before
    // owners and 5 is the complete one.
    for (std::size_t version : {1u, 2u, 4u, 5u}) {
        SCOPED_TRACE(version);
        // Every pass needs an empty directory, or the file of the pass before would be adopted
        // instead of the new one.
        std::filesystem::remove_all(file().parent_path());
        prepareFile(version, [](Database& db) {
            // Removes the record but leaves the tables, so the version can be told from their
            // shape alone.
            db.execute("DROP TABLE database_migrations");
            db.execute(
                "INSERT INTO recording (id, created, duration, fileType, recordingType) "
                "VALUES ('memo-1', '2024-01-01', 3.5, 'm4a', 'voiceRecording')");
        });
        DatabaseManager::setupDatabase();
        auto q = DatabaseManager::shared().dbQueue();
        ASSERT_NE(q, nullptr);
        // All five must be recorded whatever the start. For version 2, the first two have to be
        // noted without being run, since adding "label" again would fail, while the other three
        // really run.
        EXPECT_THAT(appliedInOrder(*q),
                    ElementsAre("recording_v1", "recording_v2", "recording_v3", "transcription_v1", "recording_v4"));
        EXPECT_EQ(q->read([](Database& db) { return db.fetchAll("SELECT id FROM recording").size(); }), 1u)
            << "the recordings are kept";
        EXPECT_TRUE(q->read([](Database& db) { return db.tableExists("transcriptionResult"); }));
        DatabaseManager::shared().setDbQueue(nullptr);
    }
}

TEST_F(DatabaseManagerTest, AFileWithUnknownTablesAndNoRecordIsSetAsideReportedAndReplaced) {
    // Two passes, because the second one meets the kept file of the first and must choose another
    // number.
    for (int n = 1; n <= 2; ++n) {
        std::filesystem::create_directories(file().parent_path());
        {
            // The inner scope closes this queue before the set-up has to rename the file.
            DatabaseQueue q(file());
            q.write([](Database& db) {
                db.execute("CREATE TABLE recording (id TEXT)");  // not the shape of any version
                db.execute("INSERT INTO recording (id) VALUES ('kept')");
            });
        }
        // Clears the messages of the set-up before, so the report looked for below has to come
        // from this pass.
        world.console().clear();
        DatabaseManager::setupDatabase();
        auto q = DatabaseManager::shared().dbQueue();
        ASSERT_NE(q, nullptr) << "the app runs on a new database";
        EXPECT_THAT(appliedInOrder(*q),
                    ElementsAre("recording_v1", "recording_v2", "recording_v3", "transcription_v1", "recording_v4"));
        EXPECT_TRUE(world.console().contains("was kept as"));
        const auto aside = file().string() + ".unrecognized-" + std::to_string(n);
        ASSERT_TRUE(std::filesystem::exists(aside)) << "each one kept under its own number";
        // Opening the kept file shows it is still a usable database with its row, not just a name
        // on disk.
        DatabaseQueue kept(aside);
        EXPECT_EQ(kept.read([](Database& db) { return db.fetchAll("SELECT id FROM recording").size(); }), 1u);
        DatabaseManager::shared().setDbQueue(nullptr);
        // With the manager's copy cleared above, this releases the other owner before the file is
        // deleted. The next pass can then create its odd "recording" table in a new file.
        q.reset();
        std::filesystem::remove(file());
    }
}

}  // namespace
}  // namespace quorvo::db
