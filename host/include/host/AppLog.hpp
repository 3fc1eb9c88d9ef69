#pragma once
// The app's log while the host runs: every line the system and its
// libraries write to the console sink (prints, NSLog- and os_log-style
// lines) goes to a log file instead of the terminal, each stamped with the
// app's clock, so that the console shows what the person asked for. The
// `log` command prints the latest lines; `--verbose` also writes each line
// to standard error, as it comes.
//
//   quorvo::host::AppLog log(dataRoot / "app.log", options.verbose);
//   ...                         // the app runs and logs
//   for (const auto& line : log.lastLines(20)) std::cout << line << "\n";
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvo::host {

class AppLog {
public:
    /// Starts `file` empty (a log is one run's) and takes the console sink
    /// until it is destroyed. A file that cannot be written leaves the lines
    /// in memory only (`log` still shows them); `opened()` says which.
    AppLog(std::filesystem::path file, bool echo);
    ~AppLog();
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    const std::filesystem::path& file() const { return file_; }
    bool opened() const;
    /// How many lines were logged since the start.
    std::size_t lineCount() const;
    /// The latest `count` lines, oldest first (as many as are kept: the
    /// last thousand).
    std::vector<std::string> lastLines(std::size_t count) const;

private:
    /// What the sink writes to; shared with the sink, so that a line logged
    /// on another thread as the log ends finds it still there.
    struct Lines;

    std::filesystem::path file_;
    std::shared_ptr<Lines> lines_;
    std::function<void()> restore_;
};

}  // namespace quorvo::host
