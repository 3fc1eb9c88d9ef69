#pragma once
// The holder of the local database: "db.sqlite" in the documents directory,
// reached through one serialising queue. It keeps the recordings made on the
// device ("recording") and the transcripts ("transcriptionObject").
//
// `setupDatabase()` opens the file and runs the migrations "recording_v1",
// "recording_v2", "recording_v3", "transcription_v1" and "recording_v4", in
// that order and each once per file. "recording_v4" gives every recording
// row an "owner" (the id of the account that made it on this device); rows
// made before it have none until an account adopts them (the recordings
// service's local owner). The queue is published in `dbQueue()` only once every
// migration has succeeded: when opening or migrating fails the error is
// thrown, `dbQueue()` stays absent, and the users of the database see it as
// not open rather than working on a half-migrated schema. A file with the
// tables of a known version but no record of its migrations is adopted; one
// whose tables match no known version is moved aside to
// "db.sqlite.unrecognized-<n>", reported, and replaced by a new database.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/database/DatabaseMigrator.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace quorvo::db {

class DatabaseManager {
public:
    static constexpr std::string_view fileName = "db.sqlite";

    using NamedMigration = std::pair<std::string, platform::db::DatabaseMigrator::Migration>;

    /// The process-wide instance, created on first use.
    static DatabaseManager& shared();

    /// The open queue, or nullptr while the database is not open.
    std::shared_ptr<platform::db::DatabaseQueue> dbQueue() const;
    void setDbQueue(std::shared_ptr<platform::db::DatabaseQueue> queue);

    /// Opens Documents/db.sqlite and migrates it; throws the file manager's
    /// or the database's error.
    static void setupDatabase();

    /// The five migrations, in registration order.
    static const std::vector<NamedMigration>& migrations();
    /// A migrator holding them.
    static platform::db::DatabaseMigrator migrator();

private:
    DatabaseManager() = default;

    mutable std::mutex mutex_;
    std::shared_ptr<platform::db::DatabaseQueue> dbQueue_;
};

}  // namespace quorvo::db
