// Overhead of the app API request pipeline: 1,000 sequential requests to the
// sandbox on loopback through RequestManager (common headers, time-out timer,
// URL session, hop to the main queue, reply checks), beside the same
// requests made with one reused libcurl easy handle (the baseline) in the
// same run. The "vs_curl" counter of the pipeline run is its time over the
// baseline's; BM_PairedOverCurl runs the three batches in turn, 9 times, and
// reports the median of each pair's ratio ("session", "pipeline"), which
// stays meaningful while other work loads the machine. Beside wall time it
// reports the process's CPU time (every thread, the in-process sandbox's
// too) over the baseline's ("session_cpu", "pipeline_cpu") and the context
// switches per request of each side ("curl_cs", "session_cs",
// "pipeline_cs"): a thread hand-off costs a switch whether or not the
// machine is busy. Of those, the voluntary ones ("curl_vcs", "session_vcs",
// "pipeline_vcs": a thread going to sleep until another wakes it) count the
// hand-offs alone, without preemptions by other work on the machine. Last,
// the median microseconds per request of the baseline and the pipeline
// ("curl_us", "pipeline_us").
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLSession.hpp"
#include "sandbox/Sandbox.hpp"
#include "bench/Options.hpp"

namespace {

const bench::Option requestsOption("requests", 1000, "requests per batch");
constexpr const char* kPath = "/api/?command=get_access_numbers";

class BenchRoot : public quorvo::sdk::SDKContext {
public:
    explicit BenchRoot(std::string base) : base_(std::move(base)) {}
    std::string apiBaseURL() const override { return base_; }
    std::shared_ptr<quorvo::sdk::RequestManager> requestManager() const override { return manager; }
    std::shared_ptr<const quorvo::sdk::SessionObject> currentSession() const override { return nullptr; }
    void deleteSession() override {}
    std::shared_ptr<quorvo::sdk::RequestManager> manager;

private:
    std::string base_;
};

struct Fixture {
    Fixture() {
        char pattern[] = "/tmp/quorvo-bench-appapi-XXXXXX";
        directory = mkdtemp(pattern);
        sandbox = std::make_unique<quorvo::sandbox::Sandbox>(quorvo::sandbox::Options{directory, 0, true});
        sandbox->start();
        platform::net::setTrustedCAFile(sandbox->caFile());
        root = std::make_shared<BenchRoot>(sandbox->baseURL());
        root->manager = std::make_shared<quorvo::sdk::RequestManager>(root);
    }
    ~Fixture() {
        sandbox.reset();
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }
    std::filesystem::path directory;
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox;
    std::shared_ptr<BenchRoot> root;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double curlSecondsPerBatch = 0;

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The response's header fields as name and value, as any client that hands
// them on must split them.
size_t collectHeader(char* data, size_t size, size_t count, void* user) {
    auto* fields = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        fields->clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        fields->emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The baseline: one easy handle, reused, sending the request the pipeline
// sends (its header fields, the encodings curl can decode, no "Expect"), over
// the same TLS connection kind, reading the body into memory and splitting
// the response's header fields.
class PlainCurl {
public:
    PlainCurl() {
        auto& f = fixture();
        url_ = f.sandbox->baseURL() + kPath;
        ca_ = f.sandbox->caFile().string();
        for (const auto& [name, value] : quorvo::sdk::Request::defaultHeaders()) {
            headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
        }
        headers_ = curl_slist_append(headers_, "Expect:");
        easy_ = curl_easy_init();
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "GET");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_.c_str());
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, collectHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &fields_);
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    }
    ~PlainCurl() {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    /// One batch; the wall time, or a negative value when a request failed.
    double batch() {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < static_cast<int>(requestsOption.value()); ++i) {
            if (curl_easy_perform(easy_) != CURLE_OK) return -1;
            long status = 0;
            curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
            if (status != 200) return -1;
            // Each reply is handed on in buffers of its own, as the
            // pipeline's are.
            auto body = std::move(body_);
            auto fields = std::move(fields_);
            body_ = std::string();
            fields_.clear();
            benchmark::DoNotOptimize(body);
            benchmark::DoNotOptimize(fields);
        }
        return secondsSince(start);
    }

private:
    std::string url_, ca_, body_;
    std::vector<std::pair<std::string, std::string>> fields_;
    curl_slist* headers_ = nullptr;
    CURL* easy_ = nullptr;
};

double pipelineBatch() {
    auto& f = fixture();
    const auto url = *platform::URL::make(f.sandbox->baseURL() + kPath);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < static_cast<int>(requestsOption.value()); ++i) {
        bool done = false;
        bool ok = false;
        auto request = quorvo::sdk::Request::make(url, quorvo::sdk::Request::Method::Get);
        request->onSuccess = [&](int status, const platform::Data&) {
            ok = status == 200;
            done = true;
        };
        request->onFailure = [&](const platform::Error&, bool) { done = true; };
        request->onCancelled = [&] { done = true; };
        f.root->manager->send(request);
        platform::mainExecutor().runUntil([&] { return done; });
        if (!ok) return -1;
    }
    return secondsSince(start);
}

// The platform URL session alone (with the same hop to the main queue), to
// tell the pipeline's own share from the transport's.
double sessionBatch() {
    auto& f = fixture();
    platform::URLRequest request(*platform::URL::make(f.sandbox->baseURL() + kPath));
    for (const auto& [name, value] : quorvo::sdk::Request::defaultHeaders()) request.addValue(value, name);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < static_cast<int>(requestsOption.value()); ++i) {
        bool done = false;
        bool ok = false;
        platform::net::URLSession::shared()
            ->dataTask(request,
                       [&done, &ok](std::optional<platform::Data>, std::optional<platform::net::HTTPURLResponse> r,
                                    std::optional<platform::Error>) {
                           const bool succeeded = r && r->statusCode() == 200;
                           platform::mainExecutor().enqueue([&done, &ok, succeeded] {
                               ok = succeeded;
                               done = true;
                           });
                       })
            ->resume();
        platform::mainExecutor().runUntil([&] { return done; });
        if (!ok) return -1;
    }
    return secondsSince(start);
}

template <class Batch>
void runBatches(benchmark::State& state, Batch batch) {
    double total = 0;
    for (auto _ : state) {
        const double seconds = batch();
        if (seconds < 0) {
            state.SkipWithError("a request failed");
            break;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["requests"] = static_cast<int>(requestsOption.value());
    if (state.iterations() > 0) {
        const double perBatch = total / static_cast<double>(state.iterations());
        if (curlSecondsPerBatch > 0 && perBatch != curlSecondsPerBatch) state.counters["vs_curl"] = perBatch / curlSecondsPerBatch;
    }
}

void BM_PlainCurlEasyHandle(benchmark::State& state) {
    PlainCurl curl;
    double total = 0;
    for (auto _ : state) {
        const double seconds = curl.batch();
        if (seconds < 0) {
            state.SkipWithError("curl transfer failed");
            break;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    if (state.iterations() > 0) curlSecondsPerBatch = total / static_cast<double>(state.iterations());
    state.counters["requests"] = static_cast<int>(requestsOption.value());
}

void BM_URLSessionOnly(benchmark::State& state) { runBatches(state, sessionBatch); }
void BM_RequestManagerPipeline(benchmark::State& state) { runBatches(state, pipelineBatch); }

// What one batch cost the whole process: wall and CPU seconds, context
// switches.
struct Cost {
    double wall = -1, cpu = 0, switches = 0, voluntary = 0;
};

template <class Batch>
Cost measured(Batch batch) {
    auto usage = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        return std::tuple{cpu, static_cast<double>(u.ru_nvcsw + u.ru_nivcsw), static_cast<double>(u.ru_nvcsw)};
    };
    const auto before = usage();
    Cost cost;
    cost.wall = batch();
    const auto after = usage();
    cost.cpu = std::get<0>(after) - std::get<0>(before);
    cost.switches = std::get<1>(after) - std::get<1>(before);
    cost.voluntary = std::get<2>(after) - std::get<2>(before);
    return cost;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_PairedOverCurl(benchmark::State& state) {
    PlainCurl curl;
    std::vector<double> session, pipeline, sessionCpu, pipelineCpu, curlCs, sessionCs, pipelineCs, curlVcs, sessionVcs,
        pipelineVcs, curlUs, pipelineUs;
    int turn = 0;
    auto curlBatch = [&curl] { return curl.batch(); };
    for (auto _ : state) {
        Cost c, s, p;
        // Rotate the order so that no side always runs first.
        switch (turn++ % 3) {
            case 0: c = measured(curlBatch), s = measured(sessionBatch), p = measured(pipelineBatch); break;
            case 1: s = measured(sessionBatch), p = measured(pipelineBatch), c = measured(curlBatch); break;
            default: p = measured(pipelineBatch), c = measured(curlBatch), s = measured(sessionBatch); break;
        }
        if (c.wall < 0 || s.wall < 0 || p.wall < 0) {
            state.SkipWithError("a request failed");
            break;
        }
        session.push_back(s.wall / c.wall);
        pipeline.push_back(p.wall / c.wall);
        sessionCpu.push_back(s.cpu / c.cpu);
        pipelineCpu.push_back(p.cpu / c.cpu);
        curlCs.push_back(c.switches / static_cast<int>(requestsOption.value()));
        sessionCs.push_back(s.switches / static_cast<int>(requestsOption.value()));
        pipelineCs.push_back(p.switches / static_cast<int>(requestsOption.value()));
        curlVcs.push_back(c.voluntary / static_cast<int>(requestsOption.value()));
        sessionVcs.push_back(s.voluntary / static_cast<int>(requestsOption.value()));
        pipelineVcs.push_back(p.voluntary / static_cast<int>(requestsOption.value()));
        curlUs.push_back(c.wall * 1e6 / static_cast<int>(requestsOption.value()));
        pipelineUs.push_back(p.wall * 1e6 / static_cast<int>(requestsOption.value()));
        state.SetIterationTime(c.wall + s.wall + p.wall);
    }
    if (session.empty()) return;
    state.counters["session"] = median(session);
    state.counters["pipeline"] = median(pipeline);
    state.counters["session_cpu"] = median(sessionCpu);
    state.counters["pipeline_cpu"] = median(pipelineCpu);
    state.counters["curl_cs"] = median(curlCs);
    state.counters["session_cs"] = median(sessionCs);
    state.counters["pipeline_cs"] = median(pipelineCs);
    state.counters["curl_vcs"] = median(curlVcs);
    state.counters["session_vcs"] = median(sessionVcs);
    state.counters["pipeline_vcs"] = median(pipelineVcs);
    state.counters["curl_us"] = median(curlUs);
    state.counters["pipeline_us"] = median(pipelineUs);
}

}  // namespace

BENCHMARK(BM_PlainCurlEasyHandle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_URLSessionOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RequestManagerPipeline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PairedOverCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
