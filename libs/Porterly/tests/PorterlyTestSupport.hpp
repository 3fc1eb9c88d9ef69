/*
 * Starts managers on a test world and gives direct access to the stores behind them, so a test can
 * prepare or check data without the manager. The storage accessors and start() build new objects
 * on each call, so values pass from one start to the next through the underlying stores. The two
 * platform providers are the exception: one pair is shared by all managers of a device. The world
 * must outlive the device.
 */
#pragma once
// A device for the identifiers manager: the live user defaults, keychain and
// file system of the test world, and settable platform identifiers.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "Porterly/Manager.hpp"
#include "Porterly/PorterlyDependencies.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

namespace porterly {

// Must live in the namespace of Id: the test framework finds it by argument-dependent lookup when
// it prints a failed comparison.
inline void PrintTo(const Id& id, std::ostream* out) {
    *out << "Id{" << platform::rawValue(id.creation) << ", " << id.name << ", " << id.id << ", "
         << id.humanReadableName << "}";
}

}  // namespace porterly

namespace porterly::test {

// Serves both as the keychain service and as the bundle identifier, so the tests and the manager's
// dependencies use one name.
inline const std::string kService = "com.quorvo.app";

struct SettableIDFA final : IDFAProvider {
    platform::UUID value = *platform::UUID::fromString("11111111-2222-3333-4444-555555555555");
    platform::UUID advertisingIdentifier() const override { return value; }
};

struct SettableVendor final : IdentifierForVendorProvider {
    // Not dereferenced, unlike the advertising identifier, because having no vendor identifier is
    // a valid state that tests set with reset().
    std::optional<platform::UUID> value = platform::UUID::fromString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    std::optional<platform::UUID> identifierForVendor() const override { return value; }
};

class Device {
public:
    explicit Device(platform::test::World& world) : world_(world) {}

    std::shared_ptr<storages::KVStorage> kvstorage() const {
        return std::make_shared<storages::KVStorage>(platform::UserDefaults::standard());
    }
    std::shared_ptr<storages::SecretsStorage> secrets() const {
        return std::make_shared<storages::SecretsStorage>(kService);
    }
    std::shared_ptr<storages::SecretsStorage> notBackedUpSecrets() const {
        // Same service as secrets(), with one option added.
        return secrets()->with({storages::SecretsStorageOption::thisDeviceOnly()});
    }

    PorterlyDependencies dependencies(std::map<std::string, IdFetcher> custom = {}) const {
        auto bundle = std::make_shared<xbundle::XBundle>(std::make_shared<platform::Bundle>(
            std::filesystem::path("/nonexistent/App.app"),
            platform::PropertyList::Dictionary{{"CFBundleIdentifier", kService}}));
        return PorterlyDependencies(bundle, kvstorage(), secrets(), idfa, vendor, FileManagerFacade::live(),
                                    std::move(custom));
    }

    /// A new manager started on this device.
    std::shared_ptr<Manager> start(std::map<std::string, IdFetcher> custom = {}) const {
        auto manager = std::make_shared<Manager>();
        manager->start(dependencies(std::move(custom)));
        return manager;
    }

    std::filesystem::path idFile() const {
        return world_.containerRoot() / "Library" / "Porterly" / "notBackuppableId";
    }
    std::optional<std::string> fileContents() const {
        std::ifstream in(idFile(), std::ios::binary);
        // Keeps a missing file distinct from an empty one, which gives an empty text.
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::shared_ptr<SettableIDFA> idfa = std::make_shared<SettableIDFA>();
    std::shared_ptr<SettableVendor> vendor = std::make_shared<SettableVendor>();

private:
    platform::test::World& world_;
};

}  // namespace porterly::test
