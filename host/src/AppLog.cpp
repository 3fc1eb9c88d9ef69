/*
 * Takes over the platform console's sink while an AppLog lives, stamping each line with the
 * seconds since construction. Each line goes to the file, to stderr when echo is on, and to a
 * bounded queue that lastLines reads back. Constructor, sink and readers share one Lines object,
 * whose mutex orders writers and readers. Destruction puts the previous sink back.
 */
#include "host/AppLog.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/concurrency/Clock.hpp"
#include "platform/core/Console.hpp"

namespace quorvo::host {
namespace {

constexpr std::size_t kKeptLines = 1000;

// "[12.250 s] text" for a print, "[12.250 s] [error] [subsystem:category]
// text" for a log line: the time is the app's clock since the host started.
std::string logLine(const platform::console::Line& line, double seconds) {
    using platform::console::Level;
    const auto stamp = fmt::format("[{:.3f} s]", seconds);
    if (line.level == Level::print) return fmt::format("{} {}", stamp, line.text);
    if (line.subsystem.empty()) return fmt::format("{} [{}] {}", stamp, platform::console::name(line.level), line.text);
    return fmt::format("{} [{}] [{}{}{}] {}", stamp, platform::console::name(line.level), line.subsystem,
                       line.category.empty() ? "" : ":", line.category, line.text);
}

}  // namespace

struct AppLog::Lines {
    std::mutex mutex;
    bool echo = false;
    std::FILE* out = nullptr;
    std::deque<std::string> kept;
    std::size_t count = 0;

    ~Lines() {
        // Null when the file could not be opened; echo and the kept lines work without it.
        if (out) std::fclose(out);
    }
    void add(std::string line) {
        std::lock_guard lock(mutex);
        // Counts dropped lines too, so after 1500 lines count is 1500 while kept holds 1000.
        ++count;
        if (out) {
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
            std::fflush(out);
        }
        if (echo) {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
        }
        kept.push_back(std::move(line));
        if (kept.size() > kKeptLines) kept.pop_front();
    }
};

AppLog::AppLog(std::filesystem::path file, bool echo) : file_(std::move(file)), lines_(std::make_shared<Lines>()) {
    lines_->echo = echo;
    lines_->out = std::fopen(file_.c_str(), "w");
    const double start = platform::Clock::toSeconds(platform::Clock::now().time_since_epoch());
    // The sink owns a share of Lines, so a copy of it still in use after the AppLog is gone writes
    // to a live object.
    auto previous = platform::console::setSink([lines = lines_, start](const platform::console::Line& line) {
        lines->add(logLine(line, platform::Clock::toSeconds(platform::Clock::now().time_since_epoch()) - start));
    });
    restore_ = [previous = std::move(previous)]() mutable { platform::console::setSink(std::move(previous)); };
}

AppLog::~AppLog() { restore_(); }

bool AppLog::opened() const { return lines_->out != nullptr; }

std::size_t AppLog::lineCount() const {
    std::lock_guard lock(lines_->mutex);
    return lines_->count;
}

std::vector<std::string> AppLog::lastLines(std::size_t count) const {
    std::lock_guard lock(lines_->mutex);
    const auto& kept = lines_->kept;
    // Compared before subtracting because the sizes are unsigned: 3 kept and 20 asked starts at 0,
    // 1000 kept starts at 980.
    const auto from = kept.size() > count ? kept.size() - count : 0;
    return {kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end()};
}

}  // namespace quorvo::host
