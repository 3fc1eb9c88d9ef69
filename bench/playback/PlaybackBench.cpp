// A one-hour m4a recording (16 kHz mono AAC at 32 kbit/s, a tone whose
// loudness varies like speech; made once and kept in the temporary folder):
//  - BareFFmpegDecode: libavformat and libavcodec alone, every packet
//    decoded, no conversion: the floor;
//  - AudioFileRead: the platform's AudioFile, streamed in 16,384-frame
//    buffers (decode and conversion to float);
//  - WaveformReduction: the scrubber's reduction to 100 bars
//    (generateWaveformSamples), one streamed pass.
// Counters: decoded frames per second, and the peak resident memory of the
// run in MB (the process's high-water mark is reset before each run).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "QuorvoPlayer/WaveformSamples.hpp"
#include "platform/av/AudioFile.hpp"
#include "platform/av/AudioFileWriter.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 3600;

std::filesystem::path recording() {
    const auto path = std::filesystem::temp_directory_path() / "quorvo-bench-playback-1h.m4a";
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > 1'000'000 && !ec) return path;
    const auto partial = std::filesystem::path(path.string() + ".partial");
    {
        platform::av::AudioFileWriter writer(partial, platform::av::AudioFileFormat::m4a, kRate, 1, 32000);
        std::vector<float> second(kRate);
        for (int s = 0; s < kSeconds; ++s) {
            const double loudness = 0.05 + 0.4 * std::fabs(std::sin(s * 0.7));
            for (int i = 0; i < kRate; ++i) {
                second[i] = static_cast<float>(loudness * std::sin(2 * std::numbers::pi * 220 * i / kRate));
            }
            const float* planes[] = {second.data()};
            writer.write(planes, second.size());
        }
        writer.finish();
    }
    std::filesystem::rename(partial, path);
    return path;
}

void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void BareFFmpegDecode(benchmark::State& state) {
    const auto path = recording();
    std::int64_t frames = 0;
    resetPeakMemory();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) state.SkipWithError("open");
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) {
                while (avcodec_receive_frame(context, frame) >= 0) frames += frame->nb_samples;
            }
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
}

void AudioFileRead(benchmark::State& state) {
    const auto url = platform::URL::fileURL(recording().string());
    std::int64_t frames = 0;
    resetPeakMemory();
    for (auto _ : state) {
        platform::av::AudioFile file(url);
        platform::av::AudioPCMBuffer buffer(file.processingFormat(), 16384);
        for (;;) {
            file.read(buffer);
            if (buffer.frameLength == 0) break;
            frames += buffer.frameLength;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
}

void WaveformReduction(benchmark::State& state) {
    const auto url = platform::URL::fileURL(recording().string());
    std::size_t bars = 0;
    resetPeakMemory();
    for (auto _ : state) {
        auto values = quorvo::player::generateWaveformSamples(url, 100);
        bars = values.size();
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRate * kSeconds, benchmark::Counter::kIsRate);
    state.counters["bars"] = static_cast<double>(bars);
    state.counters["peak_MB"] = peakMemoryMB();
}

BENCHMARK(BareFFmpegDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AudioFileRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WaveformReduction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
