#pragma once
// The environment of the app's process (ProcessInfo's environment): the
// profile's variables, plus "SIMULATOR_MODEL_IDENTIFIER" on a simulator
// profile that names the simulated model. Never the Linux host's environment.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

std::map<std::string, std::string> processEnvironment();
std::optional<std::string> environmentValue(std::string_view name);

inline constexpr std::string_view kSimulatorModelIdentifierKey = "SIMULATOR_MODEL_IDENTIFIER";

}  // namespace platform::system
