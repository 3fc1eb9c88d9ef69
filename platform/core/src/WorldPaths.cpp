#include "platform/core/WorldPaths.hpp"

#include <mutex>

namespace platform {
namespace {
std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}
WorldPaths& current() {
    static WorldPaths p;
    return p;
}
}  // namespace

WorldPaths worldPaths() {
    std::lock_guard lock(pathsMutex());
    return current();
}

void setWorldPaths(WorldPaths paths) {
    std::lock_guard lock(pathsMutex());
    current() = std::move(paths);
}

}  // namespace platform
