#pragma once
#include <string>
#include <vector>

namespace quorvo::host {

struct HostOptions {
    std::string container;                  // empty: the default under the user's data directory
    std::string backend;                    // empty: start the built-in sandbox
    std::string script;                     // empty: read commands from standard input
    std::vector<std::string> launchArguments;
    std::vector<std::string> deviceSettings;  // KEY=VALUE of platform/system/SystemSettings.hpp
};

/// Boots the platform and runs the command loop; returns the exit status.
int runHost(const HostOptions& options);

}  // namespace quorvo::host
