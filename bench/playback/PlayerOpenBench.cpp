// Opening the player screen on a long recording until its waveform's bars
// are drawn, as a user meets it: the recording loaded in the engine, the
// player screen presented in a window, then the runtime runs (the scrubber's
// bars come from a background job, then its hand-over to the main queue)
// until the scrubber's path holds the recording's bars instead of the
// placeholder's. The time runs from the present to the bars drawn.
//
//   OpenToBarsDrawn/<format>/kept:0   a first open: the bars computed from
//                                     the audio (the kept file removed
//                                     first), paired in the same run with
//                                     FFmpeg alone decoding every packet of
//                                     the same file (bench/BareDecode.hpp),
//                                     the floor of any first open: "ratio"
//                                     is the median of the pairs'
//                                     open/decode times, "component_s" and
//                                     "baseline_s" each side's median
//   OpenToBarsDrawn/<format>/kept:1   a timing: an open once the bars were
//                                     kept beside the audio (the usual case:
//                                     kept at the download or the
//                                     recording), which reads no audio
//
// The recording is --minutes long (60 unless given), M4A, MP3 or WAV (see
// bench/AudioFixture.hpp). The runtime is deterministic: the background job
// runs on this thread, so the time is the work itself, not the scheduler's.
// Each benchmark opens the screen --opens times (5); its time is their
// median. The goal of a kept open is under 200 ms from opening to the bars
// on screen; a first open reads the whole recording, so its goal is the
// ratio to the bare decode.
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
#include "bench/BareDecode.hpp"
#include "bench/Options.hpp"
#include "bench/Paired.hpp"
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
const bench::Option opensPerRun("opens", 5, "opens per benchmark (a first open paired with a bare decode each)", 1, 100);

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
    if (!kept) {
        std::int64_t frames = 0;
        bench::runPaired(state, openOnce, [&] { return bench::secondsOf([&] { frames = bench::bareDecode(path); }); });
        if (frames <= 0) state.SkipWithError("FFmpeg alone could not decode the recording");
    } else {
        std::vector<double> opens;
        for (auto _ : state) {
            const double seconds = openOnce();
            drawn = drawn && seconds >= 0;
            if (!drawn) break;
            opens.push_back(seconds);
            state.SetIterationTime(seconds);
        }
        if (!opens.empty()) {
            std::sort(opens.begin(), opens.end());
            state.counters["median_s"] = opens[opens.size() / 2];
        }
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

const bench::Registration sized([] {
    benchmark::RegisterBenchmark("OpenToBarsDrawn", OpenToBarsDrawn)
        ->ArgsProduct({{0, 1, 2}, {0, 1}})
        ->ArgNames({"format", "kept"})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(opensPerRun.value());
});
