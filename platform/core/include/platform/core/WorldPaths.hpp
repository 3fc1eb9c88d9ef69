#pragma once
// Where this device keeps its files: the app container (Documents, Library,
// tmp under one root) and the keychain store, which lives outside the
// container so that a reinstall keeps it. The host sets both at start; the
// test world points them at fresh temporary directories.
#include <filesystem>

namespace platform {

struct WorldPaths {
    std::filesystem::path containerRoot;
    std::filesystem::path keychainRoot;
};

/// The current paths. Before anything set them, both are empty.
WorldPaths worldPaths();
void setWorldPaths(WorldPaths paths);

}  // namespace platform
