// The identification headers of one backend request, with the device facts
// read on the main thread while the main loop is kept busy with other short
// jobs (as it is while the app draws).
//
//   BM_IdentificationHeaders   addIdentificationHeaders on a fresh request
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "Vantor/Header.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace {

using vantor::VantorImplementation::Environment;

template <class T>
platform::Task<T> onMain(T value) {
    co_await platform::MainActor::hop();
    co_return value;
}

Environment benchEnvironment() {
    Environment environment;
    environment.zntID = "znt-app";
    environment.advertisingIdentifier = [] { return std::string("00000000-0000-0000-0000-000000000000"); };
    environment.device = Environment::Device{
        [] { return onMain(std::string("17.4")); },
        [] { return onMain(std::string("iOS")); },
        [] { return onMain(std::optional<std::string>("iPhone15,2")); },
        [] { return onMain(std::string("iPhone")); },
        [] { return onMain(std::optional<std::string>("8C1F4E1A-8D1B-4E8E-9F0B-6F2C1D3E4A5B")); },
    };
    environment.locale = Environment::UserLocale{"en_GB", "en", "GB"};
    environment.baseURL = [] { return *platform::URL::make("https://backend.example.test"); };
    environment.userDefaultsID = environment.keychainID = environment.keychainUserDefaultsID =
        environment.notBackuppableKeychainFileID = "id";
    environment.adid = [] { return std::string(); };
    environment.lastSettingsHash = [] { return std::optional<std::string>("hash"); };
    return environment;
}

void BM_IdentificationHeaders(benchmark::State& state) {
    const Environment environment = benchEnvironment();
    std::atomic<bool> running{true};
    // The main loop, busy with a steady stream of short jobs.
    std::thread mainLoop([&] {
        auto& main = platform::mainExecutor();
        while (running.load()) {
            for (int i = 0; i < 16; ++i) main.enqueue([] { benchmark::ClobberMemory(); });
            main.runOneTurn();
        }
        main.runUntilIdle();
    });
    for (auto _ : state) {
        platform::URLRequest request(platform::URL::make("https://backend.example.test/v2/users/setup"));
        platform::runSync(vantor::VantorImplementation::addIdentificationHeaders(request, environment));
        benchmark::DoNotOptimize(request);
    }
    running = false;
    mainLoop.join();
}
BENCHMARK(BM_IdentificationHeaders)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
