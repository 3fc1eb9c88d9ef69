#include "platform/system/ProcessEnvironment.hpp"

#include "platform/core/DeviceProfile.hpp"

namespace platform::system {

std::map<std::string, std::string> processEnvironment() {
    DeviceProfile p = deviceProfile();
    std::map<std::string, std::string> env = p.environment;
    if (p.isSimulator && !p.simulatorModelIdentifier.empty()) {
        env.try_emplace(std::string(kSimulatorModelIdentifierKey), p.simulatorModelIdentifier);
    }
    return env;
}

std::optional<std::string> environmentValue(std::string_view name) {
    auto env = processEnvironment();
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::system
