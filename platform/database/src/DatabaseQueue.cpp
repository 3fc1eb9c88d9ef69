#include "platform/database/DatabaseQueue.hpp"

#include <filesystem>
#include <string_view>

#include "Connection.hpp"
#include "platform/core/Fatal.hpp"

namespace platform::db {
namespace {

/// Holds the queue for the running access and marks the owning thread.
class Ownership {
public:
    Ownership(std::mutex& mutex, std::atomic<std::thread::id>& owner) : lock_(mutex), owner_(owner) {
        owner_.store(std::this_thread::get_id());
    }
    ~Ownership() { owner_.store(std::thread::id()); }
    Ownership(const Ownership&) = delete;
    Ownership& operator=(const Ownership&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    std::atomic<std::thread::id>& owner_;
};

void rollbackQuietly(Database& db) {
    if (!db.isInsideTransaction()) return;
    try {
        db.execute("ROLLBACK TRANSACTION");
    } catch (const DatabaseError&) {
        // SQLite may have rolled back already (an error that ends the
        // transaction); the first error is the one that matters.
    }
}

}  // namespace

DatabaseQueue::DatabaseQueue(const std::filesystem::path& path) : DatabaseQueue(path, Configuration()) {}

DatabaseQueue::DatabaseQueue(const std::filesystem::path& path, Configuration configuration)
    : path_(path.string()), connection_(std::make_unique<detail::Connection>()) {
    connection_->path = path_ == ":memory:" ? std::string() : path_;
    std::error_code missing;
    const bool fresh = connection_->path.empty() || std::filesystem::file_size(path, missing) == 0 || missing;
    int rc = sqlite3_open_v2(path_.c_str(), &connection_->handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        DatabaseError error = connection_->error(rc, "");
        throw DatabaseError(error.extendedResultCode(), error.message() + " (" + path_ + ")");
    }
    sqlite3_extended_result_codes(connection_->handle, 1);
    sqlite3_busy_timeout(connection_->handle, static_cast<int>(configuration.busyTimeout.count()));
    Database db(*connection_);
    // Reading the schema fails at once for a file that is not a database.
    db.fetchOne("SELECT count(*) FROM sqlite_master");
    db.execute("PRAGMA foreign_keys = ON");
    if (!configuration.journalMode.empty()) {
        // PRAGMA takes no bound parameter: the mode is one of SQLite's words.
        static constexpr const char* modes[] = {"WAL", "DELETE", "TRUNCATE", "PERSIST", "MEMORY", "OFF"};
        const char* chosen = nullptr;
        for (const char* mode : modes) {
            if (configuration.journalMode == mode) chosen = mode;
        }
        if (!chosen) throw DatabaseError(DatabaseError::SQLITE_MISUSE_CODE, "unknown journal mode");
        // A new, empty file changes its journal without flushing the files
        // of that one commit: until it is done the file holds nothing to lose.
        if (fresh) db.execute("PRAGMA synchronous = OFF");
        // SQLite answers with the mode it took, which may not be the one asked
        // for (an in-memory database, a file system without shared memory).
        const auto taken = db.fetchOne(std::string("PRAGMA journal_mode = ") + chosen);
        // In write-ahead mode a commit is not flushed to disk by itself: the
        // log is, at each checkpoint. A crash of the program loses nothing;
        // a power loss may lose the last commits but never corrupts the file.
        // A new file's first write (it starts the log) does not flush the new
        // log and its folder either: nothing before it can be lost, and the
        // log is flushed whole before its first checkpoint.
        const bool wal = taken && taken->text("journal_mode") == "wal";
        if (wal && fresh) {
            connection_->fillingNewFile = true;
        } else {
            db.execute(wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
        }
    }
}

DatabaseQueue::~DatabaseQueue() = default;

std::string DatabaseQueue::journalMode() {
    return inDatabase([](Database& db) { return db.fetchOne("PRAGMA journal_mode")->text("journal_mode"); });
}

void DatabaseQueue::perform(Access access, const std::function<void(Database&)>& body) {
    if (owner_.load() == std::this_thread::get_id()) {
        fatalError("Database methods are not reentrant.");
    }
    Ownership ownership(mutex_, owner_);
    // However a new file's first access ends, later commits are durable.
    struct EndFill {
        detail::Connection& connection;
        ~EndFill() { connection.endFirstFill(); }
    } endFill{*connection_};
    Database db(*connection_);
    switch (access) {
        case Access::plain: body(db); return;
        case Access::read: {
            db.execute("BEGIN DEFERRED TRANSACTION");
            db.execute("PRAGMA query_only = 1");
            try {
                body(db);
            } catch (...) {
                rollbackQuietly(db);
                db.execute("PRAGMA query_only = 0");
                throw;
            }
            db.execute("PRAGMA query_only = 0");
            if (db.isInsideTransaction()) db.execute("COMMIT TRANSACTION");
            return;
        }
        case Access::write: {
            db.execute("BEGIN IMMEDIATE TRANSACTION");
            try {
                body(db);
                if (db.isInsideTransaction()) db.execute("COMMIT TRANSACTION");
            } catch (...) {
                rollbackQuietly(db);
                throw;
            }
            return;
        }
    }
}

}  // namespace platform::db
