// One start of the setup library, from nothing to ready: each iteration is
// a first launch in a process of its own (forked from this one, which never
// starts the runtime itself: a fresh app container and keychain, no library
// built yet, no work of an earlier start still running), whose backend
// setup, monitoring and analytics services are the sandbox, started once
// before the runs (warm) in a process of its own too. The runtime of a start
// is live: the real clock, the shared pool and the main run loop. A start's
// process ends once it is ready (its analytics uploads go with it, never to
// a later start's time nor to a sandbox that has gone).
//
//   BM_StartToReady   the time from `start` to the completion on main
//
// Counters: "<library>_ms", the time spent building each library (its
// builder call) per start, and "other_ms", the rest: identifiers, state,
// installed-before decision, the backend setup request and the flow.
// This is a timing, not a ratio: no bare-library baseline does the same
// work. The goal is well under 100 ms per start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Tamblo/TambloLive.hpp"
#include "Vantor/AppSettings.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/net/HttpTransport.hpp"
#include "sandbox/Sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using Settings = vantor::AppSettings;
using Container = tamblo::DependenciesContainer<Settings>;
using Clock = std::chrono::steady_clock;

const std::string kPersistenceKey = "0123456789abcdef0123456789abcdef";
const std::string kQuilletKey = "bench-key";

/// Reads a whole line from `fd` (false at its end).
bool readLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

struct Fixture {
    Fixture() {
        root = fs::temp_directory_path() / ("quorvo-bench-tamblo-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bundle");
        std::ofstream(root / "bundle" / "Info.json")
            << R"({"CFBundleIdentifier":"com.quorvo.bench","CFBundleShortVersionString":"1.0"})";
        // The sandbox's process: it prints its URL and CA file, then serves
        // until this process closes the pipe it reads.
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return;
        sandboxPid = ::fork();
        if (sandboxPid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            quorvo::sandbox::Sandbox sandbox(quorvo::sandbox::Options{root / "sandbox", 0, true});
            sandbox.start();
            sandbox.setSetting("makers.quillet_key", kQuilletKey);
            sandbox.setSetting("events.quillet_key", "nimbl-key");
            const std::string ready = sandbox.baseURL() + "\n" + sandbox.caFile().string() + "\n";
            (void)!::write(up[1], ready.data(), ready.size());
            char c;
            while (::read(down[0], &c, 1) > 0) {
            }
            sandbox.stop();
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        keepSandbox = down[1];
        std::string ca;
        if (!readLine(up[0], url) || !readLine(up[0], ca)) url.clear();
        caFile = ca;
        ::close(up[0]);
    }
    ~Fixture() {
        if (keepSandbox >= 0) ::close(keepSandbox);
        if (sandboxPid > 0) ::waitpid(sandboxPid, nullptr, 0);
        fs::remove_all(root);
    }
    /// A device as on first launch (in the start's process).
    void freshLaunch(int run) const {
        const fs::path launch = root / ("launch-" + std::to_string(run));
        fs::create_directories(launch / "container");
        fs::create_directories(launch / "keychain");
        platform::setWorldPaths({launch / "container", launch / "keychain"});
        platform::runResetHooks();
        platform::net::setTransport(platform::net::makeCurlTransport());
        platform::net::setTrustedCAFile(caFile);
        platform::Bundle::setMainBundlePath(root / "bundle");
    }

    fs::path root;
    std::string url;
    fs::path caFile;
    pid_t sandboxPid = -1;
    int keepSandbox = -1;
};

/// Time spent in each builder, summed over the runs.
struct Shares {
    std::mutex mutex;
    std::map<std::string, double> seconds;
    template <class F>
    auto timed(const std::string& name, F&& build) {
        const auto start = Clock::now();
        auto result = build();
        std::lock_guard lock(mutex);
        seconds[name] += std::chrono::duration<double>(Clock::now() - start).count();
        return result;
    }
};

Container::Builders timedBuilders(Shares& shares, const std::string& sandboxURL) {
    Container::Builders real;
    Container::Builders timed = real;
    timed.tinglet = [&shares, real, sandboxURL](tinglet::LiveParameters parameters) {
        // The monitoring service of the sandbox, never an outside host.
        parameters.environment = tinglet::Environment::custom(*platform::URL::make(sandboxURL));
        return shares.timed("tinglet", [&] { return real.tinglet(std::move(parameters)); });
    };
    timed.nimbl = [&shares, real, sandboxURL](std::shared_ptr<nimbl::NimblDependencies> dependencies) {
        dependencies->baseURL = *platform::URL::make(sandboxURL + "/v4/events");
        return shares.timed("nimbl", [&] { return real.nimbl(std::move(dependencies)); });
    };
    timed.userTracking = [&shares, real](const std::string& key, std::shared_ptr<nimbl::NimblManager> manager,
                                         const tinglet::Tinglet& client) {
        return shares.timed("user_tracking", [&] { return real.userTracking(key, std::move(manager), client); });
    };
    timed.secretMenu = [&shares, real](auto level, auto strategy, auto application, std::string name, auto porterly,
                                       auto bundle, const tinglet::Tinglet& client) {
        return shares.timed("secret_menu", [&] {
            return real.secretMenu(std::move(level), strategy, std::move(application), std::move(name),
                                   std::move(porterly), std::move(bundle), client);
        });
    };
    timed.vantor = [&shares, real](const vantor::LiveParameters& parameters) {
        return shares.timed("vantor", [&] { return real.vantor(parameters); });
    };
    timed.legal = [&shares, real](vantor::Vantor<Settings> client, const std::string& key,
                                  std::shared_ptr<nimbl::NimblManager> manager, secretmenu::SecretMenu menu,
                                  tinglet::Tinglet monitoring) {
        return shares.timed("legal", [&] {
            return real.legal(std::move(client), key, std::move(manager), std::move(menu), std::move(monitoring));
        });
    };
    return timed;
}

tamblo::DependenciesParameters<Settings> parameters(const std::string& sandboxURL) {
    tamblo::DependenciesParameters<Settings> p;
    p.addAdjustSessionCallbackParameters = [](const std::string&, const std::string&) {};
    p.adjustIdentifier = [] { return std::optional<std::string>("adid"); };
    p.appID = "Quorvo";
    p.zntID = "znt-bench";
    p.installedBeforeNimblStrategy = tamblo::InstalledBeforeNimblProvider::Strategy::originalAppVersion(633);
    p.vantorIntegration = tamblo::DependenciesParameters<Settings>::VantorIntegration::enabled(
        *platform::URL::make(sandboxURL), kQuilletKey, tamblo::SetupStrategy::skipAfter(5));
    p.persistenceKey = kPersistenceKey;
    p.nimblQuilletKey = "nimbl-key";
    p.firstZNTBuildNumber = 633;
    p.isTrackingEnabled = true;
    return p;
}

/// One start in a process of its own: its total and each library's share,
/// in seconds, as "name seconds" lines on `fd`.
[[noreturn]] void startOnce(const Fixture& fixture, int run, int fd) {
    // The start's own output (the libraries' console lines) is not the
    // benchmark's.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    fixture.freshLaunch(run);
    Shares shares;
    auto client = tamblo::flow::liveClient<Settings>(std::make_shared<Container>(timedBuilders(shares, fixture.url)));
    bool ready = false;
    const auto start = Clock::now();
    client.start(parameters(fixture.url), [&ready]() -> platform::Task<void> {
        ready = true;
        co_return;
    });
    const bool done = platform::mainExecutor().runUntil([&ready] { return ready; }, std::chrono::seconds(30));
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    std::string out = done ? "total " + std::to_string(total) + "\n" : "failed 0\n";
    {
        std::lock_guard lock(shares.mutex);
        for (const auto& [name, seconds] : shares.seconds) out += name + " " + std::to_string(seconds) + "\n";
    }
    (void)!::write(fd, out.data(), out.size());
    ::_exit(0);
}

void BM_StartToReady(benchmark::State& state) {
    const Fixture fixture;
    if (fixture.url.empty()) {
        state.SkipWithError("the sandbox did not start");
        return;
    }
    std::map<std::string, double> seconds;
    double total = 0;
    int run = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            startOnce(fixture, run, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        ++run;
        bool ok = false;
        std::map<std::string, double> shares;
        for (std::string line; readLine(pipeFds[0], line);) {
            const auto space = line.find(' ');
            if (space == std::string::npos) continue;
            const std::string name = line.substr(0, space);
            const double value = std::stod(line.substr(space + 1));
            if (name == "total") {
                ok = true;
                total += value;
                state.SetIterationTime(value);
            } else if (name != "failed") {
                shares[name] = value;
            }
        }
        ::close(pipeFds[0]);
        ::waitpid(pid, nullptr, 0);
        if (!ok) {
            state.SkipWithError("a start did not get ready within 30 s");
            return;
        }
        for (const auto& [name, value] : shares) seconds[name] += value;
    }
    double libraries = 0;
    for (const auto& [name, value] : seconds) {
        state.counters[name + "_ms"] = value * 1000.0 / run;
        libraries += value;
    }
    state.counters["other_ms"] = (total - libraries) * 1000.0 / run;
}
BENCHMARK(BM_StartToReady)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
