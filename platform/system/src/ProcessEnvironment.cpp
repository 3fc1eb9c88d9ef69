/*
 * Gives the process environment from the device profile, as a whole map or one value at a time. On
 * a simulator both add the model identifier under its own key, and they must keep the same
 * precedence.
 */
#include "platform/system/ProcessEnvironment.hpp"

#include "platform/core/DeviceProfile.hpp"

namespace platform::system {

std::map<std::string, std::string> processEnvironment() {
    return readDeviceProfile([](const DeviceProfile& p) {
        std::map<std::string, std::string> env = p.environment;
        if (p.isSimulator && !p.simulatorModelIdentifier.empty()) {
            // try_emplace leaves an existing entry alone, so a value set in the environment wins
            // over the profile's model identifier.
            env.try_emplace(std::string(kSimulatorModelIdentifierKey), p.simulatorModelIdentifier);
        }
        return env;
    });
}

std::optional<std::string> environmentValue(std::string_view name) {
    // One value, read in place (an environment can be large).
    return readDeviceProfile([name](const DeviceProfile& p) -> std::optional<std::string> {
        const auto it = p.environment.find(std::string(name));
        if (it != p.environment.end()) return it->second;
        if (name == kSimulatorModelIdentifierKey && p.isSimulator && !p.simulatorModelIdentifier.empty())
            return p.simulatorModelIdentifier;
        return std::nullopt;
    });
}

}  // namespace platform::system
