#include "host/AppLog.hpp"

#include <fmt/core.h>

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

AppLog::AppLog(std::filesystem::path file, bool echo) : file_(std::move(file)), echo_(echo) {
    out_ = std::fopen(file_.c_str(), "w");
    const double start = platform::Clock::toSeconds(platform::Clock::now().time_since_epoch());
    auto previous = platform::console::setSink([this, start](const platform::console::Line& line) {
        add(logLine(line, platform::Clock::toSeconds(platform::Clock::now().time_since_epoch()) - start));
    });
    restore_ = [previous = std::move(previous)]() mutable { platform::console::setSink(std::move(previous)); };
}

AppLog::~AppLog() {
    restore_();
    if (out_) std::fclose(out_);
}

void AppLog::add(std::string line) {
    std::lock_guard lock(mutex_);
    ++count_;
    if (out_) {
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    kept_.push_back(std::move(line));
    if (kept_.size() > kKeptLines) kept_.pop_front();
}

std::size_t AppLog::lineCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::vector<std::string> AppLog::lastLines(std::size_t count) const {
    std::lock_guard lock(mutex_);
    const auto from = kept_.size() > count ? kept_.size() - count : 0;
    return {kept_.begin() + static_cast<std::ptrdiff_t>(from), kept_.end()};
}

}  // namespace quorvo::host
