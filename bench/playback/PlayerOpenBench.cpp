// Opening the player screen on a long recording until its waveform's bars
// are drawn, as a user meets it: the recording loaded in the engine, the
// player screen presented in a window, then the runtime runs (the scrubber's
// bars come from a background job, then its hand-over to the main queue)
// until the scrubber's path holds the recording's bars instead of the
// placeholder's. The time runs from the present to the bars drawn.
//
//   OpenToBarsDrawn/<format>/kept:0   a first open: the bars computed from
//                                     the audio (the kept file removed first)
//   OpenToBarsDrawn/<format>/kept:1   an open once the bars were kept beside
//                                     the audio (the usual case: kept at the
//                                     download or the recording)
//
// The recording is --minutes long (60 unless given), M4A, MP3 or WAV (see
// bench/AudioFixture.hpp). The runtime is deterministic: the background job
// runs on this thread, so the time is the work itself, not the scheduler's.
// Each benchmark opens the screen --opens times (5); its time is their
// median. A timing; the goal is under 200 ms from opening to the bars on
// screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayer/AudioScrubber.hpp"
#include "QuorvoPlayer/LargeAudioPlayer.hpp"
#include "QuorvoPlayer/WaveformSamples.hpp"
#include "QuorvoPlayerScreens/AudioPlayerViewController.hpp"
#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoSDK/Call.hpp"
#include "bench/AudioFixture.hpp"
#include "bench/Options.hpp"
#include "bench/TempDir.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace {

const bench::Option minutes("minutes", 60, "the recording's length in minutes", 1, 600);
const bench::Option opensPerRun("opens", 5, "opens per benchmark (their median is its time)", 1, 100);

const bench::AudioFormat kFormats[] = {{platform::av::AudioFileFormat::m4a, "m4a", 32000},
                                       {platform::av::AudioFileFormat::mp3, "mp3", 32000},
                                       {platform::av::AudioFileFormat::wav, "wav", 0}};

/// The height of what the scrubber's path draws (the placeholder's bars are
/// all of the smallest height).
double drawnHeight(const quorvo::player::AudioScrubber& scrubber) {
    const auto& path = scrubber.elapsedShape->path;
    return path ? path->bounds().size.height : 0;
}

void OpenToBarsDrawn(benchmark::State& state) {
    const auto& format = kFormats[state.range(0)];
    const bool kept = state.range(1) != 0;
    state.SetLabel(std::string(format.extension) + (kept ? ", bars kept" : ", first open"));
    const auto path = bench::longRecording(format, minutes.value());
    const auto url = platform::URL::fileURL(path.string());
    const auto keptBars = quorvo::player::waveformFilePath(url.path());

    // The app's console (the player's own lines) is the device log.
    platform::console::Capture console;
    bench::TempDir container("player-open");
    platform::Runtime::configure(platform::Runtime::Mode::deterministic);
    platform::setWorldPaths({container.file("container"), container.file("keychain")});
    platform::runResetHooks();
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    quorvo::db::DatabaseManager::setupDatabase();
    quorvo::player::registerPlayerScreens();

    quorvo::sdk::Call call;
    call.id = "call-long";
    call.label = "A long call";
    call.created = platform::Date::withTimeIntervalSinceReferenceDate(800'000'000.0);

    auto base = std::make_shared<platform::ui::ViewController>();
    auto navigation = std::make_shared<platform::ui::NavigationController>(base);
    auto window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    platform::Runtime::settle();

    // One open from the present to the bars drawn, in seconds (negative
    // when no bars came).
    const auto openOnce = [&]() -> double {
        if (!kept) std::filesystem::remove(keptBars);
        auto engine = quorvo::player::AudioPlayerManager::shared();
        engine->call = call;
        engine->load(url);
        const auto start = std::chrono::steady_clock::now();
        auto screen = quorvo::player::makeAudioPlayerScreen();
        base->present(screen, false);
        window->layoutIfNeeded();
        auto& scrubber = *screen->audioPlayer->scrubber;
        const double placeholder = drawnHeight(scrubber);
        // Turn by turn (no clock moves, so the progress timer never plays
        // the recording) until the bars replace the placeholder.
        while (drawnHeight(scrubber) <= placeholder && platform::Runtime::runOneTurn() > 0) {
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool drawn = drawnHeight(scrubber) > placeholder;
        base->dismiss(false);
        engine->unload();
        platform::Runtime::settle();
        return drawn ? seconds : -1;
    };
    // The kept bars are those of the scrubber's own count, as its first
    // open (the download's computation) leaves them.
    bool drawn = !kept || openOnce() >= 0;
    for (auto _ : state) {
        std::vector<double> opens;
        for (int i = 0; drawn && i < opensPerRun.value(); ++i) {
            const double seconds = openOnce();
            drawn = seconds >= 0;
            opens.push_back(seconds);
        }
        if (!drawn) break;
        std::sort(opens.begin(), opens.end());
        state.SetIterationTime(opens[opens.size() / 2]);
    }
    if (!drawn) state.SkipWithError("the bars were not drawn");
    window.reset();
    navigation.reset();
    base.reset();
    platform::Runtime::settle();
    quorvo::db::DatabaseManager::shared().setDbQueue(nullptr);
    platform::setWorldPaths({});
    platform::runResetHooks();
}

}  // namespace

BENCHMARK(OpenToBarsDrawn)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"format", "kept"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
