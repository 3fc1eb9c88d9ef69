/*
 * Opens the app's SQLite file, brings its schema up to date and hands the resulting queue to the
 * rest of the process. setupDatabase() builds a migrator from the fixed list of migrations, runs
 * it on a new queue and stores that queue in the shared instance as its last step. A file with an
 * unknown schema is renamed and a second queue is opened on the same path. Any failure clears the
 * shared queue and reaches the caller, so readers of dbQueue() must expect nullptr.
 */
#include "QuorvoDatabase/DatabaseManager.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/FileManager.hpp"

namespace quorvo::db {

using platform::db::Database;

// The instance is allocated once and not deleted, so the raw pointer held by the reset hook stays
// valid until the process ends. The hook drops the queue but keeps the instance, so references
// handed out earlier still work after a reset.
DatabaseManager& DatabaseManager::shared() {
    static DatabaseManager* instance = [] {
        auto* manager = new DatabaseManager();
        platform::registerResetHook("quorvo::db::DatabaseManager", [manager] { manager->setDbQueue(nullptr); });
        return manager;
    }();
    return *instance;
}

// Returns a shared owner copied under the lock. A caller that keeps it keeps the queue alive even
// after setDbQueue(nullptr), so the file is closed when the last such copy goes.
std::shared_ptr<platform::db::DatabaseQueue> DatabaseManager::dbQueue() const {
    std::lock_guard lock(mutex_);
    return dbQueue_;
}

void DatabaseManager::setDbQueue(std::shared_ptr<platform::db::DatabaseQueue> queue) {
    std::lock_guard lock(mutex_);
    dbQueue_ = std::move(queue);
}

// The order of this list is the order of execution, and later entries alter tables made by earlier
// ones. A migration already recorded in a file is not run there again, so a schema change belongs
// in a new entry at the end.
const std::vector<DatabaseManager::NamedMigration>& DatabaseManager::migrations() {
    static const std::vector<NamedMigration> all{
        {"recording_v1",
         [](Database& db) {
             // Inserting an id that exists deletes the old row and adds a new one. Columns left
             // out of that insert, such as the later "label" or "owner", become NULL rather than
             // keeping their old values.
             db.execute(
                 "CREATE TABLE \"recording\" ("
                 "\"id\" TEXT NOT NULL UNIQUE ON CONFLICT REPLACE, "
                 "\"service_id\" TEXT, "
                 "\"uri\" TEXT, "
                 "\"created\" TEXT NOT NULL, "
                 "\"dateCreated\" DATE, "
                 "\"duration\" DOUBLE NOT NULL, "
                 "\"fileType\" TEXT NOT NULL, "
                 "\"recordingType\" TEXT NOT NULL)");
         }},
        {"recording_v2", [](Database& db) { db.execute("ALTER TABLE \"recording\" ADD COLUMN \"label\" TEXT"); }},
        {"recording_v3", [](Database& db) { db.execute("ALTER TABLE \"recording\" ADD COLUMN \"memoCategories\""); }},
        {"transcription_v1",
         [](Database& db) {
             db.execute(
                 "CREATE TABLE \"transcriptionObject\" ("
                 "\"uuid\" TEXT PRIMARY KEY ON CONFLICT REPLACE, "
                 "\"words\" BLOB, "
                 "\"transcriptionData\", "
                 "\"tempTranscriptionData\", "
                 "\"text\" TEXT, "
                 "\"status\" TEXT)");
             db.execute(
                 "CREATE TABLE \"transcriptionData\" ("
                 "\"transcription_id\" TEXT PRIMARY KEY ON CONFLICT REPLACE, "
                 "\"call_id\" TEXT, "
                 "\"date_created\" TEXT, "
                 "\"transcription\")");
             // This table has no key, so repeated inserts add rows instead of replacing them.
             db.execute(
                 "CREATE TABLE \"transcriptionResult\" ("
                 "\"start_time\" DOUBLE, "
                 "\"speaker\" INTEGER, "
                 "\"speaker_label\" TEXT, "
                 "\"end_time\" DOUBLE, "
                 "\"transcript\" TEXT, "
                 "\"timeStamp\" TEXT)");
         }},
        // Each row belongs to the account that made it on this device; the
        // rows of before have none until the first account signed in after
        // this migration adopts them.
        {"recording_v4",
         [](Database& db) {
             db.execute("ALTER TABLE \"recording\" ADD COLUMN \"owner\" TEXT");
             // With "owner" first, the index serves lookups by owner alone or by owner and type
             // together, but hardly one by type alone.
             db.execute("CREATE INDEX \"recording_owner\" ON \"recording\" (\"owner\", \"recordingType\")");
         }},
    };
    return all;
}

platform::db::DatabaseMigrator DatabaseManager::migrator() {
    platform::db::DatabaseMigrator migrator;
    for (const auto& [name, migration] : migrations()) migrator.registerMigration(name, migration);
    return migrator;
}

namespace {

// Moves the file (with its journal files) to the first free
// "<file>.unrecognized-<n>"; the path it went to, or nothing.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path aside;
    // Counts up from 1 until a name is free: with "db.sqlite.unrecognized-1" present, the file
    // becomes "db.sqlite.unrecognized-2" and the earlier one is not overwritten.
    for (int n = 1;; ++n) {
        aside = file;
        aside += ".unrecognized-" + std::to_string(n);
        if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(file, aside, ec);
    if (ec) return std::nullopt;
    // SQLite finds these files by the database's name plus a suffix, so they must follow it:
    // "db.sqlite-wal" becomes "db.sqlite.unrecognized-1-wal". Left behind, they would lie beside
    // the new database under its name.
    for (const char* suffix : {"-wal", "-shm"}) {
        auto journal = file;
        journal += suffix;
        if (!std::filesystem::exists(journal, ec)) continue;
        auto movedJournal = aside;
        movedJournal += suffix;
        std::filesystem::rename(journal, movedJournal, ec);
    }
    return aside;
}

}  // namespace

void DatabaseManager::setupDatabase() {
    try {
        const auto documents = platform::FileManager::defaultManager()->url(
            platform::SearchPathDirectory::documentDirectory, /*create=*/true);
        const std::string path = documents.appendingPathComponent(fileName).path();
        auto queue = std::make_shared<platform::db::DatabaseQueue>(path);
        try {
            migrator().migrate(*queue);
        } catch (const platform::db::UnrecognizedSchemaError& error) {
            // Tables of no known version and no record of migrations: the
            // file is kept aside, reported, and the app starts on a new one.
            queue.reset();
            // The queue was released just before this, so its hold on the file is gone before the
            // rename.
            const auto aside = setAside(path);
            // Rethrows the schema error into the outer handler, which clears the shared queue; no
            // new database is made over a file that could not be moved.
            if (!aside) throw;
            platform::console::log(platform::console::Level::error,
                                   "The database " + path + " could not be opened (" + error.message() +
                                       "); it was kept as " + aside->string() + " and a new one was created.",
                                   "QuorvoDatabase", "DatabaseManager");
            queue = std::make_shared<platform::db::DatabaseQueue>(path);
            migrator().migrate(*queue);
        }
        shared().setDbQueue(std::move(queue));
    } catch (...) {
        // Nobody works on a file that could not be opened or fully migrated.
        shared().setDbQueue(nullptr);
        throw;
    }
}

}  // namespace quorvo::db
