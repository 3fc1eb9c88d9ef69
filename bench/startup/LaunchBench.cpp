// The application's launch in this process as a user gets it: the shipped
// bundle (its Info.plist, identifier and resources, prepared as the host
// prepares it) against a warm in-process sandbox, from didFinishLaunching
// until a screen is the key window's root (the splash screen), with each
// start-up step's own cost beside it ("<step>_ms", from the delegate's record
// of the run). The goal is well under 100 ms per launch.
//
//   BM_LaunchSignedIn   a signed-in user's launch: the container and
//                       keychain of a host run that signed the demo account
//                       in, copied afresh for each launch; the lockdown
//                       state is the service's "not locked down"
//   BM_LaunchNewUser    a first launch: an empty container and keychain
//                       (without an account the app holds itself locked
//                       down until someone signs in)
//
// The host program signs the account in once, before the timed launches.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoLaunch/AppDelegate.hpp"
#include "QuorvoLaunch/AppSetup.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "host/AppBundle.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/uikit/Window.hpp"
#include "sandbox/Sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// The host signs the demo account in on `data` (the sandbox's database, the
// container and the keychain stay there).
bool signInWithHost(const fs::path& data) {
    const std::string command = "printf 'login code +1 (555) 555-0100\\nlogin verify sandbox\\nquit\\n' | '" +
                                std::string(QUORVO_HOST_PATH) + "' --data '" + data.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

struct Fixture {
    explicit Fixture(bool signedIn) : signedIn(signedIn) {
        root = fs::temp_directory_path() / ("quorvo-bench-launch-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "host");
        if (signedIn && !signInWithHost(root / "host")) {
            failure = "the host could not sign the demo account in";
            return;
        }
        sandbox = std::make_unique<quorvo::sandbox::Sandbox>(quorvo::sandbox::Options{root / "host" / "sandbox", 0, true});
        sandbox->start();
        if (!quorvo::host::prepareAppBundle(root, fs::path(QUORVO_HOST_PATH).parent_path() / "Quorvo.app",
                                            sandbox->baseURL(), {})) {
            failure = "the app's bundle could not be prepared";
        }
    }
    ~Fixture() {
        sandbox.reset();
        fs::remove_all(root);
    }
    // A device as the user left it, every service pointed at the sandbox.
    void launchWorld(int run) {
        const fs::path launch = root / ("launch-" + std::to_string(run));
        fs::create_directories(launch);
        for (const char* folder : {"container", "keychain"}) {
            if (signedIn) fs::copy(root / "host" / folder, launch / folder, fs::copy_options::recursive);
            else fs::create_directories(launch / folder);
        }
        platform::setWorldPaths({launch / "container", launch / "keychain"});
        platform::runResetHooks();
        platform::FileManager::prepareContainer();
        platform::net::setTransport(platform::net::makeCurlTransport());
        platform::net::setTrustedCAFile(sandbox->caFile());
        platform::Bundle::setMainBundlePath(root / "Quorvo.app");
        quorvo::app::pointServicesAt(sandbox->baseURL());
    }

    bool signedIn;
    fs::path root;
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox;
    std::string failure;
};

bool firstScreenShown() {
    auto* window = platform::ui::Window::keyWindow();
    return window && window->rootViewController();
}

void timeLaunches(benchmark::State& state, bool signedIn) {
    Fixture fixture(signedIn);
    if (!fixture.failure.empty()) {
        state.SkipWithError(fixture.failure.c_str());
        for (auto _ : state) {
        }
        return;
    }
    std::map<std::string, double> steps;
    int run = 0;
    std::string wrong;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.launchWorld(run++);
        auto delegate = quorvo::app::AppDelegate::make();
        // As the host launches: the defaults the launch changes are written
        // once its first screen shows, not on every change.
        std::optional<platform::UserDefaults::DeferredWrites> launchWrites(std::in_place);
        state.ResumeTiming();
        delegate->didFinishLaunching();
        state.PauseTiming();
        launchWrites.reset();
        if (!firstScreenShown()) wrong = "a launch ended without a screen";
        const bool account = quorvo::sdk::AccountManager::loadStoredInfo() != nullptr;
        if (account != signedIn) wrong = signedIn ? "the launch found no account" : "a first launch found an account";
        // A signed-in user's version was found not locked down by the
        // service; a launch that holds itself locked down times another path.
        if (signedIn && quorvo::app::LockdownManager::shared()->isLockedDown != std::optional<bool>(false)) {
            wrong = "the signed-in launch is not known to be free of a lockdown";
        }
        for (const auto& step : delegate->launchSteps) steps[step.name] += step.seconds;
        delegate.reset();
        state.ResumeTiming();
    }
    if (!wrong.empty()) state.SkipWithError(wrong.c_str());
    for (const auto& [name, seconds] : steps) state.counters[name + "_ms"] = seconds * 1000.0 / run;
}

void BM_LaunchSignedIn(benchmark::State& state) { timeLaunches(state, true); }
void BM_LaunchNewUser(benchmark::State& state) { timeLaunches(state, false); }

BENCHMARK(BM_LaunchSignedIn)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LaunchNewUser)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
