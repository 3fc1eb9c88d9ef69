// 10,000 voice recordings made on the device in the local database file
// (migrated schema, WAL journal, on disk in a temporary directory):
//  - InsertLocal: one write transaction of 10,000 Recording::insertLocal
//    rows into a fresh file (the time of the commit included);
//  - FetchByType: Recording::fetchByType(voiceRecording), newest first, from
//    a file holding the 10,000 rows beside 1,000 of another type;
//  - LocalCalls: the same rows as calls through RecordingsService::localCalls.
// Beside the first two, the baselines: the same work with raw SQLite calls on
// a connection of the same file (migrated the same way, WAL, synchronous
// NORMAL as the queue sets it): one prepared
// INSERT stepped 10,000 times in one BEGIN IMMEDIATE transaction, and one
// prepared SELECT whose rows are mapped by hand into the same Recording
// values (the same texts, enumerations, dates and optional columns).
//  - RawSQLiteInsert, RawSQLiteFetch: the baselines.
//  - InsertOverRawSQLite, FetchOverRawSQLite: both, alternately, in the same
//    run; "ratio" is the median of the pairs' component/baseline times.
// Items per second count recordings.
#include <benchmark/benchmark.h>

#include "bench/TempDir.hpp"
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "bench/Paired.hpp"
#include "bench/Options.hpp"

namespace {

using quorvo::sdk::FileType;
using quorvo::sdk::Recording;
using quorvo::sdk::RecordingType;

// Times writing and reading generated recordings through Recording and a DatabaseQueue, and the
// same work on a plain SQLite connection. migratedQueue makes a file with the schema, and the
// insert helpers fill it by the same formulas on both sides, so the figures compare equal work.
// RawConnection creates no tables and needs a file that migratedQueue has already prepared. The
// fetch benchmarks check the row count before a result counts. The number of rows is read when a
// benchmark runs, so the command line must have been taken by then.
const bench::Option recordingsOption("recordings", 10'000, "local recordings inserted and fetched");
int recordings() { return static_cast<int>(recordingsOption.value()); }
std::size_t expectedRows() { return static_cast<std::size_t>(recordings()); }
/// The newest of the rows fetched.
std::string newestID() { return "voice-" + std::to_string(recordings() - 1); }
/// The account all the rows belong to.
const std::string kOwner = "account-1";

// Removing the file first lets the insert benchmarks reuse one name in each iteration and still
// start from an empty table. The raw benchmarks drop the returned pointer and open their own
// connection to the migrated file.
std::shared_ptr<platform::db::DatabaseQueue> migratedQueue(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    auto queue = std::make_shared<platform::db::DatabaseQueue>(file);
    quorvo::db::DatabaseManager::migrator().migrate(*queue);
    return queue;
}

// Row i is dated i seconds after the reference date, so the highest index is the newest. Every
// third label is missing and durations cycle from 30 to 629: row 600 has no label and lasts 30,
// row 601 is "Memo 601" and lasts 31. rawInsertRecordings repeats these formulas, so change both
// together.
void insertRecordings(platform::db::Database& db, int count, RecordingType type, const std::string& prefix) {
    for (int i = 0; i < count; ++i) {
        Recording::insertLocal(db, prefix + std::to_string(i), platform::Date::withTimeIntervalSinceReferenceDate(i),
                               i % 3 ? std::optional<std::string>("Memo " + std::to_string(i)) : std::nullopt,
                               30.0 + i % 600, FileType::m4a, type, kOwner);
    }
}

// The phone rows give the type filter something to reject. With 10,000 recordings the table holds
// 11,000 rows; the division is whole, so a size below 10 adds no phone rows. The file name is also
// used by the raw fetch benchmarks, which open the same file.
std::shared_ptr<platform::db::DatabaseQueue> filledQueue(const bench::TempDir& dir) {
    auto queue = migratedQueue(dir.file("filled.sqlite"));
    queue->write([](platform::db::Database& db) {
        insertRecordings(db, recordings(), RecordingType::voiceRecording, "voice-");
        insertRecordings(db, recordings() / 10, RecordingType::phoneRecording, "phone-");
    });
    return queue;
}

void BM_InsertLocal(benchmark::State& state) {
    bench::TempDir dir("localdb");
    for (auto _ : state) {
        // Deleting the old file and running the migrations happen with the clock stopped, so the
        // iteration measures the write and not the schema.
        state.PauseTiming();
        auto queue = migratedQueue(dir.file("insert.sqlite"));
        state.ResumeTiming();
        queue->write([](platform::db::Database& db) {
            insertRecordings(db, recordings(), RecordingType::voiceRecording, "voice-");
        });
    }
    state.SetItemsProcessed(state.iterations() * recordings());
}
// The count is fixed because paused time does not count towards the library's minimum time: left
// to choose, it could repeat the untimed migration many more times.
BENCHMARK(BM_InsertLocal)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FetchByType(benchmark::State& state) {
    bench::TempDir dir("localdb");
    auto queue = filledQueue(dir);
    for (auto _ : state) {
        auto rows = queue->read(
            [](platform::db::Database& db) { return Recording::fetchByType(db, RecordingType::voiceRecording, kOwner); });
        // The size is compared first, and at least one row is expected, so front() is not reached
        // on an empty result. With 10,000 recordings the first row must be voice-9999, which also
        // proves the descending order.
        if (rows.size() != expectedRows() || rows.front().id != newestID()) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * recordings());
}
BENCHMARK(BM_FetchByType)->Unit(benchmark::kMillisecond);

void BM_LocalCalls(benchmark::State& state) {
    bench::TempDir dir("localdb");
    // The queue is installed in the shared manager before the service is asked for calls, and the
    // owner set below matches the one the rows were written with.
    quorvo::db::DatabaseManager::shared().setDbQueue(filledQueue(dir));
    quorvo::sdk::RecordingsService service{std::weak_ptr<quorvo::sdk::SDKContext>()};
    service.setLocalOwner(kOwner);
    for (auto _ : state) {
        auto calls = service.localCalls();
        if (calls.size() != expectedRows()) state.SkipWithError("wrong calls");
        benchmark::DoNotOptimize(calls);
    }
    // The shared manager outlives this function while the temporary folder does not, so the queue
    // is taken out before dir removes the files under it.
    quorvo::db::DatabaseManager::shared().setDbQueue(nullptr);
    state.SetItemsProcessed(state.iterations() * recordings());
}
BENCHMARK(BM_LocalCalls)->Unit(benchmark::kMillisecond);

// A raw SQLite connection, opened as the database queue opens its file.
class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path& file) {
        // SQLITE_OPEN_NOMUTEX leaves out the connection's own locking, so a connection must not be
        // used by two threads at once.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + file.string());
        }
        // A lock held by another connection is waited for up to 5 seconds before SQLite reports
        // the file as busy. In the fetch benchmarks the queue stays open on the same file.
        sqlite3_busy_timeout(db_, 5000);
        // SQLite keeps this setting per connection, not in the file, so it has to be made on each
        // one opened.
        exec("PRAGMA foreign_keys = ON");
        exec("PRAGMA journal_mode = WAL");
        // The durability the database queue runs its write-ahead files at:
        // commits flushed at checkpoints, not each one.
        exec("PRAGMA synchronous = NORMAL");
    }
    ~RawConnection() { sqlite3_close_v2(db_); }
    // A copy would hold the same handle, and both destructors would close it.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // The caller owns the statement and must finalize it. The persistent flag tells SQLite that
    // the statement will be kept and reused, as the insert loop does.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        return statement;
    }

private:
    sqlite3* db_ = nullptr;
};

// Indexes start at 1. The length is passed because a string_view need not end in a zero byte, and
// SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller's string may be gone
// by the time the statement is stepped.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The same rows as insertRecordings, bound by hand.
void rawInsertRecordings(RawConnection& connection, int count, RecordingType type, const std::string& prefix) {
    // IMMEDIATE takes the write lock here and not at the first insert. One transaction around the
    // loop means one commit for all the rows.
    connection.exec("BEGIN IMMEDIATE TRANSACTION");
    sqlite3_stmt* insert = connection.prepare(
        "INSERT INTO \"recording\" (\"id\", \"created\", \"dateCreated\", \"service_id\", \"uri\", \"label\", "
        "\"duration\", \"fileType\", \"recordingType\", \"memoCategories\", \"owner\") "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
        const std::string id = prefix + std::to_string(i);
        const std::optional<std::string> label =
            i % 3 ? std::optional<std::string>("Memo " + std::to_string(i)) : std::nullopt;
        bindText(insert, 1, id);
        bindText(insert, 2, "");
        sqlite3_bind_double(insert, 3, platform::Date::withTimeIntervalSinceReferenceDate(i).timeIntervalSinceReferenceDate());
        bindText(insert, 4, "");
        bindText(insert, 5, "");
        if (label) {
            bindText(insert, 6, *label);
        } else {
            // Bindings survive sqlite3_reset, so the missing label has to be bound as NULL:
            // without this, row 3 would be stored with "Memo 2" left from the row before.
            sqlite3_bind_null(insert, 6);
        }
        sqlite3_bind_double(insert, 7, 30.0 + i % 600);
        bindText(insert, 8, quorvo::sdk::rawValue(FileType::m4a));
        bindText(insert, 9, quorvo::sdk::rawValue(type));
        sqlite3_bind_null(insert, 10);
        bindText(insert, 11, kOwner);
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("insert failed");
        // A finished statement has to be reset before new values can be bound to it for the next
        // row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    connection.exec("COMMIT TRANSACTION");
}

// Columns count from 0, unlike bindings. The text is asked for before its size, so the size is
// that of the UTF-8 form. SQLite's pointer lasts only until the next step or finalize, hence the
// copy. NULL becomes an empty string, so callers that must tell the two apart check the column
// type first.
std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// The rows of one type, newest first, mapped by hand as Recording::fetchByType maps them.
std::vector<Recording> rawFetchByType(RawConnection& connection, RecordingType type) {
    std::vector<Recording> out;
    connection.exec("BEGIN DEFERRED TRANSACTION");
    // The reads below go by position, so a column added or moved here must be changed there too.
    sqlite3_stmt* select = connection.prepare(
        "SELECT \"id\", \"created\", \"service_id\", \"uri\", \"duration\", \"filetype\", \"recordingType\", "
        "\"dateCreated\", \"label\", \"memoCategories\", \"owner\" FROM \"recording\" "
        "WHERE \"owner\" = ? AND \"recordingType\" = ? ORDER BY \"dateCreated\" DESC");
    bindText(select, 1, kOwner);
    bindText(select, 2, quorvo::sdk::rawValue(type));
    // Anything but a row ends the loop, an error as well as the normal end; the callers notice a
    // short result by comparing the row count.
    while (sqlite3_step(select) == SQLITE_ROW) {
        Recording r;
        r.id = columnText(select, 0);
        r.created = columnText(select, 1);
        r.serviceID = columnText(select, 2);
        r.uri = columnText(select, 3);
        r.duration = sqlite3_column_double(select, 4);
        r.filetype = quorvo::sdk::fileTypeFromText(columnText(select, 5));
        // Columns that may be NULL are tested before they are read, so the field keeps its default
        // and is not given a converted empty text or zero.
        if (sqlite3_column_type(select, 6) != SQLITE_NULL) {
            r.recordingType = quorvo::sdk::recordingTypeFromText(columnText(select, 6));
        }
        if (sqlite3_column_type(select, 7) != SQLITE_NULL) {
            r.dateCreated = platform::Date::withTimeIntervalSinceReferenceDate(sqlite3_column_double(select, 7));
        }
        if (sqlite3_column_type(select, 8) != SQLITE_NULL) r.label = columnText(select, 8);
        if (sqlite3_column_type(select, 9) != SQLITE_NULL) {
            // The column holds a JSON array of strings; text that is not one makes this throw.
            r.memoCategories = nlohmann::json::parse(columnText(select, 9)).get<std::vector<std::string>>();
        }
        if (sqlite3_column_type(select, 10) != SQLITE_NULL) r.owner = columnText(select, 10);
        out.push_back(std::move(r));
    }
    // The statement is finalized before the commit, so no read is still open when the transaction
    // ends.
    sqlite3_finalize(select);
    connection.exec("COMMIT TRANSACTION");
    return out;
}

void BM_RawSQLiteInsert(benchmark::State& state) {
    bench::TempDir dir("localdb");
    for (auto _ : state) {
        state.PauseTiming();
        migratedQueue(dir.file("raw-insert.sqlite"));
        // Declared inside the loop, the connection is closed before the next iteration deletes and
        // migrates the file again.
        RawConnection connection(dir.file("raw-insert.sqlite"));
        state.ResumeTiming();
        rawInsertRecordings(connection, recordings(), RecordingType::voiceRecording, "voice-");
    }
    state.SetItemsProcessed(state.iterations() * recordings());
}
BENCHMARK(BM_RawSQLiteInsert)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RawSQLiteFetch(benchmark::State& state) {
    bench::TempDir dir("localdb");
    auto queue = filledQueue(dir);
    RawConnection connection(dir.file("filled.sqlite"));
    for (auto _ : state) {
        auto rows = rawFetchByType(connection, RecordingType::voiceRecording);
        if (rows.size() != expectedRows() || rows.front().id != newestID()) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * recordings());
}
BENCHMARK(BM_RawSQLiteFetch)->Unit(benchmark::kMillisecond);

void BM_InsertOverRawSQLite(benchmark::State& state) {
    bench::TempDir dir("localdb");
    // Each side into a freshly migrated file of its own, set up untimed.
    bench::runPaired(
        state,
        [&] {
            // The queue is made before secondsOf starts and released after it has returned, so
            // neither opening nor closing the file is in the measured seconds.
            auto queue = migratedQueue(dir.file("insert.sqlite"));
            return bench::secondsOf([&] {
                queue->write([](platform::db::Database& db) {
                    insertRecordings(db, recordings(), RecordingType::voiceRecording, "voice-");
                });
            });
        },
        [&] {
            migratedQueue(dir.file("raw-insert.sqlite"));
            RawConnection connection(dir.file("raw-insert.sqlite"));
            return bench::secondsOf(
                [&] { rawInsertRecordings(connection, recordings(), RecordingType::voiceRecording, "voice-"); });
        });
}
// Manual time is required because runPaired reports each pair through SetIterationTime. With an
// odd count the median is a real pair: the fifth of nine ratios once sorted.
BENCHMARK(BM_InsertOverRawSQLite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

void BM_FetchOverRawSQLite(benchmark::State& state) {
    bench::TempDir dir("localdb");
    auto queue = filledQueue(dir);
    RawConnection connection(dir.file("filled.sqlite"));
    const auto component = [&] {
        // The count is kept outside the timed call so that the check is not measured. The rows
        // themselves are freed inside it, on this side and in the baseline alike.
        std::size_t rows = 0;
        const double seconds = bench::secondsOf([&] {
            rows = queue->read([](platform::db::Database& db) {
                return Recording::fetchByType(db, RecordingType::voiceRecording, kOwner);
            }).size();
        });
        // A negative time makes runPaired skip the run with an error, so a wrong row count cannot
        // turn into a ratio.
        return rows == expectedRows() ? seconds : -1.0;
    };
    const auto baseline = [&] {
        std::size_t rows = 0;
        const double seconds =
            bench::secondsOf([&] { rows = rawFetchByType(connection, RecordingType::voiceRecording).size(); });
        return rows == expectedRows() ? seconds : -1.0;
    };
    bench::runPaired(state, component, baseline);
}
BENCHMARK(BM_FetchOverRawSQLite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
