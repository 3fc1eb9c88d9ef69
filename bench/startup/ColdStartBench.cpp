// Start-up of the two programs as a user meets it, whole processes timed from
// spawn to the moment they are ready. These are timings, not ratios: no bare
// library does the same work.
//
//   BM_HostColdStartToPrompt    `quorvo` in a fresh data directory (no
//                               container, no local CA yet) until it answers
//                               its first command (input from a pipe is a
//                               script: no prompt, so `help` is sent at once
//                               and read back)
//   BM_HostWarmStartToPrompt    the same with the directory of an earlier
//                               run (container and CA exist)
//   BM_SandboxColdStartToReady  `quorvo-sandbox` with a fresh data directory
//                               until it prints the line naming its URL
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

#include <chrono>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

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

    /// Reads standard output until `marker` has appeared (false at its end
    /// or after 30 s).
    bool waitForOutput(const std::string& marker) {
        std::string seen;
        char buffer[4096];
        for (;;) {
            if (seen.find(marker) != std::string::npos) return true;
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 30'000) <= 0) return false;
            ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
    }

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

// What `help` prints first.
constexpr const char* kReadyMarker = "Commands (";

// Starts the host with `root` as its data root (container, keychain and
// built-in sandbox under it) and times its answer to the first command.
bool timeHostStart(benchmark::State& state, const std::filesystem::path& root) {
    const auto start = std::chrono::steady_clock::now();
    Child host({QUORVO_HOST_PATH, "--data", root.string()});
    host.send("help\n");
    if (!host.started() || !host.waitForOutput(kReadyMarker)) {
        state.SkipWithError("the host did not reach its prompt");
        return false;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["cpu_ms"] += host.cpuSeconds() * 1e3;
    host.send("quit\n");
    if (host.finish() != 0) {
        state.SkipWithError("the host did not quit cleanly");
        return false;
    }
    return true;
}

// cpu_ms is summed over the runs of a benchmark; the counter flag makes it a mean.
void averageCpu(benchmark::State& state) {
    state.counters["cpu_ms"].flags = benchmark::Counter::kAvgIterations;
}

void BM_HostColdStartToPrompt(benchmark::State& state) {
    for (auto _ : state) {
        const auto root = makeTemporaryDirectory();
        const bool ok = timeHostStart(state, root);
        std::filesystem::remove_all(root);
        if (!ok) break;
    }
    averageCpu(state);
}

void BM_HostWarmStartToPrompt(benchmark::State& state) {
    const auto root = makeTemporaryDirectory();
    bool first = true;
    for (auto _ : state) {
        if (first) {
            // The first start creates what the later ones reuse.
            Child host({QUORVO_HOST_PATH, "--data", root.string()});
            host.send("help\n");
            host.waitForOutput(kReadyMarker);
            host.send("quit\n");
            host.finish();
            first = false;
        }
        if (!timeHostStart(state, root)) break;
    }
    std::filesystem::remove_all(root);
    averageCpu(state);
}

void BM_SandboxColdStartToReady(benchmark::State& state) {
    for (auto _ : state) {
        const auto root = makeTemporaryDirectory();
        const auto start = std::chrono::steady_clock::now();
        Child sandbox({QUORVO_SANDBOX_PATH, "--data", root.string(), "--port", "0"});
        const bool ready = sandbox.started() && sandbox.waitForOutput("listening on");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (ready) state.counters["cpu_ms"] += sandbox.cpuSeconds() * 1e3;
        sandbox.finish(SIGTERM);
        std::filesystem::remove_all(root);
        if (!ready) {
            state.SkipWithError("the sandbox did not report that it listens");
            break;
        }
    }
    averageCpu(state);
}

}  // namespace

BENCHMARK(BM_HostColdStartToPrompt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HostWarmStartToPrompt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SandboxColdStartToReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
