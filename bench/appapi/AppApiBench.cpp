// Overhead of the app API request pipeline: 1,000 sequential requests to the
// sandbox on loopback through RequestManager (common headers, time-out timer,
// URL session, hop to the main queue, reply checks), beside the same
// requests made with a plain libcurl easy handle in the same run. The
// "vs_curl" counter of the pipeline run is its time over the baseline's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLSession.hpp"
#include "sandbox/Sandbox.hpp"

namespace {

constexpr int kRequests = 1000;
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

void BM_PlainCurlEasyHandle(benchmark::State& state) {
    auto& f = fixture();
    const std::string url = f.sandbox->baseURL() + kPath;
    const std::string ca = f.sandbox->caFile().string();
    // The same header fields the pipeline sends.
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : quorvo::sdk::Request::defaultHeaders()) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            body.clear();
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("curl transfer failed");
                break;
            }
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            benchmark::DoNotOptimize(status);
        }
    }
    curlSecondsPerBatch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(state.iterations());
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    state.counters["requests"] = kRequests;
}

void BM_RequestManagerPipeline(benchmark::State& state) {
    auto& f = fixture();
    const auto url = *platform::URL::make(f.sandbox->baseURL() + kPath);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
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
            if (!ok) {
                state.SkipWithError("request failed");
                break;
            }
        }
    }
    const double perBatch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(state.iterations());
    state.counters["requests"] = kRequests;
    if (curlSecondsPerBatch > 0) state.counters["vs_curl"] = perBatch / curlSecondsPerBatch;
}

// The platform URL session alone (with the same hop to the main queue), to
// tell the pipeline's own share from the transport's.
void BM_URLSessionOnly(benchmark::State& state) {
    auto& f = fixture();
    platform::URLRequest request(*platform::URL::make(f.sandbox->baseURL() + kPath));
    for (const auto& [name, value] : quorvo::sdk::Request::defaultHeaders()) request.addValue(value, name);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bool done = false;
            platform::net::URLSession::shared()
                ->dataTask(request,
                           [&done](std::optional<platform::Data>, std::optional<platform::net::HTTPURLResponse>,
                                   std::optional<platform::Error>) {
                               platform::mainExecutor().enqueue([&done] { done = true; });
                           })
                ->resume();
            platform::mainExecutor().runUntil([&] { return done; });
        }
    }
    state.counters["requests"] = kRequests;
}

}  // namespace

BENCHMARK(BM_PlainCurlEasyHandle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_URLSessionOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RequestManagerPipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
