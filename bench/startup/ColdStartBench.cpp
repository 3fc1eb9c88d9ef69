// Start-up of the two programs as a user meets it, whole processes timed from
// spawn to the moment they are ready. These are timings, not ratios: no bare
// library does the same work.
//
//   BM_HostColdStartToConsent   `quorvo` in a fresh data directory (no
//                               container, no local CA yet) until the first
//                               screen a person can act on shows: the
//                               consent button, after the splash screen.
//                               The host is sent `startup`, `wait
//                               consentButton` and `startup` again: the
//                               first answer comes once the launch has
//                               settled (the first screen shown and the
//                               launch's requests answered; input from a
//                               pipe is a script, so no prompt), the second
//                               once the wait has moved the app's clock past
//                               the splash screen. The first answer, the
//                               cost of each phase of the start and of each
//                               of the app's start-up steps, is printed as a
//                               table of medians over the runs ("loader" is
//                               spawn to the program's first own
//                               initialiser: the kernel, the dynamic loader
//                               and the shared libraries' initialisers).
//                               Beside the whole (spawn to the consent
//                               screen, wall): the app's share, the CPU
//                               time of the app's threads from the launch's
//                               beginning (the host's own phases done) to
//                               the consent screen, less the built-in
//                               sandbox's threads, which a phone does not
//                               have (`app_ms`); every thread's CPU time
//                               from the spawn less the sandbox's (the
//                               loader, the host's phases and the launch:
//                               `process_less_sandbox_cpu_ms`); the
//                               sandbox's threads' CPU time
//                               (`sandbox_cpu_ms`), and the wall time of
//                               the host's sandbox phases (its start and
//                               the wait for it to be ready:
//                               `sandbox_ms`); "spawn to the first screen"
//                               ends when the splash screen has appeared
//   BM_HostWarmStartToConsent   the same with the directory of an earlier
//                               run (container and CA exist)
//   BM_HostSignedInStartToLibrary  the start of a signed-in user (the demo
//                               account's session kept in the directory)
//                               until the library's table shows
//   BM_SandboxColdStartToReady  `quorvo-sandbox` with a fresh data directory
//                               until it prints the line naming its URL
//
// Each benchmark runs --starts starts (10 unless given) as one iteration
// whose time is their median, the figure in the Time column; the counters
// and the table are medians too. --calls=N signs the user of
// BM_HostSignedInStartToLibrary in to the sandbox's library account holding
// N calls (at least the 200 it starts with) instead of the demo account.
// Within the host's last phase (the launch's requests settling), the
// sandbox's answering (its threads' CPU time meanwhile) is reported apart as
// `answering_ms`.
//
// QUORVO_BENCH_HOST names another build of the host to time (an earlier
// commit's, for a before-and-after comparison on the same machine).
//
// Each run then ends the program (quit on the console, or SIGTERM) and
// waits for it outside the timed part. Beside the wall time, "cpu_ms" is the
// CPU time the program's threads had used when it was ready (from the
// scheduler's own account): the figure to compare while other work loads
// the machine and stretches the wall time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/Options.hpp"

extern char** environ;

namespace {

const bench::Option starts("starts", 10, "starts timed per benchmark (their median is its time)", 1, 1000);
const bench::Option calls("calls", 0,
                          "calls in the signed-in user's library (0: the demo account; otherwise the library "
                          "account, at least 200)",
                          0, 100'000);

std::filesystem::path makeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvo-bench-start-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// A child with its standard input and output on pipes.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Child() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    /// Reads standard output until `marker` has appeared `times` times
    /// (false at its end or after 30 s); what was read is kept in `seen`.
    bool waitForOutput(const std::string& marker, int times = 1) {
        char buffer[4096];
        for (;;) {
            int found = 0;
            for (auto at = seen.find(marker); at != std::string::npos; at = seen.find(marker, at + marker.size())) {
                ++found;
            }
            if (found >= times) return true;
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 30'000) <= 0) return false;
            ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
    }
    std::string seen;

    /// CPU seconds used so far by the child's live threads.
    double cpuSeconds() const {
        double total = 0;
        std::error_code ec;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
            std::ifstream stat(task.path() / "schedstat");
            unsigned long long runNanoseconds = 0;
            if (stat >> runNanoseconds) total += static_cast<double>(runNanoseconds) / 1e9;
        }
        return total;
    }

    void send(const std::string& text) { [[maybe_unused]] auto n = ::write(input_, text.data(), text.size()); }

    /// Ends the child (the signal when given) and returns its exit status.
    int finish(int signal = 0) {
        if (signal) ::kill(pid_, signal);
        ::close(input_);
        input_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// The last line of the host's answer to `startup`.
constexpr const char* kReadyMarker = "startup: total";

// The runs of one benchmark: each figure in ms, run by run. Rows keep the
// order in which the host first named them.
class StartCosts {
public:
    void add(const std::string& name, double ms) {
        auto [it, added] = runs_.try_emplace(name);
        if (added) order_.push_back(name);
        it->second.push_back(ms);
    }

    // Reads the host's `startup` answer: the loader's share is the time from
    // the spawn to the start the host reports (both on the monotonic clock).
    bool addHostAnswer(const std::string& answer, std::chrono::steady_clock::time_point spawned) {
        std::istringstream lines(answer);
        std::string line;
        bool began = false;
        runPhases_.clear();
        while (std::getline(lines, line)) {
            constexpr std::string_view prefix = "startup: ";
            if (!line.starts_with(prefix)) continue;
            std::string rest = line.substr(prefix.size());
            double seconds = 0;
            if (double process = 0, sandbox = 0, launch = 0, launchSandbox = 0;
                std::sscanf(rest.c_str(), "cpu %lf ms, sandbox %lf ms, since the launch %lf ms, sandbox %lf ms",
                            &process, &sandbox, &launch, &launchSandbox) == 4) {
                cpu_ = process;
                sandboxCpu_ = sandbox;
                launchCpu_ = launch;
                launchSandboxCpu_ = launchSandbox;
                continue;
            }
            if (std::sscanf(rest.c_str(), "began at %lf s", &seconds) == 1) {
                const auto at = std::chrono::steady_clock::time_point(
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
                const double loader = std::chrono::duration<double, std::milli>(at - spawned).count();
                add("loader", loader);
                runPhases_.emplace_back("loader", loader);
                began = true;
                continue;
            }
            const auto cut = rest.rfind(' ', rest.size() - 4);
            if (!rest.ends_with(" ms") || cut == std::string::npos) continue;
            const std::string name = rest.substr(0, cut);
            const double ms = std::stod(rest.substr(cut + 1));
            add(name, ms);
            // A phase's line is not indented (its steps' lines are); "total" closes the list.
            if (!name.starts_with(' ') && name != "total") runPhases_.emplace_back(name, ms);
        }
        return began;
    }

    /// The last answer's CPU time of the whole process and of the built-in
    /// sandbox's threads (ms).
    double processCpu() const { return cpu_; }
    double sandboxCpu() const { return sandboxCpu_; }
    /// The same since the app's launch began (the host's own phases done).
    double launchCpu() const { return launchCpu_; }
    double launchSandboxCpu() const { return launchSandboxCpu_; }

    // Adds, as `name`, this run's time from the spawn to the end of `phase`:
    // the loader's share and every phase up to and including it.
    bool addSpawnToPhase(const std::string& name, const std::string& phase) {
        double sum = 0;
        for (const auto& [row, ms] : runPhases_) {
            sum += ms;
            if (row == phase) {
                add(name, sum);
                return true;
            }
        }
        return false;
    }

    // This run's sum of the phases named (the loader among them when named).
    double phaseSum(const std::set<std::string>& names) const {
        double sum = 0;
        for (const auto& [row, ms] : runPhases_) {
            if (names.contains(row)) sum += ms;
        }
        return sum;
    }

    static double median(std::vector<double> values) {
        if (values.empty()) return 0;
        std::ranges::sort(values);
        const auto n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
    /// The last run's figure of `name` (0 when it has none).
    double lastRun(const std::string& name) const {
        const auto it = runs_.find(name);
        return it == runs_.end() || it->second.empty() ? 0 : it->second.back();
    }
    double median(const std::string& name) const {
        const auto it = runs_.find(name);
        return it == runs_.end() ? 0 : median(it->second);
    }

    void print(const std::string& title) const {
        std::printf("\n%s: median of %zu runs, ms\n", title.c_str(), runs_.empty() ? 0 : runs_.begin()->second.size());
        int width = 0;
        for (const auto& name : order_) width = std::max(width, static_cast<int>(name.size()));
        for (const auto& name : order_) std::printf("  %-*s %9.3f\n", width, name.c_str(), median(name));
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> runs_;
    std::vector<std::string> order_;
    // The last answer's loader and phases, in their order.
    std::vector<std::pair<std::string, double>> runPhases_;
    double cpu_ = 0, sandboxCpu_ = 0, launchCpu_ = 0, launchSandboxCpu_ = 0;
};

std::string hostPath() {
    const char* other = std::getenv("QUORVO_BENCH_HOST");
    return other && *other ? other : QUORVO_HOST_PATH;
}

// The host's own phases (the rest is the app's launch): the sandbox's are
// the built-in sandbox's share, which a device does not have.
const std::set<std::string> kHostPhases{"initialisers", "options", "dataRoot", "sandbox", "bundle", "sandboxReady"};
const std::set<std::string> kSandboxPhases{"sandbox", "sandboxReady"};

// Starts the host with `root` as its data root (container, keychain and
// built-in sandbox under it) and times it to its first answer and then to
// the first screen a person can act on: `interactiveView` on screen, once
// the host's `wait` for it has moved the app's clock past the splash screen.
bool timeHostStart(benchmark::State& state, const std::filesystem::path& root, StartCosts& costs,
                   const std::string& interactiveView) {
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    Child host({hostPath(), "--data", root.string()});
    // The second answer to `startup` comes once the wait has ended.
    host.send("startup\nwait " + interactiveView + " 30\nstartup\n");
    if (!host.started() || !host.waitForOutput(kReadyMarker)) {
        state.SkipWithError("the host did not reach its prompt");
        return false;
    }
    const double prompt = since();
    const double cpuAtPrompt = host.cpuSeconds() * 1e3;
    // The first answer ends with the line of its total (a read may have
    // brought more than that).
    const auto firstTotal = host.seen.find(kReadyMarker);
    const auto firstEnd = host.seen.find('\n', firstTotal);
    const std::string answer = host.seen.substr(0, firstEnd == std::string::npos ? std::string::npos : firstEnd + 1);
    if (!host.waitForOutput(kReadyMarker, 2)) {
        state.SkipWithError(("the first interactive screen (" + interactiveView + ") did not show").c_str());
        return false;
    }
    const double interactive = since();
    // The second answer, at the first interactive screen: the CPU time of
    // the app's threads (every thread of the process but the sandbox's).
    StartCosts atInteractive;
    atInteractive.addHostAnswer(host.seen.substr(answer.size()), start);
    costs.add("spawn to answer (wall)", prompt);
    costs.add("CPU time at the answer", cpuAtPrompt);
    costs.add("spawn to the first interactive screen (wall)", interactive);
    costs.add("CPU time at the first interactive screen", host.cpuSeconds() * 1e3);
    if (!costs.addHostAnswer(answer, start)) {
        state.SkipWithError("the host's startup command did not answer");
        return false;
    }
    if (!costs.addSpawnToPhase("spawn to the first screen", "firstScreen")) {
        state.SkipWithError("the host's startup answer names no first screen");
        return false;
    }
    const double sandbox = costs.phaseSum(kSandboxPhases);
    const double answering = costs.lastRun("  sandboxAnswering");
    costs.add("the host's sandbox share (its start)", sandbox);
    costs.add("the sandbox answering the launch (CPU)", answering);
    if (atInteractive.processCpu() <= 0) {
        state.SkipWithError("the host's startup answer names no CPU time");
        return false;
    }
    costs.add("the app's threads' CPU time from the launch to the first interactive screen",
              atInteractive.launchCpu() - atInteractive.launchSandboxCpu());
    costs.add("every thread's CPU time from the spawn, less the sandbox's",
              atInteractive.processCpu() - atInteractive.sandboxCpu());
    costs.add("the sandbox's threads' CPU time to the first interactive screen", atInteractive.sandboxCpu());
    host.send("quit\n");
    if (host.finish() != 0) {
        state.SkipWithError("the host did not quit cleanly");
        return false;
    }
    return true;
}

// The medians as counters and as a table of every phase and step.
void reportHostStart(benchmark::State& state, const StartCosts& costs, const std::string& title) {
    state.SetIterationTime(costs.median("spawn to the first interactive screen (wall)") / 1e3);
    state.counters["median_ms"] = costs.median("spawn to the first interactive screen (wall)");
    state.counters["first_screen_ms"] = costs.median("spawn to the first screen");
    state.counters["prompt_ms"] = costs.median("spawn to answer (wall)");
    state.counters["sandbox_ms"] = costs.median("the host's sandbox share (its start)");
    state.counters["answering_ms"] = costs.median("the sandbox answering the launch (CPU)");
    state.counters["app_ms"] = costs.median("the app's threads' CPU time from the launch to the first interactive screen");
    state.counters["process_less_sandbox_cpu_ms"] = costs.median("every thread's CPU time from the spawn, less the sandbox's");
    state.counters["sandbox_cpu_ms"] = costs.median("the sandbox's threads' CPU time to the first interactive screen");
    state.counters["cpu_ms"] = costs.median("CPU time at the first interactive screen");
    state.counters["loader_ms"] = costs.median("loader");
    state.counters["launch_ms"] = costs.median("didFinishLaunching");
    costs.print(title);
}

// Runs the host once on `root` with `script` (commands, one a line).
void runHostOnce(const std::filesystem::path& root, const std::string& script) {
    Child host({hostPath(), "--data", root.string()});
    host.send(script + "startup\n");
    host.waitForOutput(kReadyMarker);
    host.send("quit\n");
    host.finish();
}

void BM_HostColdStartToConsent(benchmark::State& state) {
    StartCosts costs;
    for (auto _ : state) {
        for (int run = 0; run < starts.value(); ++run) {
            const auto root = makeTemporaryDirectory();
            const bool ok = timeHostStart(state, root, costs, "consentButton");
            std::filesystem::remove_all(root);
            if (!ok) return;
        }
    }
    reportHostStart(state, costs, "host cold start (fresh data folder) to the consent screen");
}

void BM_HostWarmStartToConsent(benchmark::State& state) {
    const auto root = makeTemporaryDirectory();
    StartCosts costs;
    for (auto _ : state) {
        // The first start creates what the later ones reuse.
        runHostOnce(root, "");
        for (int run = 0; run < starts.value(); ++run) {
            if (!timeHostStart(state, root, costs, "consentButton")) break;
        }
    }
    std::filesystem::remove_all(root);
    reportHostStart(state, costs, "host warm start (existing data folder) to the consent screen");
}

// A signed-in user's start: the session (of the demo account, or of the
// library account with --calls calls) kept in the data folder, the library
// (its first page of calls) is the first screen.
void BM_HostSignedInStartToLibrary(benchmark::State& state) {
    const auto root = makeTemporaryDirectory();
    const int inLibrary = static_cast<int>(state.range(0));
    StartCosts costs;
    for (auto _ : state) {
        runHostOnce(root, inLibrary == 0 ? "login code +1 (555) 555-0100\nlogin verify sandbox\n"
                                         : "seedCalls " + std::to_string(inLibrary) +
                                               "\nlogin code +1 (555) 555-0102\nlogin verify sandbox\n");
        for (int run = 0; run < starts.value(); ++run) {
            if (!timeHostStart(state, root, costs, "RecordingsTableView")) break;
        }
    }
    std::filesystem::remove_all(root);
    reportHostStart(state, costs,
                    "host start of a signed-in user to the library" +
                        (inLibrary == 0 ? std::string(" (demo account)")
                                        : " (" + std::to_string(inLibrary) + " calls in the library account)"));
}

void BM_SandboxColdStartToReady(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> walls, cpus;
        for (int run = 0; run < starts.value(); ++run) {
            const auto root = makeTemporaryDirectory();
            const auto start = std::chrono::steady_clock::now();
            Child sandbox({QUORVO_SANDBOX_PATH, "--data", root.string(), "--port", "0"});
            const bool ready = sandbox.started() && sandbox.waitForOutput("listening on");
            walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (ready) cpus.push_back(sandbox.cpuSeconds() * 1e3);
            sandbox.finish(SIGTERM);
            std::filesystem::remove_all(root);
            if (!ready) {
                state.SkipWithError("the sandbox did not report that it listens");
                return;
            }
        }
        state.SetIterationTime(StartCosts::median(walls));
        state.counters["cpu_ms"] = StartCosts::median(cpus);
    }
}

}  // namespace

BENCHMARK(BM_HostColdStartToConsent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostWarmStartToConsent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
const bench::Registration signedIn([] {
    benchmark::RegisterBenchmark("BM_HostSignedInStartToLibrary", BM_HostSignedInStartToLibrary)
        ->Arg(calls.value())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
});
BENCHMARK(BM_SandboxColdStartToReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
