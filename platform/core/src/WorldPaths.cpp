/*
 * Holds both roots as one value under a mutex. Readers get a copy, so they never see one root
 * changed without the other.
 */
#include "platform/core/WorldPaths.hpp"

#include <mutex>

namespace platform {
namespace {
std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}
WorldPaths& currentPaths() {
    static WorldPaths p;
    return p;
}
}  // namespace

WorldPaths worldPaths() {
    std::lock_guard lock(pathsMutex());
    return currentPaths();
}

void setWorldPaths(WorldPaths paths) {
    std::lock_guard lock(pathsMutex());
    currentPaths() = std::move(paths);
}

}  // namespace platform
