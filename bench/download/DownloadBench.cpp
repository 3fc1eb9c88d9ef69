// A 100 MiB recording downloaded from the sandbox over HTTPS on loopback:
// through the platform URL session's download task (libcurl underneath,
// streamed into a temporary file, progress handed to the delegate), the way
// the app downloads audio, beside bare libcurl writing the same route into a
// file with one reused easy handle (the baseline), in the same run and the
// same process. The sandbox serves the file from disk in 64 KiB pieces.
//
// Counters: bytes_per_second (throughput); "rss_growth_MiB", the peak growth
// of the process's resident memory during a download over what it was just
// before (the largest of the iterations) (the in-process sandbox included, so both ends show): flat memory
// means a few MiB whatever the size. BM_SessionOverCurl alternates the two
// 6 times, the side that goes first alternating, and reports the median of
// the pairs' time ratios ("vs_curl"),
// which stays meaningful while other work loads the machine.
// BM_CurlIntoMemory keeps the body in memory: the control that shows what
// the memory counter reads when a download is not streamed.
//
// The file is the sandbox's 60-second MP3 tone repeated up to 100 MiB (MP3
// frames concatenate into a valid stream), made once per run in a
// temporary folder.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLSession.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/RecordedCalls.hpp"
#include "bench/Options.hpp"

namespace {

const bench::Option mibOption("mib", 100, "MiB in the recording downloaded");

struct Fixture {
    Fixture() {
        char pattern[] = "/tmp/quorvo-bench-download-XXXXXX";
        directory = mkdtemp(pattern);
        const auto clip = directory / "clip.mp3";
        platform::av::writeAudioFile(platform::av::PCMAudio::tone(440, 60, 44100, 0.3), clip,
                                     platform::av::AudioFileFormat::mp3, 320000);
        std::string bytes;
        {
            std::ifstream in(clip, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        const auto big = directory / "long.mp3";
        {
            std::ofstream out(big, std::ios::binary);
            for (std::uint64_t written = 0; written < (static_cast<std::uint64_t>(mibOption.value()) * 1024ull * 1024); written += bytes.size()) out << bytes;
        }
        size = std::filesystem::file_size(big);
        sandbox = std::make_unique<quorvo::sandbox::Sandbox>(quorvo::sandbox::Options{directory / "sandbox", 0, true});
        sandbox->start();
        platform::net::setTrustedCAFile(sandbox->caFile());
        const auto userId = *quorvo::sandbox::test::userWithPhoneNumber(
            *sandbox, std::string(quorvo::sandbox::test::demoPhoneNumber));
        auto call = quorvo::sandbox::test::addRecordedCall(*sandbox, userId, big, "mp3", 60.0 * 105);
        url = sandbox->baseURL() + call.audioPath;
    }
    ~Fixture() {
        sandbox.reset();
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }
    std::filesystem::path directory;
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox;
    std::uint64_t size = 0;
    std::string url;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

/// Resident memory of the process, in bytes.
std::uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

/// Samples the resident memory every 2 ms while it lives; the peak growth
/// over the value at its start.
class MemoryWatch {
public:
    MemoryWatch() : start_(residentBytes()), peak_(start_) {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max<std::uint64_t>(peak_, residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~MemoryWatch() { stopNow(); }
    double growthMiB() {
        stopNow();
        return static_cast<double>(peak_ - start_) / (1024.0 * 1024.0);
    }

private:
    void stopNow() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint64_t start_;
    std::atomic<std::uint64_t> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// The baseline

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

class PlainCurl {
public:
    PlainCurl() {
        auto& f = fixture();
        ca_ = f.sandbox->caFile().string();
        target_ = (f.directory / "curl.out").string();
        easy_ = curl_easy_init();
        curl_easy_setopt(easy_, CURLOPT_URL, f.url.c_str());
        curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_.c_str());
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, writeToFile);
    }
    ~PlainCurl() { curl_easy_cleanup(easy_); }

    /// One download; its wall time, or a negative value when it failed.
    double download() {
        std::FILE* out = std::fopen(target_.c_str(), "wb");
        if (!out) return -1;
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, out);
        const auto start = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(easy_);
        std::fclose(out);
        const double seconds = secondsSince(start);
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        std::error_code ec;
        const bool whole = std::filesystem::file_size(target_, ec) == fixture().size;
        std::filesystem::remove(target_, ec);
        return code == CURLE_OK && status == 200 && whole ? seconds : -1;
    }

private:
    std::string ca_, target_;
    CURL* easy_ = nullptr;
};

/// The largest growth of any iteration (a freed buffer stays resident, so
/// later iterations of a non-streaming download would hide it).
void report(benchmark::State& state, double seconds, double growth) {
    state.SetIterationTime(seconds);
    auto& counter = state.counters["rss_growth_MiB"];
    counter = std::max(counter.value, growth);
}

size_t appendToString(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_CurlIntoMemory(benchmark::State& state) {
    auto& f = fixture();
    const std::string ca = f.sandbox->caFile().string();
    for (auto _ : state) {
        MemoryWatch watch;
        std::string body;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, f.url.c_str());
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendToString);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        const auto start = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(easy);
        const double seconds = secondsSince(start);
        curl_easy_cleanup(easy);
        if (code != CURLE_OK || body.size() != f.size) return state.SkipWithError("download failed");
        report(state, seconds, watch.growthMiB());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.size));
}

// ---------------------------------------------------------------------------
// The app's path

class Delegate : public platform::net::URLSessionDelegate {
public:
    void didWriteData(platform::net::URLSession&, platform::net::URLSessionDownloadTask&, std::int64_t,
                      std::int64_t total, std::int64_t) override {
        ++progressCalls;
        lastTotal = total;
    }
    void didFinishDownloadingTo(platform::net::URLSession&, platform::net::URLSessionDownloadTask&,
                                const std::filesystem::path& location) override {
        std::error_code ec;
        finishedSize = std::filesystem::file_size(location, ec);
    }
    void didCompleteWithError(platform::net::URLSession&, platform::net::URLSessionTask&,
                              const std::optional<platform::Error>& error) override {
        done.set_value(!error.has_value());
    }
    std::promise<bool> done;
    std::atomic<std::int64_t> progressCalls{0};
    std::atomic<std::int64_t> lastTotal{0};
    std::uint64_t finishedSize = 0;
};

/// One download through a session with a delegate; its wall time, or a
/// negative value when it failed.
double sessionDownload(std::int64_t* progressCalls = nullptr) {
    auto& f = fixture();
    auto delegate = std::make_shared<Delegate>();
    auto finished = delegate->done.get_future();
    auto session =
        platform::net::URLSession::make(platform::net::URLSessionConfiguration::ephemeral(), delegate);
    const auto start = std::chrono::steady_clock::now();
    session->downloadTask(platform::URLRequest(*platform::URL::make(f.url)))->resume();
    if (finished.wait_for(std::chrono::minutes(2)) != std::future_status::ready) return -1;
    const bool ok = finished.get();
    const double seconds = secondsSince(start);
    if (progressCalls) *progressCalls = delegate->progressCalls;
    return ok && delegate->finishedSize == f.size ? seconds : -1;
}

void BM_CurlDownload(benchmark::State& state) {
    PlainCurl curl;
    for (auto _ : state) {
        MemoryWatch watch;
        const double seconds = curl.download();
        if (seconds < 0) return state.SkipWithError("download failed");
        report(state, seconds, watch.growthMiB());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().size));
}
BENCHMARK(BM_CurlDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CurlIntoMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SessionDownload(benchmark::State& state) {
    fixture();
    std::int64_t progress = 0;
    for (auto _ : state) {
        MemoryWatch watch;
        const double seconds = sessionDownload(&progress);
        if (seconds < 0) return state.SkipWithError("download failed");
        report(state, seconds, watch.growthMiB());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().size));
    state.counters["progress_calls"] = static_cast<double>(progress);
}
BENCHMARK(BM_SessionDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SessionOverCurl(benchmark::State& state) {
    PlainCurl curl;
    std::vector<double> ratios;
    bool sessionFirst = false;
    for (auto _ : state) {
        // The side that goes first alternates: the second download of a pair
        // finds the file in the page cache the first one warmed.
        double base = 0, app = 0;
        if (sessionFirst) {
            app = sessionDownload();
            base = curl.download();
        } else {
            base = curl.download();
            app = sessionDownload();
        }
        sessionFirst = !sessionFirst;
        if (base <= 0 || app < 0) return state.SkipWithError("download failed");
        ratios.push_back(app / base);
        state.SetIterationTime(app);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["vs_curl"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_SessionOverCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
