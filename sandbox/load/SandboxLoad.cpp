// The sandbox under load: many concurrent HTTPS clients on loopback for a
// fixed time, each asking for a small route over a kept-alive connection
// (and opening a fresh one now and then, so connections are accepted and
// closed all along). Fails when any request fails, when the process's
// resident memory grows past a bound between the end of the warm-up and the
// end of the run, when the kept request log outgrows its bound, or when the
// server still holds connections after every client has gone. Then slow
// clients: TLS connections that send half a request head and then nothing
// (--slow N of them, all within the cap on connections); it fails when the
// head time-out has not dropped every one, or (outside the address
// sanitizer, whose allocator keeps what was freed) when resident memory is
// not back within --max-slow-growth-mb of where it was once the sandbox had
// started, before any client.
//
//   quorvo-sandbox-load [--clients N] [--seconds S] [--max-growth-mb M] [--kept N]
//                       [--slow N] [--max-slow-growth-mb M]
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/core.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "sandbox/Sandbox.hpp"

// Under the address sanitizer, freed memory waits in a quarantine (256 MB by
// default) before it is used again, so resident memory climbs for as long as
// that fills whatever the program does. A small quarantine lets the check
// below see the program's own growth. ASAN_OPTIONS still wins.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Settings {
    int clients = 200;
    int seconds = 60;
    long maxGrowthMB = 32;
    std::size_t keptRequests = 64;
    int slowClients = 400;
    long maxSlowGrowthMB = 16;
};

/// VmRSS of this process, in kB.
long residentKB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

/// Open file descriptors of this process (sockets included).
long openDescriptors() {
    long n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++n;
    }
    return n;
}

struct Client {
    CURL* easy = nullptr;
    std::string body;
    long done = 0;
};

size_t collect(char* data, size_t size, size_t n, void* user) {
    auto* client = static_cast<Client*>(user);
    // The route's reply is a few bytes: more means something is wrong.
    if (client->body.size() + size * n > 4096) return 0;
    client->body.append(data, size * n);
    return size * n;
}

int fail(const std::string& message) {
    fmt::print(stderr, "sandbox load: FAILED: {}\n", message);
    return 1;
}

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (value <= 0) {
            fmt::print(stderr, "sandbox load: {} needs a positive number\n", name);
            std::exit(2);
        }
        if (name == "--clients") s.clients = static_cast<int>(value);
        else if (name == "--seconds") s.seconds = static_cast<int>(value);
        else if (name == "--max-growth-mb") s.maxGrowthMB = value;
        else if (name == "--kept") s.keptRequests = static_cast<std::size_t>(value);
        else if (name == "--slow") s.slowClients = static_cast<int>(value);
        else if (name == "--max-slow-growth-mb") s.maxSlowGrowthMB = value;
        else {
            fmt::print(stderr,
                       "usage: quorvo-sandbox-load [--clients N] [--seconds S] [--max-growth-mb M] [--kept N]"
                       " [--slow N] [--max-slow-growth-mb M]\n");
            std::exit(2);
        }
    }
    return s;
}

// A TLS connection that sent half a request head: its descriptor, its TLS
// state freed (the sandbox's side is what is measured), or -1.
int slowClient(std::uint16_t port, SSL_CTX* context) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SSL* ssl = nullptr;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && (ssl = SSL_new(context))) {
        SSL_set_fd(ssl, fd);
        const std::string half = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        sent = SSL_connect(ssl) == 1 && SSL_write(ssl, half.data(), static_cast<int>(half.size())) > 0;
    }
    if (ssl) SSL_free(ssl);
    if (!sent) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    // Each client holds a socket on both ends, in this one process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (static_cast<long>(files.rlim_cur) < 2L * std::max(settings.clients, settings.slowClients) + 64) {
        return fail(fmt::format("{} clients need more open files than the limit {}",
                                std::max(settings.clients, settings.slowClients), static_cast<long>(files.rlim_cur)));
    }

    char pattern[] = "/tmp/quorvo-sandbox-load-XXXXXX";
    if (!mkdtemp(pattern)) return fail("cannot make a scratch directory");
    const std::filesystem::path directory = pattern;

    std::atomic<long> served{0};
    std::atomic<long> refused{0};  // anything but 200, as the server saw it
    quorvo::sandbox::Options options{directory, 0, false};
    options.keptRequests = settings.keptRequests;
    options.requestHeadTimeout = 2s;  // the slow clients' bound
    options.maxConnections = static_cast<std::size_t>(settings.slowClients) + 64;
    options.onServed = [&](const quorvo::sandbox::ServedRequest& request) {
        served.fetch_add(1, std::memory_order_relaxed);
        if (request.status != 200) refused.fetch_add(1, std::memory_order_relaxed);
    };
    int result = 0;
    {
        quorvo::sandbox::Sandbox sandbox(options);
        sandbox.start();
        const long rssAtStart = residentKB();
        const std::string url = sandbox.baseURL() + "/health";
        const std::string ca = sandbox.caFile().string();
        const long descriptorsBefore = openDescriptors();

        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLM* multi = curl_multi_init();
        // Room for every client's connection in the cache, so none is closed
        // only because the cache is full.
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(settings.clients) + 16);
        std::vector<Client> clients(static_cast<std::size_t>(settings.clients));
        // The pause of each client between its requests keeps the load
        // bounded; the next request's due time, per client.
        constexpr auto kThink = 5ms;
        constexpr long kFreshConnectionEvery = 50;
        using Due = std::pair<Clock::time_point, std::size_t>;
        std::priority_queue<Due, std::vector<Due>, std::greater<>> waiting;

        auto launch = [&](std::size_t i) {
            Client& c = clients[i];
            c.body.clear();
            curl_easy_setopt(c.easy, CURLOPT_FRESH_CONNECT, c.done % kFreshConnectionEvery == 0 ? 1L : 0L);
            curl_multi_add_handle(multi, c.easy);
        };
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            c.easy = curl_easy_init();
            curl_easy_setopt(c.easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(c.easy, CURLOPT_CAINFO, ca.c_str());
            curl_easy_setopt(c.easy, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(c.easy, CURLOPT_WRITEDATA, &c);
            curl_easy_setopt(c.easy, CURLOPT_PRIVATE, &c);
            curl_easy_setopt(c.easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(c.easy, CURLOPT_TIMEOUT, 30L);
            launch(i);
        }

        const auto started = Clock::now();
        const auto end = started + std::chrono::seconds(settings.seconds);
        const auto warmUp = started + std::chrono::seconds(std::max(1, settings.seconds / 10));
        long rssAtWarmUp = -1;
        long peakRunning = 0;
        long peakDescriptors = 0;
        long completed = 0;
        long errors = 0;
        std::map<std::string, long> errorKinds;
        auto nextSample = started;
        int running = 0;
        for (;;) {
            curl_multi_perform(multi, &running);
            peakRunning = std::max<long>(peakRunning, running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                Client* c = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&c));
                long status = 0;
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
                const CURLcode code = message->data.result;
                curl_multi_remove_handle(multi, c->easy);
                ++completed;
                ++c->done;
                if (code != CURLE_OK || status != 200 || c->body != R"({"status":"ok"})") {
                    ++errors;
                    ++errorKinds[code != CURLE_OK ? curl_easy_strerror(code) : fmt::format("status {}", status)];
                }
                if (Clock::now() < end) waiting.emplace(Clock::now() + kThink, static_cast<std::size_t>(c - &clients[0]));
            }
            const auto now = Clock::now();
            while (!waiting.empty() && waiting.top().first <= now) {
                launch(waiting.top().second);
                waiting.pop();
            }
            if (now >= nextSample) {
                peakDescriptors = std::max(peakDescriptors, openDescriptors());
                nextSample = now + 1s;
            }
            if (rssAtWarmUp < 0 && now >= warmUp) rssAtWarmUp = residentKB();
            if (now >= end && running == 0 && waiting.empty()) break;
            auto timeout = 50ms;
            if (!waiting.empty()) {
                timeout = std::min(timeout, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                waiting.top().first - now) + 1ms);
            }
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
        }
        const auto elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        const long rssAtEnd = residentKB();

        for (auto& c : clients) curl_easy_cleanup(c.easy);
        curl_multi_cleanup(multi);
        curl_global_cleanup();

        // Every client has gone: the server closes its side of each
        // connection (a bounded wait, not a timing check).
        long descriptorsAfter = openDescriptors();
        for (int i = 0; i < 100 && descriptorsAfter > descriptorsBefore; ++i) {
            std::this_thread::sleep_for(100ms);
            descriptorsAfter = openDescriptors();
        }
        const auto kept = sandbox.receivedRequests().size();
        const auto accepted = sandbox.acceptedConnections();

        // The slow clients, then the wait for the head time-out to drop
        // them (bounded, not a timing check).
        for (int i = 0; i < 100 && sandbox.openConnections() > 0; ++i) std::this_thread::sleep_for(100ms);
        std::this_thread::sleep_for(500ms);
        const long rssBeforeSlow = residentKB();
        SSL_CTX* tls = SSL_CTX_new(TLS_client_method());
        std::vector<int> slow;
        for (int i = 0; i < settings.slowClients; ++i) {
            if (const int fd = slowClient(sandbox.port(), tls); fd >= 0) slow.push_back(fd);
        }
        SSL_CTX_free(tls);
        long rssSlowPeak = residentKB();
        for (int i = 0; i < 300 && sandbox.openConnections() > 0; ++i) {
            rssSlowPeak = std::max(rssSlowPeak, residentKB());
            std::this_thread::sleep_for(100ms);
        }
        const auto slowLeft = sandbox.openConnections();
        // The last one to close gives the memory back on the server's thread.
        std::this_thread::sleep_for(500ms);
        const long rssAfterSlow = residentKB();
        for (int fd : slow) ::close(fd);
        sandbox.stop();

        fmt::print("sandbox load: {} clients, {:.1f} s, {} requests ({:.0f}/s), {} connections accepted\n",
                   settings.clients, elapsed, completed, static_cast<double>(completed) / elapsed, accepted);
        fmt::print("sandbox load: peak {} transfers at once, peak {} open descriptors ({} before, {} after)\n",
                   peakRunning, peakDescriptors, descriptorsBefore, descriptorsAfter);
        fmt::print("sandbox load: resident {} kB after warm-up, {} kB at the end ({:+} kB)\n", rssAtWarmUp,
                   rssAtEnd, rssAtEnd - rssAtWarmUp);
        fmt::print("sandbox load: {} requests kept of {} served (bound {})\n", kept, served.load(),
                   settings.keptRequests);
        fmt::print("sandbox load: {} slow clients, {} still held after the head time-out; resident {} kB at the "
                   "start, {} kB before them, {} kB at most, {} kB after ({:+} kB from the start)\n",
                   slow.size(), slowLeft, rssAtStart, rssBeforeSlow, rssSlowPeak, rssAfterSlow,
                   rssAfterSlow - rssAtStart);

        if (errors > 0) {
            std::string kinds;
            for (const auto& [kind, n] : errorKinds) kinds += fmt::format(" {} x{};", kind, n);
            result = fail(fmt::format("{} of {} requests failed:{}", errors, completed, kinds));
        }
        if (refused.load() > 0) result = fail(fmt::format("the server answered {} requests with an error", refused.load()));
        if (served.load() != completed) {
            result = fail(fmt::format("the server served {} requests, the clients completed {}", served.load(), completed));
        }
        if (peakRunning < settings.clients) {
            result = fail(fmt::format("only {} of {} clients were ever in flight at once", peakRunning, settings.clients));
        }
        if (rssAtWarmUp < 0 || rssAtEnd < 0) result = fail("cannot read VmRSS from /proc/self/status");
        else if (rssAtEnd - rssAtWarmUp > settings.maxGrowthMB * 1024) {
            result = fail(fmt::format("resident memory grew by {} kB (bound {} MB)", rssAtEnd - rssAtWarmUp,
                                      settings.maxGrowthMB));
        }
        if (kept > settings.keptRequests) {
            result = fail(fmt::format("{} requests kept, more than the bound {}", kept, settings.keptRequests));
        }
        if (static_cast<int>(slow.size()) != settings.slowClients) {
            result = fail(fmt::format("only {} of {} slow clients got their half head out", slow.size(),
                                      settings.slowClients));
        }
        if (slowLeft > 0) result = fail(fmt::format("{} slow clients still held after the head time-out", slowLeft));
#if !defined(__SANITIZE_ADDRESS__)
        if (rssAfterSlow - rssAtStart > settings.maxSlowGrowthMB * 1024) {
            result = fail(fmt::format("resident memory stayed {} kB above its start once the clients had gone "
                                      "(bound {} MB)",
                                      rssAfterSlow - rssAtStart, settings.maxSlowGrowthMB));
        }
#endif
        if (descriptorsAfter > descriptorsBefore) {
            result = fail(fmt::format("{} descriptors still open after every client left ({} before)",
                                      descriptorsAfter, descriptorsBefore));
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    if (result == 0) fmt::print("sandbox load: passed\n");
    return result;
}
