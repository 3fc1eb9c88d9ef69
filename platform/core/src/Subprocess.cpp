/*
 * Runs a child process with pipes on its standard input and output and gathers what it prints. A
 * second thread feeds the input while the caller reads; after end of output the thread is joined
 * and the child reaped, and its exit status decides whether the output is returned.
 */
#include "platform/core/Subprocess.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {

std::optional<std::string> runCapturingOutput(const std::vector<std::string>& argv, std::string_view input) {
    int in[2], out[2];
    // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies made below do
    // not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end in a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // While this process held a write end, the read loop below would never see end of file.
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return std::nullopt;
    }
    // The input goes in from another thread so that neither side can block
    // the other on a full pipe.
    std::thread writer([fd = in[1], input] {
        std::size_t at = 0;
        while (at < input.size()) {
            const ssize_t n = ::write(fd, input.data() + at, input.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        // Closing the pipe is what tells the child its input has ended.
        close(fd);
    });
    std::string output;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    // The thread reads the caller's input through a view, so it has to finish before this function
    // returns.
    writer.join();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

}  // namespace platform
