/*
 * Chooses where the persisted bytes live and wraps that place in encryption. A file in Application
 * Support is used when a directory name is given and the folder can be made; otherwise the bytes
 * go to the standard user defaults. Nothing here copies data between the two places, so changing
 * the choice does not bring along what was stored earlier.
 */
#include "Vantor/StorageVantor.hpp"

#include "Persistence/StorageEncryption.hpp"
#include "Vantor/VantorLogger.hpp"
#include "Vantor/VantorStorageSettings.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace vantor::VantorImplementation {

namespace {

/// The folder of the state file, created when missing; none when there is
/// no Application Support folder or the folder cannot be made.
std::optional<platform::URL> storageDirectory(const std::string& name) {
    const auto fileManager = platform::FileManager::defaultManager();
    const std::vector<platform::URL> candidates = fileManager->urls(platform::SearchPathDirectory::applicationSupportDirectory);
    if (candidates.empty()) return std::nullopt;
    const platform::URL directory = candidates.front().appendingPathComponent(name);
    try {
        fileManager->createDirectory(directory, true);
    } catch (...) {
        // The failure is swallowed on purpose of the fallback: the caller sees no folder and turns
        // to user defaults.
        return std::nullopt;
    }
    return directory;
}

}  // namespace

persistence::ByteStorage StorageVantor::encryptedBytes(const std::string& persistenceKey,
                                                      const std::optional<std::string>& storageDirectoryName) {
    if (!platform::isValidUTF8(persistenceKey)) {
        // The key itself stays out of the message.
        vantorLogger().fault("Persistence key  cannot be turn into data.");
    }
    const platform::Data key = platform::Data::fromString(persistenceKey);

    std::optional<persistence::ByteStorage> base;
    // An empty name counts as no name, so the state file is not placed directly in Application
    // Support.
    if (storageDirectoryName && !storageDirectoryName->empty()) {
        if (auto directory = storageDirectory(*storageDirectoryName)) {
            // With an atomic write, an interrupted save leaves the previous file in place rather
            // than a half-written one.
            base = persistence::ByteStorage::file(directory->appendingPathComponent(fileName),
                                                  platform::DataWritingOptions::atomicWrite());
        }
    }
    if (!base) base = persistence::ByteStorage::userDefaults(std::string(userDefaultsKey), platform::UserDefaults::standard());

    // The vector comes from the settings current at this call, and both storage kinds get the same
    // encryption.
    return base->encrypted(key, VantorStorageSettings::current().initializationVector,
                           persistence::StorageEncryption::encrypt, persistence::StorageEncryption::decrypt);
}

}  // namespace vantor::VantorImplementation
