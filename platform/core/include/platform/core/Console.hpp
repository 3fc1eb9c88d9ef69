#pragma once
// The console sink: print, NSLog-style and os_log-style lines of the system
// and its libraries all go through one replaceable sink, so that tests can
// read them and the host can route them.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::console {

enum class Level { print, debug, info, error, fault };

std::string_view name(Level level) noexcept;

struct Line {
    Level level = Level::print;
    std::string subsystem;  // empty for plain prints
    std::string category;
    std::string text;
};

using Sink = std::function<void(const Line&)>;

/// Replaces the sink; returns the previous one. An empty sink restores the
/// default, which writes to standard error.
Sink setSink(Sink sink);

void write(Line line);
void print(std::string_view text);
void log(Level level, std::string_view text, std::string_view subsystem = {},
         std::string_view category = {});

/// Installs a capturing sink for its lifetime (thread-safe) and restores the
/// previous one afterwards.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    Sink previous_;
};

}  // namespace platform::console
