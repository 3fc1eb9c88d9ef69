// 10,000 voice recordings made on the device in the local database file
// (migrated schema, WAL journal, on disk in a temporary directory):
//  - InsertLocal: one write transaction of 10,000 Recording::insertLocal
//    rows into a fresh file (the time of the commit included);
//  - FetchByType: Recording::fetchByType(voiceRecording), newest first, from
//    a file holding the 10,000 rows beside 1,000 of another type;
//  - LocalCalls: the same rows as calls through RecordingsService::localCalls.
// Items per second count recordings.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace {

using quorvo::sdk::FileType;
using quorvo::sdk::Recording;
using quorvo::sdk::RecordingType;

constexpr int kRecordings = 10'000;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvo-localdb-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::shared_ptr<platform::db::DatabaseQueue> migratedQueue(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    auto queue = std::make_shared<platform::db::DatabaseQueue>(file);
    quorvo::db::DatabaseManager::migrator().migrate(*queue);
    return queue;
}

void insertRecordings(platform::db::Database& db, int count, RecordingType type, const std::string& prefix) {
    for (int i = 0; i < count; ++i) {
        Recording::insertLocal(db, prefix + std::to_string(i), platform::Date::withTimeIntervalSinceReferenceDate(i),
                               i % 3 ? std::optional<std::string>("Memo " + std::to_string(i)) : std::nullopt,
                               30.0 + i % 600, FileType::m4a, type);
    }
}

std::shared_ptr<platform::db::DatabaseQueue> filledQueue(const TempDir& dir) {
    auto queue = migratedQueue(dir.file("filled.sqlite"));
    queue->write([](platform::db::Database& db) {
        insertRecordings(db, kRecordings, RecordingType::voiceRecording, "voice-");
        insertRecordings(db, kRecordings / 10, RecordingType::phoneRecording, "phone-");
    });
    return queue;
}

void BM_InsertLocal(benchmark::State& state) {
    TempDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        auto queue = migratedQueue(dir.file("insert.sqlite"));
        state.ResumeTiming();
        queue->write([](platform::db::Database& db) {
            insertRecordings(db, kRecordings, RecordingType::voiceRecording, "voice-");
        });
    }
    state.SetItemsProcessed(state.iterations() * kRecordings);
}
BENCHMARK(BM_InsertLocal)->Unit(benchmark::kMillisecond);

void BM_FetchByType(benchmark::State& state) {
    TempDir dir;
    auto queue = filledQueue(dir);
    for (auto _ : state) {
        auto rows = queue->read(
            [](platform::db::Database& db) { return Recording::fetchByType(db, RecordingType::voiceRecording); });
        if (rows.size() != kRecordings || rows.front().id != "voice-9999") state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRecordings);
}
BENCHMARK(BM_FetchByType)->Unit(benchmark::kMillisecond);

void BM_LocalCalls(benchmark::State& state) {
    TempDir dir;
    quorvo::db::DatabaseManager::shared().setDbQueue(filledQueue(dir));
    quorvo::sdk::RecordingsService service{std::weak_ptr<quorvo::sdk::SDKContext>()};
    for (auto _ : state) {
        auto calls = service.localCalls();
        if (calls.size() != kRecordings) state.SkipWithError("wrong calls");
        benchmark::DoNotOptimize(calls);
    }
    quorvo::db::DatabaseManager::shared().setDbQueue(nullptr);
    state.SetItemsProcessed(state.iterations() * kRecordings);
}
BENCHMARK(BM_LocalCalls)->Unit(benchmark::kMillisecond);

}  // namespace
