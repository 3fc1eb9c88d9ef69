// The application's launch in this process, from a fresh container to the
// first screen on the window (the splash screen), against a warm in-process
// sandbox: the delegate's whole start-up sequence, timed, with each step's
// own cost beside it ("<step>_ms", from the delegate's record of the run).
// The goal is well under 100 ms per launch.
//
//   BM_ColdStartToFirstScreen   didFinishLaunching until a screen is the
//                               key window's root
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "QuorvoLaunch/AppDelegate.hpp"
#include "QuorvoLaunch/AppSetup.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/uikit/Window.hpp"
#include "sandbox/Sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Fixture {
    Fixture() {
        root = fs::temp_directory_path() / ("quorvo-bench-launch-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bundle");
        std::ofstream(root / "bundle" / "Info.json")
            << R"({"CFBundleIdentifier":"app.quorvo.bench","CFBundleShortVersionString":"1.0","CFBundleVersion":"633"})";
        sandbox = std::make_unique<quorvo::sandbox::Sandbox>(quorvo::sandbox::Options{root / "sandbox", 0, true});
        sandbox->start();
    }
    ~Fixture() {
        sandbox.reset();
        fs::remove_all(root);
    }
    // A device as on first launch, every service pointed at the sandbox.
    void freshLaunch(int run) {
        const fs::path launch = root / ("launch-" + std::to_string(run));
        fs::create_directories(launch / "container");
        fs::create_directories(launch / "keychain");
        platform::setWorldPaths({launch / "container", launch / "keychain"});
        platform::runResetHooks();
        platform::FileManager::prepareContainer();
        platform::net::setTransport(platform::net::makeCurlTransport());
        platform::net::setTrustedCAFile(sandbox->caFile());
        platform::Bundle::setMainBundlePath(root / "bundle");
        quorvo::app::pointServicesAt(sandbox->baseURL());
    }

    fs::path root;
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox;
};

bool firstScreenShown() {
    auto* window = platform::ui::Window::keyWindow();
    return window && window->rootViewController();
}

void BM_ColdStartToFirstScreen(benchmark::State& state) {
    Fixture fixture;
    std::map<std::string, double> steps;
    int run = 0;
    bool shown = true;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.freshLaunch(run++);
        auto delegate = quorvo::app::AppDelegate::make();
        state.ResumeTiming();
        delegate->didFinishLaunching();
        shown = shown && firstScreenShown();
        state.PauseTiming();
        for (const auto& step : delegate->launchSteps) steps[step.name] += step.seconds;
        delegate.reset();
        state.ResumeTiming();
    }
    if (!shown) state.SkipWithError("a launch ended without a screen");
    for (const auto& [name, seconds] : steps) state.counters[name + "_ms"] = seconds * 1000.0 / run;
}
BENCHMARK(BM_ColdStartToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
