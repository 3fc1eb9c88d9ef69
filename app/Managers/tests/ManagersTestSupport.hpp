#pragma once
// What the managers' tests share: a main bundle written for the test (its
// information dictionary and, when given, "Countries.json"), and the account
// record the account store holds.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::managers::test {

/// Writes Info.json (and Countries.json when given) into a bundle folder
/// beside the world's container and makes it the main bundle.
inline void writeMainBundle(platform::test::World& world, const std::string& infoJSON,
                            const std::optional<std::string>& countriesJSON = std::nullopt) {
    const auto dir = world.containerRoot().parent_path() / "bundle";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Info.json") << infoJSON;
    if (countriesJSON) std::ofstream(dir / "Countries.json") << *countriesJSON;
    platform::Bundle::setMainBundlePath(dir);
}

/// The record the account store holds in memory (and, when `stored`, in the keychain).
inline std::shared_ptr<sdk::AccountInfoObject> holdAccount(std::optional<std::string> phone,
                                                          std::optional<std::string> email = std::nullopt,
                                                          bool stored = false) {
    auto info = std::make_shared<sdk::AccountInfoObject>();
    info->id = "42";
    info->phoneNumber = std::move(phone);
    info->email = std::move(email);
    if (stored) sdk::AccountManager::storeInfo(info);
    sdk::AccountManager::shared()->info = info;
    return info;
}

inline void setLaunchArguments(std::vector<std::string> arguments) {
    platform::updateDeviceProfile([&](platform::DeviceProfile& p) { p.launchArguments = std::move(arguments); });
}

}  // namespace quorvo::managers::test
