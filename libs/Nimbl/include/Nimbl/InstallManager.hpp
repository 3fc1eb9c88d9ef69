#pragma once
// Decides once per start whether this launch is a fresh install, a
// reinstall or an update, and reports it with one install event. The facts
// (first install time, installed-before flag, last app and bundle versions)
// are kept twice under "Nimbl-Install-Manager": in user defaults (lost with
// the app) and in the keychain (kept across a reinstall); the keychain wins
// field by field. Facts written by earlier versions ("NMInstallManager":
// a user-defaults dictionary and a keyed archive in the keychain, and the
// "app_version" of the legacy user info) are migrated, each store from its
// own legacy source, entry by entry (an entry of the wrong type is left out
// alone).
//
// No event (and no write) when both identifiers were read back from storage
// and the stored app version equals the current one; otherwise the facts are
// written to both stores and to the user info, then the event is sent.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Nimbl/EventManager.hpp"
#include "Porterly/PorterlyManager.hpp"
#include "Storages/KVStorage.hpp"
#include "Storages/SecretsStorage.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/FileManager.hpp"

namespace nimbl {

struct InstallManagerDependencies {
    std::shared_ptr<storages::KVStorage> kvStorage;
    std::shared_ptr<storages::SecretsStorage> secretsStorage;
    std::shared_ptr<porterly::PorterlyManager> idProvider;
    std::string currentAppVersion;
    std::string currentBundleVersion;
    std::shared_ptr<EventManager> eventManager;
    bool installedBeforeNimbl = false;
    std::shared_ptr<platform::FileManager> fileManager;
    std::function<platform::Date()> now;
};

class InstallManager {
public:
    virtual ~InstallManager() = default;
    virtual void start(InstallManagerDependencies dependencies) = 0;
    /// Seconds since 1970; none when neither store knows it.
    virtual std::optional<double> firstInstallTimestamp() const = 0;
    virtual bool installedBeforeNimbl() const = 0;
};

class InstallManagerImpl final : public InstallManager {
public:
    struct StoredInformations {
        std::optional<double> firstInstallTimestamp;
        std::optional<bool> installedBeforeNimbl;
        std::optional<std::string> appVersion;
        std::optional<std::string> bundleVersion;

        friend bool operator==(const StoredInformations&, const StoredInformations&) = default;
        void encode(platform::Encoder& encoder) const;
        static StoredInformations decode(platform::Decoder& decoder);
    };

    void start(InstallManagerDependencies dependencies) override;
    std::optional<double> firstInstallTimestamp() const override;
    bool installedBeforeNimbl() const override;

    /// The two records as stored now (tests and the developer menu).
    std::optional<StoredInformations> keychainRecord() const;
    std::optional<StoredInformations> userDefaultsRecord() const;

private:
    const InstallManagerDependencies& dependencies() const;
    void writeKeychainRecord(const StoredInformations& record) const;
    void writeUserDefaultsRecord(const StoredInformations& record) const;
    void migrateLegacy() const;
    std::optional<double> documentDirectoryCreationTimestamp() const;

    std::optional<InstallManagerDependencies> unwrappedDependencies_;
    mutable std::mutex ssLock_;
    mutable std::mutex kvLock_;
};

}  // namespace nimbl
