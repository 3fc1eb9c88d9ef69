/*
 * Keeps log lines with their levels in the order they were added. Each access takes the mutex, and
 * readers get copies, so they can go through them while other threads log.
 */
#include "platform/services/ADJLogger.hpp"

namespace platform::services {

void ADJLogger::add(Level level, std::string text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::move(text)});
}

std::vector<ADJLogger::Line> ADJLogger::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> ADJLogger::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_) out.push_back(l.text);
    return out;
}

void ADJLogger::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace platform::services
