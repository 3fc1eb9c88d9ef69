#pragma once
// What the host's own start cost, phase by phase: from the program's first
// initialiser to the first screen of the launched app, with each start-up
// step of the app's delegate inside the launch. The `startup` command prints
// it; the start-up benchmark reads it to list each phase's share.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace quorvo::host {

class StartupCosts {
public:
    using Clock = std::chrono::steady_clock;

    struct Phase {
        std::string name;
        double seconds = 0;
        /// The app's start-up steps run inside this phase.
        std::vector<Phase> steps;
    };

    /// The running program's record. It starts with the program's own first
    /// initialiser (after the loader and the shared libraries' initialisers).
    static StartupCosts& process();

    /// Ends the phase begun where the last one ended and records it.
    Phase& phaseEnded(std::string name);

    Clock::time_point began() const { return began_; }
    const std::vector<Phase>& phases() const { return phases_; }

    /// "startup: began at S s" (the monotonic clock, which a parent process
    /// shares), then "startup: NAME MS ms" a phase, steps indented by two
    /// more spaces, then "startup: cpu MS ms, sandbox MS ms, since the
    /// launch MS ms, sandbox MS ms" (the CPU time of every thread the process
    /// has run so far, and of the built-in sandbox's threads among them, when
    /// printed; then the same since launchBegan()), then
    /// "startup: total MS ms".
    void print(std::ostream& out) const;

    /// The CPU time the built-in sandbox's threads have used (none without it).
    std::function<std::chrono::nanoseconds()> sandboxCpuTime;
    /// Marks the app's launch beginning (the host's own phases done): the CPU
    /// time spent since is the launch's.
    void launchBegan();

    explicit StartupCosts(Clock::time_point began) : began_(began), last_(began) {}

private:
    Clock::time_point began_;
    Clock::time_point last_;
    std::vector<Phase> phases_;
    /// The process's and the sandbox's CPU time when the launch began (ms).
    double processCpuAtLaunch_ = 0, sandboxCpuAtLaunch_ = 0;

    double processCpuMs() const;
    double sandboxCpuMs() const;
};

}  // namespace quorvo::host
