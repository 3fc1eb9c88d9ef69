// The app's own database, db.sqlite, against sudden death: a burst of voice
// memo rows written through the app's row operations, and the migrations run
// by the app's start over a file of an older version. Both writers open the
// file the way the app does (`DatabaseManager::setupDatabase`), so a writer
// killed while it starts is killed inside the migrations.
#include "AppDatabaseStores.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::crash {
namespace {
namespace fs = std::filesystem;
using platform::db::Database;
using quorvo::db::DatabaseManager;

constexpr std::string_view memoOwner = "owner-1";

std::string memoID(std::uint64_t n) { return "memo-" + std::to_string(n); }
std::string seedID(int n) { return "seed-" + std::to_string(n); }

// The database as the app opens it; once a process, as the app does. A
// container without one gets the older version first, so that the first
// writer migrates it.
std::shared_ptr<platform::db::DatabaseQueue> appQueue() {
    static const auto queue = [] {
        if (!fs::exists(appDatabasePath())) makeOlderAppDatabase();
        DatabaseManager::setupDatabase();
        return DatabaseManager::shared().dbQueue();
    }();
    return queue;
}

void writeMemo(std::uint64_t n) {
    appQueue()->write([n](Database& db) {
        sdk::Recording::insertLocal(db, memoID(n), platform::Date::withTimeIntervalSinceReferenceDate(static_cast<double>(n)), recordText(n),
                                    static_cast<double>(n % 3600), sdk::FileType::m4a,
                                    sdk::RecordingType::voiceRecording, std::string(memoOwner));
    });
}

// Opens the file as a new launch of the app does and checks it: whole, every
// migration applied, the older rows all there, every committed memo there
// and whole.
void checkAppDatabase(const std::vector<std::uint64_t>& committed) {
    try {
        DatabaseManager::setupDatabase();
    } catch (const std::exception& error) {
        FAIL() << "the app's database does not open after the crash: " << error.what();
    }
    auto queue = DatabaseManager::shared().dbQueue();
    ASSERT_NE(queue, nullptr);
    queue->read([&](Database& db) {
        EXPECT_EQ(db.fetchOne("PRAGMA integrity_check")->text("integrity_check"), "ok");
        std::set<std::string> applied;
        for (const auto& row : db.fetchAll("SELECT identifier FROM database_migrations")) {
            applied.insert(row.text("identifier"));
        }
        for (const auto& [name, migration] : DatabaseManager::migrations()) {
            EXPECT_TRUE(applied.contains(name)) << "migration " << name << " is missing";
        }
        const auto seeds = db.fetchOne("SELECT count(*) AS n FROM \"recording\" WHERE \"id\" LIKE 'seed-%'");
        EXPECT_EQ(seeds->integer("n"), olderVersionRows) << "rows of the older version were lost";
        std::set<std::uint64_t> present;
        for (const auto& memo : sdk::Recording::fetchByType(db, sdk::RecordingType::voiceRecording,
                                                            std::string(memoOwner))) {
            const auto n = std::stoull(memo.id.substr(5));
            EXPECT_EQ(memo.label.value_or(""), recordText(n)) << "a damaged row: " << memo.id;
            present.insert(n);
        }
        for (const auto n : committed) EXPECT_TRUE(present.contains(n)) << "committed memo " << n << " is lost";
    });
}

}  // namespace

fs::path appDatabasePath() { return platform::worldPaths().containerRoot / "Documents" / DatabaseManager::fileName; }

void makeOlderAppDatabase() {
    fs::create_directories(appDatabasePath().parent_path());
    platform::db::DatabaseQueue queue(appDatabasePath());
    // The app of two migrations ago ("recording" without owners, no
    // transcripts) with the rows the migrations carry over, in one
    // transaction, as the migrator records its steps.
    queue.write([](Database& db) {
        db.execute("CREATE TABLE database_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
        const auto& all = DatabaseManager::migrations();
        for (std::size_t i = 0; i < 3; ++i) {
            all[i].second(db);
            db.execute("INSERT INTO database_migrations (identifier) VALUES (?)", {all[i].first});
        }
        for (int n = 0; n < olderVersionRows; ++n) {
            db.execute("INSERT INTO \"recording\" (\"id\", \"service_id\", \"uri\", \"created\", \"dateCreated\", "
                       "\"duration\", \"fileType\", \"recordingType\", \"label\") VALUES (?, '', '', '', ?, ?, 'm4a', "
                       "'voiceRecording', ?)",
                       {seedID(n), static_cast<double>(n), static_cast<double>(n % 600), seedID(n)});
        }
    });
}

CrashStore appDatabaseStore() { return {"appDatabase", writeMemo, checkAppDatabase}; }

namespace {

// A launch killed while it migrates: every round starts from the older file,
// and the writer is killed at a random point from its start (so before,
// inside or after the migrations), or dies inside a write that takes a file
// past a random size up to a little past the older file's. The next launch opens a
// whole, fully migrated file with every row.
TEST(AppDatabaseCrash, AMigrationKilledAtAnyPointLeavesAFileTheNextLaunchOpensWithEveryRow) {
    platform::test::World world;
    const char* seedText = std::getenv("QUORVO_CRASH_SEED");
    const std::uint64_t seed = seedText ? std::strtoull(seedText, nullptr, 10) : 20261218;
    SCOPED_TRACE("QUORVO_CRASH_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    int killedBeforeAnyWrite = 0;
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        platform::runResetHooks();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            auto file = appDatabasePath();
            file += suffix;
            fs::remove(file);
        }
        makeOlderAppDatabase();
        auto delay = std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, 400'000)(random));
        std::optional<std::uint64_t> sizeLimit;
        if (r % 2 == 1) {
            // Up to a little past the older file: the journal of a migration
            // and the pages it adds pass it somewhere inside the migration.
            sizeLimit = std::uniform_int_distribution<std::uint64_t>(4096, fs::file_size(appDatabasePath()) + 16384)(random);
            delay = std::chrono::seconds(5);  // the limit ends it
        }
        const auto round = killWriterDuringWrites("appDatabase", world, (r + 1) * 1'000'000ULL, delay, sizeLimit,
                                                  /*fromSpawn=*/true);
        ASSERT_TRUE(round.failure.empty()) << round.failure;
        if (round.committed.empty()) ++killedBeforeAnyWrite;
        platform::runResetHooks();
        checkAppDatabase(round.committed);
        if (HasFailure()) return;
    }
    EXPECT_GT(killedBeforeAnyWrite, 0) << "no round ended during the writer's start and migrations";
}

}  // namespace

}  // namespace quorvo::crash
