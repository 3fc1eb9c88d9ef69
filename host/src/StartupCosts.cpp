/*
 * Splits the host's start into consecutive phases, each timed from the end of the one before, and
 * reports them with the CPU time used. process() holds the one shared instance, seeded with the
 * earliest clock reading. launchBegan() stores CPU marks that print() subtracts, so it has to run
 * before print().
 */
#include "host/StartupCosts.hpp"

#include <fmt/core.h>

#include <time.h>

#include <ostream>

namespace quorvo::host {
namespace {

StartupCosts::Clock::time_point& firstInitialiser() {
    static StartupCosts::Clock::time_point at = StartupCosts::Clock::now();
    return at;
}

// Runs before the program's other initialisers (101 is the first priority
// left to programs), so the static objects' construction counts as a phase.
__attribute__((constructor(101))) void noteFirstInitialiser() { firstInitialiser(); }

}  // namespace

StartupCosts& StartupCosts::process() {
    static StartupCosts costs(firstInitialiser());
    return costs;
}

StartupCosts::Phase& StartupCosts::phaseEnded(std::string name) {
    // A single reading closes this phase and opens the next, so no time is lost between them.
    const auto now = Clock::now();
    phases_.push_back({std::move(name), std::chrono::duration<double>(now - last_).count(), {}});
    last_ = now;
    return phases_.back();
}

double StartupCosts::processCpuMs() const {
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    // For example, 1 s and 250,000,000 ns give 1000 + 250 = 1250 ms.
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

double StartupCosts::sandboxCpuMs() const {
    // With no sandboxCpuTime set, the sandbox counts as 0 ms.
    return sandboxCpuTime ? std::chrono::duration<double, std::milli>(sandboxCpuTime()).count() : 0.0;
}

void StartupCosts::launchBegan() {
    processCpuAtLaunch_ = processCpuMs();
    sandboxCpuAtLaunch_ = sandboxCpuMs();
}

void StartupCosts::print(std::ostream& out) const {
    out << fmt::format("startup: began at {:.6f} s\n",
                       std::chrono::duration<double>(began_.time_since_epoch()).count());
    for (const auto& phase : phases_) {
        out << fmt::format("startup: {} {:.3f} ms\n", phase.name, phase.seconds * 1e3);
        for (const auto& step : phase.steps) out << fmt::format("startup:   {} {:.3f} ms\n", step.name, step.seconds * 1e3);
    }
    // Read once, so the totals and the differences printed below agree.
    const double processMs = processCpuMs(), sandboxMs = sandboxCpuMs();
    out << fmt::format("startup: cpu {:.3f} ms, sandbox {:.3f} ms, since the launch {:.3f} ms, sandbox {:.3f} ms\n",
                       processMs, sandboxMs, processMs - processCpuAtLaunch_, sandboxMs - sandboxCpuAtLaunch_);
    // Ends at the last phaseEnded(), so later work and this printing are not counted.
    out << fmt::format("startup: total {:.3f} ms", std::chrono::duration<double>(last_ - began_).count() * 1e3)
        << std::endl;
}

}  // namespace quorvo::host
