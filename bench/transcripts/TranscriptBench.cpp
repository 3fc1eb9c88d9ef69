// A 3-hour transcript of 5,000 lines (two speakers, a line every 2.16 s):
//  - PlainText: TranscriptionObject::plainText, the shared-file export;
//  - RowRoundTrip: insert into the migrated local database (a file in a
//    temporary folder, WAL) and fetch back, the transcript store's path;
// and speech recognition of a spoken fixture (espeak-ng, 8 s, M4A):
//  - Recognition: decode with FFmpeg plus pocketsphinx; the counter
//    "realTimeFactor" is processing time over audio time (below 1 is faster
//    than real time).
// Items per second count lines (or audio seconds for recognition).
#include <benchmark/benchmark.h>

#include "bench/TempDir.hpp"
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/speech/Recognition.hpp"

namespace {

using quorvo::sdk::TranscriptionObject;

constexpr int kLines = 5'000;
constexpr double kSeconds = 3 * 3600.0;

TranscriptionObject threeHourTranscript() {
    TranscriptionObject o;
    o.uuid = "call-3h";
    o.status = quorvo::sdk::TranscriptionStatus::completed;
    quorvo::sdk::TranscriptionData d;
    d.transcriptionID = "tr-3h";
    d.callID = "call-3h";
    d.dateCreated = "2026-12-02T10:00:00Z";
    std::vector<quorvo::sdk::TranscriptionResult> lines;
    lines.reserve(kLines);
    const double step = kSeconds / kLines;
    for (int i = 0; i < kLines; ++i) {
        lines.push_back({i * step, i % 2, "spk_" + std::to_string(i % 2), i * step + step * 0.9,
                         "line " + std::to_string(i) + " of the call, with some words spoken in it"});
    }
    d.transcriptions = std::move(lines);
    o.transcriptionData = d;
    o.tempTranscriptionData = d;
    return o;
}

void PlainText(benchmark::State& state) {
    const auto transcript = threeHourTranscript();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = transcript.plainText();
        bytes = text ? text->size() : 0;
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PlainText)->Unit(benchmark::kMillisecond);

void RowRoundTrip(benchmark::State& state) {
    bench::TempDir dir("transcripts");
    auto queue = std::make_shared<platform::db::DatabaseQueue>(dir.file("db.sqlite"));
    quorvo::db::DatabaseManager::migrator().migrate(*queue);
    const auto transcript = threeHourTranscript();
    for (auto _ : state) {
        queue->write([&](platform::db::Database& db) { TranscriptionObject::insert(db, transcript); });
        auto back = queue->read([](platform::db::Database& db) { return TranscriptionObject::fetchOne(db, "call-3h"); });
        if (!back || back->transcriptionData != transcript.transcriptionData) state.SkipWithError("round trip lost data");
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(RowRoundTrip)->Unit(benchmark::kMillisecond);

void Recognition(benchmark::State& state) {
    auto speech = platform::av::PCMAudio::speech(
        "the meeting moved to thursday at ten and we will call the office before lunch");
    if (!speech) {
        state.SkipWithError("espeak-ng is not installed");
        return;
    }
    speech->resize(8.0);
    bench::TempDir dir("transcripts");
    const auto file = dir.file("speech.m4a");
    platform::av::writeAudioFile(*speech, file, platform::av::AudioFileFormat::m4a);
    platform::speech::recognizeFile(file, "en-US");  // loads the model once, outside the timing
    double busy = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto words = platform::speech::recognizeFile(file, "en-US");
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(words);
    }
    state.counters["realTimeFactor"] = busy / (static_cast<double>(state.iterations()) * speech->duration());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * speech->duration()));
}
BENCHMARK(Recognition)->Unit(benchmark::kMillisecond);

}  // namespace
