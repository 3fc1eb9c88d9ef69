#pragma once
// The attribution SDK's logger: records each line with its level, in order.
#include <mutex>
#include <string>
#include <vector>

namespace platform::services {

class ADJLogger {
public:
    enum class Level { verbose, debug, info, warn, error };
    struct Line {
        Level level;
        std::string text;
        friend bool operator==(const Line&, const Line&) = default;
    };

    void verbose(std::string text) { add(Level::verbose, std::move(text)); }
    void debug(std::string text) { add(Level::debug, std::move(text)); }
    void error(std::string text) { add(Level::error, std::move(text)); }

    std::vector<Line> lines() const;
    /// The texts of the lines, in order.
    std::vector<std::string> texts() const;
    void clear();

private:
    void add(Level level, std::string text);
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace platform::services
