// Virtual time: moving it, letting the screen come to rest, and waiting for
// a view to come or go.
#include <atomic>
#include <cmath>

#include "Console.hpp"
#include "DriverVerbs.hpp"
#include "platform/concurrency/ManualClock.hpp"
#include "platform/concurrency/Runtime.hpp"

namespace quorvo::host {
namespace {

Outcome advance(Console& c, Arguments& args) {
    std::string given;
    if (!args.words(given)) return Outcome::invalid;
    auto d = parseSeconds(given, args.error);
    if (!d) return Outcome::invalid;
    c.letTheWorldCatchUp();
    verbs::advance(c.ui, *d);
    return Outcome::done;
}

// How long settle waits at most for the screen to come to rest.
constexpr auto kSettleLimit = std::chrono::seconds(60);

// Animations and transitions of the interface end; media does not play on:
// while a recording plays, its progress (the scrubber, the playing
// indicator) starts new animations as the clock moves, so settle ends only
// those running when it first finds the recording playing, and leaves the
// recording where it is.
Outcome settle(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    c.letTheWorldCatchUp();
    const auto started = Clock::now();
    std::optional<Clock::time_point> playingUntil;
    bool leftPlaying = false;
    verbs::settle(c.ui, kSettleLimit, [&](Clock::duration untilNextEnd) {
        if (!recordingPlays()) return true;
        if (!playingUntil) playingUntil = Clock::now() + c.ui.waitingSince({}, kSettleLimit).animationsUntil;
        if (Clock::now() + untilNextEnd <= *playingUntil) return true;
        leftPlaying = true;
        return false;
    });
    // What settle leaves alone: timed work other than animations.
    const auto waiting = c.ui.waitingSince({}, kWaitHorizon);
    std::string left;
    c.settledBesidePlaying = leftPlaying;
    if (leftPlaying) left = "; a recording plays on (advance or wait plays it further)";
    if (waiting.timed == 1) {
        left += fmt::format("; 1 timed action waits, due in {} s (advance or wait runs it)",
                            secondsWord(waiting.timedNext));
    } else if (waiting.timed > 1) {
        left += fmt::format("; {} timed actions wait, due in {} to {} s (advance or wait runs them)", waiting.timed,
                            secondsWord(waiting.timedNext), secondsWord(waiting.timedUntil));
    }
    c.out << fmt::format("settle: the clock moved {} s{}", secondsWord(Clock::now() - started), left) << std::endl;
    return Outcome::done;
}

Outcome wait(Console& c, Arguments& args) {
    auto id = args.word();
    if (!id) return Outcome::invalid;
    Clock::duration limit = kDefaultWait;
    if (auto w = args.word()) {
        auto parsed = parseSeconds(*w, args.error);
        if (!parsed || !args.atEnd()) return Outcome::invalid;
        limit = *parsed;
    }
    verbs::runUntilIdle(c.ui);
    Clock::duration waited{};
    while (!verbs::exists(c.ui, *id)) {
        if (waited >= limit) {
            args.error = fmt::format("wait: {} did not appear within {}.{}", *id, secondsText(limit), c.around(*id));
            return Outcome::failed;
        }
        const auto step = std::min<Clock::duration>(kWaitStep, limit - waited);
        c.letTheWorldCatchUp();
        verbs::advance(c.ui, step);
        waited += step;
        c.noteScreens();
    }
    return Outcome::done;
}

Outcome absent(Console& c, Arguments& args) {
    auto id = args.word();
    if (!id) return Outcome::invalid;
    std::optional<Clock::duration> limit;
    if (auto w = args.word()) {
        limit = parseSeconds(*w, args.error);
        if (!limit || !args.atEnd()) return Outcome::invalid;
    }
    verbs::runUntilIdle(c.ui);
    Clock::duration waited{};
    for (auto shown = verbs::shownAs(c.ui, *id); !shown.empty(); shown = verbs::shownAs(c.ui, *id)) {
        if (!limit || waited >= *limit) {
            std::string lines;
            for (auto* view : shown) lines += "  " + view->dumpLine() + "\n";
            args.error = fmt::format("absent: {} is on screen{}:\n{}", *id,
                                     limit ? fmt::format(" after {}", secondsText(*limit)) : std::string(), lines);
            return Outcome::failed;
        }
        const auto step = std::min<Clock::duration>(kWaitStep, *limit - waited);
        c.letTheWorldCatchUp();
        verbs::advance(c.ui, step);
        waited += step;
        c.noteScreens();
    }
    return Outcome::done;
}

std::atomic<std::chrono::system_clock::rep>& shiftStore() {
    static std::atomic<std::chrono::system_clock::rep> shift{0};
    return shift;
}

// The user sets the phone's clock: its dates move, the network's time (the
// sandbox's) does not, and no timed work of the app falls due for it.
Outcome clock(Console& c, Arguments& args) {
    std::string given;
    if (!args.words(given)) return Outcome::invalid;
    const auto seconds = finiteNumber(given);
    if (!seconds || std::abs(*seconds) > 366.0 * 86400) {
        args.error = fmt::format("{} is not a number of seconds (at most a year either way)", given);
        return Outcome::invalid;
    }
    const auto by = std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(*seconds));
    auto* manual = platform::Runtime::manualClock();
    manual->setWallTime(manual->wallNow() + by);
    shiftStore() += by.count();
    c.out << fmt::format("clock: the phone's clock is {} s from the network's time",
                         secondsWord(std::chrono::duration_cast<Clock::duration>(phoneClockShift())))
          << std::endl;
    return Outcome::done;
}

constexpr Verb kTimeVerbs[] = {
    {"clock", "SECONDS",
     "set the phone's clock SECONDS ahead (negative: back) of where it is; the network's time stays", clock},
    {"advance", "SECONDS", "move virtual time (2, 0.5, 2s, 250ms; at most 366 days)", advance},
    {"settle", "",
     "run ready work and let running animations and transitions end (moving the clock); other timed work waits, "
     "and a recording that plays is not played on",
     settle},
    {"wait", "ID [SECONDS]", "advance virtual time until ID is on screen (default 10 s)", wait},
    {"absent", "ID [SECONDS]",
     "check that ID is not on screen (SECONDS: advance virtual time until it has gone, at most SECONDS)", absent},
};

}  // namespace

std::span<const Verb> timeVerbs() { return kTimeVerbs; }

std::chrono::system_clock::duration phoneClockShift() {
    return std::chrono::system_clock::duration(shiftStore().load());
}

}  // namespace quorvo::host
