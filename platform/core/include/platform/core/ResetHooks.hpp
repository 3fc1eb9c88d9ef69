#pragma once
// Process-wide objects (shared instances, default stores, stand-in state)
// register a reset hook here so that a test can start from a fresh device
// with one call. Hooks run in registration order.
#include <functional>
#include <string>

namespace platform {

/// Registers a hook under a unique name; registering a name again replaces
/// the hook and keeps its place.
void registerResetHook(const std::string& name, std::function<void()> hook);

/// Runs every registered hook.
void runResetHooks();

}  // namespace platform
