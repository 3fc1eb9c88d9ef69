// The waveform of a long recording (--minutes, 60 unless given; 16 kHz mono,
// a tone whose loudness varies like speech; made once per format and length,
// kept in the temporary folder and checked before reuse) in M4A (AAC at 32 kbit/s), MP3 and WAV, for the large player's 114
// bars:
//  - FirstWaveformVsBareDecode/<format>: the first computation of the bars
//    (generateWaveformSamples: decode, conversion where the codec gives no
//    planar float, the reduction) paired in the same run, alternating which
//    goes first, with libavformat and libavcodec alone decoding every packet
//    of the same file (the floor: the decode without conversion or
//    reduction). "ratio" is the median of the pairs' first/bare times; the
//    goal is 1.2 or less.
//  - KeptBarsRead/<format>: the bars read from the file kept beside the
//    audio (computed at the download or the recording), checked against it:
//    a part of opening the player (bench_player_open times the whole, from
//    opening the player screen to the bars drawn).
// Counters: decoded frames per second, the bars (the scrubber's count, exact
// for every format), and the peak resident memory of the run in MB (the
// process's high-water mark is reset before each run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuorvoPlayer/WaveformSamples.hpp"
#include "bench/AudioFixture.hpp"
#include "bench/BareDecode.hpp"
#include "bench/Options.hpp"
#include "bench/Paired.hpp"
#include "platform/av/AudioFile.hpp"
#include "platform/av/AudioFileWriter.hpp"


namespace {

constexpr int kBars = 114;
const bench::Option minutes("minutes", 60, "the recording's length in minutes", 1, 600);

using Format = bench::AudioFormat;

const Format kFormats[] = {{platform::av::AudioFileFormat::m4a, "m4a", 32000},
                           {platform::av::AudioFileFormat::mp3, "mp3", 32000},
                           {platform::av::AudioFileFormat::wav, "wav", 0}};

std::filesystem::path recording(const Format& format) { return bench::longRecording(format, minutes.value()); }

void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void FirstWaveformVsBareDecode(benchmark::State& state) {
    const auto& format = kFormats[state.range(0)];
    state.SetLabel(format.extension);
    const auto path = recording(format);
    const auto url = platform::URL::fileURL(path.string());
    std::int64_t frames = 0;
    std::size_t bars = 0;
    resetPeakMemory();
    bench::runPaired(
        state,
        [&] {
            return bench::secondsOf([&] {
                auto values = quorvo::player::generateWaveformSamples(url, kBars);
                bars = values.size();
                benchmark::DoNotOptimize(values.data());
            });
        },
        [&] { return bench::secondsOf([&] { frames = bench::bareDecode(path); }); });
    if (frames <= 0 || bars != kBars) state.SkipWithError("the decode failed or the bars are not the scrubber's");
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["bars"] = static_cast<double>(bars);
    state.counters["peak_MB"] = peakMemoryMB();
}

void KeptBarsRead(benchmark::State& state) {
    const auto& format = kFormats[state.range(0)];
    state.SetLabel(format.extension);
    const auto url = platform::URL::fileURL(recording(format).string());
    std::filesystem::remove(quorvo::player::waveformFilePath(url.path()));
    quorvo::player::waveformSamples(url, kBars);  // the download's or the recording's computation
    std::size_t bars = 0;
    for (auto _ : state) {
        auto values = quorvo::player::waveformSamples(url, kBars);
        bars = values.size();
        benchmark::DoNotOptimize(values.data());
    }
    if (bars != kBars) state.SkipWithError("the kept bars are not the scrubber's");
    state.counters["bars"] = static_cast<double>(bars);
}

BENCHMARK(FirstWaveformVsBareDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
BENCHMARK(KeptBarsRead)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
