// One start of the setup library, from nothing to ready, in this process:
// each iteration is a first launch (a fresh app container and keychain, no
// library built yet) whose backend setup, monitoring and analytics services
// are the in-process sandbox, started once before the runs (warm). The
// runtime is live: the real clock, the shared pool and the main run loop on
// this thread.
//
//   BM_StartToReady   the time from `start` to the completion on main
//
// Counters: "<library>_ms", the time spent building each library (its
// builder call) per start, and "other_ms", the rest: identifiers, state,
// installed-before decision, the backend setup request and the flow.
// This is a timing, not a ratio: no bare-library baseline does the same
// work. The goal is well under 100 ms per start.
#include <benchmark/benchmark.h>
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

struct Fixture {
    Fixture() {
        root = fs::temp_directory_path() / ("quorvo-bench-tamblo-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bundle");
        std::ofstream(root / "bundle" / "Info.json")
            << R"({"CFBundleIdentifier":"com.quorvo.bench","CFBundleShortVersionString":"1.0"})";
        sandbox = std::make_unique<quorvo::sandbox::Sandbox>(quorvo::sandbox::Options{root / "sandbox", 0, true});
        sandbox->start();
        sandbox->setSetting("makers.quillet_key", kQuilletKey);
        sandbox->setSetting("events.quillet_key", "nimbl-key");
    }
    ~Fixture() {
        sandbox.reset();
        // The last launch's stores close first: a defaults write still
        // queued then stays in memory instead of landing in a folder being
        // removed.
        platform::setWorldPaths({});
        platform::runResetHooks();
        fs::remove_all(root);
    }
    /// A device as on first launch.
    void freshLaunch(int run) {
        const fs::path launch = root / ("launch-" + std::to_string(run));
        fs::create_directories(launch / "container");
        fs::create_directories(launch / "keychain");
        platform::setWorldPaths({launch / "container", launch / "keychain"});
        platform::runResetHooks();
        platform::net::setTransport(platform::net::makeCurlTransport());
        platform::net::setTrustedCAFile(sandbox->caFile());
        platform::Bundle::setMainBundlePath(root / "bundle");
    }

    fs::path root;
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox;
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

void BM_StartToReady(benchmark::State& state) {
    Fixture fixture;
    const std::string url = fixture.sandbox->baseURL();
    Shares shares;
    double total = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.freshLaunch(run++);
        auto client = tamblo::flow::liveClient<Settings>(std::make_shared<Container>(timedBuilders(shares, url)));
        bool ready = false;
        state.ResumeTiming();
        const auto start = Clock::now();
        client.start(parameters(url), [&ready]() -> platform::Task<void> {
            ready = true;
            co_return;
        });
        platform::mainExecutor().runUntil([&ready] { return ready; });
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    double libraries = 0;
    for (const auto& [name, seconds] : shares.seconds) {
        state.counters[name + "_ms"] = seconds * 1000.0 / run;
        libraries += seconds;
    }
    state.counters["other_ms"] = (total - libraries) * 1000.0 / run;
}
BENCHMARK(BM_StartToReady)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
