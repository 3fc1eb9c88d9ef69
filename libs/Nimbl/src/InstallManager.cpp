/*
 * Keeps a record of the first install time and the last seen app and bundle version in two stores,
 * user defaults and the keychain, and reports an install when the app version changed or an ID was
 * not read from file. start must run first, since the other methods reach the stores through the
 * dependencies it sets. It migrates legacy records, merges the two stored records field by field
 * with the keychain preferred, decides whether there is anything to report, then rewrites both
 * records and tracks the event.
 */
#include "Nimbl/InstallManager.hpp"

#include "Nimbl/UserInfo.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace nimbl {
namespace {

using Record = InstallManagerImpl::StoredInformations;

// Built on the first call and then reused, so the key does not depend on the order in which static
// objects of different source files are initialised. The keychain key has the same text but
// addresses the other store.
const storages::KVStorageKey<Record>& userDefaultsKey() {
    static const storages::KVStorageKey<Record> key("Nimbl-Install-Manager");
    return key;
}
const storages::SecretsStorageKey<Record>& keychainKey() {
    static const storages::SecretsStorageKey<Record> key("Nimbl-Install-Manager");
    return key;
}
const storages::KVStorageKey<platform::PropertyList::Dictionary>& legacyUserDefaultsKey() {
    static const storages::KVStorageKey<platform::PropertyList::Dictionary> key("NMInstallManager");
    return key;
}
const storages::SecretsStorageKey<platform::Data>& legacyKeychainKey() {
    static const storages::SecretsStorageKey<platform::Data> key("NMInstallManager");
    return key;
}

constexpr const char* legacyTimestamp = "Install-Timestamp";
constexpr const char* legacyInstalledBefore = "Installed-Before-Nimbl";
constexpr const char* legacyAppVersion = "Last-App-Version";

// Entries that are missing or of another type leave their field empty instead of failing the
// migration. The timestamp may be an integer or a real number, so an integer 1500000000 becomes
// 1500000000.0. The bundle version has no legacy entry here and stays empty.
Record fromLegacy(const platform::PropertyList::Dictionary& legacy) {
    Record record;
    if (auto it = legacy.find(legacyTimestamp); it != legacy.end()) {
        if (const auto* integer = it->second.get_if<std::int64_t>()) record.firstInstallTimestamp = static_cast<double>(*integer);
        if (const auto* real = it->second.get_if<double>()) record.firstInstallTimestamp = *real;
    }
    if (auto it = legacy.find(legacyInstalledBefore); it != legacy.end()) {
        if (const auto* flag = it->second.get_if<bool>()) record.installedBeforeNimbl = *flag;
    }
    if (auto it = legacy.find(legacyAppVersion); it != legacy.end()) {
        if (const auto* text = it->second.get_if<std::string>()) record.appVersion = *text;
    }
    return record;
}

// Follows the same rules as the property list overload, but for the dictionary type that the keyed
// unarchiver returns. A change to one of the two normally belongs in the other as well.
Record fromLegacy(const platform::ArchiveValue::Dictionary& legacy) {
    Record record;
    if (auto it = legacy.find(legacyTimestamp); it != legacy.end()) {
        if (const auto* integer = it->second.get_if<std::int64_t>()) record.firstInstallTimestamp = static_cast<double>(*integer);
        if (const auto* real = it->second.get_if<double>()) record.firstInstallTimestamp = *real;
    }
    if (auto it = legacy.find(legacyInstalledBefore); it != legacy.end()) {
        if (const auto* flag = it->second.get_if<bool>()) record.installedBeforeNimbl = *flag;
    }
    if (auto it = legacy.find(legacyAppVersion); it != legacy.end()) {
        if (const auto* text = it->second.get_if<std::string>()) record.appVersion = *text;
    }
    return record;
}

// Picks per field, not per record: if the preferred record has a timestamp but no app version, the
// timestamp comes from it and the version from the other one. The test asks whether the optional
// holds a value, so a stored false in the preferred record wins over a true in the other.
template <class T>
std::optional<T> firstOf(const std::optional<Record>& preferred, const std::optional<Record>& other,
                         std::optional<T> Record::*field) {
    if (preferred && preferred.value().*field) return preferred.value().*field;
    if (other && other.value().*field) return other.value().*field;
    return std::nullopt;
}

}  // namespace

// The key texts must stay equal to those in decode and to those in records already stored on
// devices; renaming one would make its old value unreadable.
void InstallManagerImpl::StoredInformations::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encodeIfPresent("firstInstallTimestamp", firstInstallTimestamp);
    c.encodeIfPresent("installedBeforeNimbl", installedBeforeNimbl);
    c.encodeIfPresent("appVersion", appVersion);
    c.encodeIfPresent("bundleVersion", bundleVersion);
}

InstallManagerImpl::StoredInformations InstallManagerImpl::StoredInformations::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    // The values are matched to the fields by position, so their order here must follow the
    // declaration order of the struct.
    return StoredInformations{c.decodeIfPresent<double>("firstInstallTimestamp"),
                              c.decodeIfPresent<bool>("installedBeforeNimbl"),
                              c.decodeIfPresent<std::string>("appVersion"),
                              c.decodeIfPresent<std::string>("bundleVersion")};
}

// Each access to a store passes through here, which turns a call made before start into an
// immediate stop with a clear message.
const InstallManagerDependencies& InstallManagerImpl::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError("Call start before using the InstallManager");
    return *unwrappedDependencies_;
}

// The lock covers this one read and is released on return. A caller that reads and then writes, as
// start does, takes it anew for each step.
std::optional<Record> InstallManagerImpl::keychainRecord() const {
    const auto& deps = dependencies();
    std::lock_guard lock(ssLock_);
    return deps.secretsStorage->decoded(keychainKey());
}

std::optional<Record> InstallManagerImpl::userDefaultsRecord() const {
    const auto& deps = dependencies();
    std::lock_guard lock(kvLock_);
    return deps.kvStorage->get(userDefaultsKey(), platform::JSONDecoder{});
}

void InstallManagerImpl::writeKeychainRecord(const Record& record) const {
    const auto& deps = dependencies();
    std::lock_guard lock(ssLock_);
    deps.secretsStorage->setEncoded(record, keychainKey());
}

void InstallManagerImpl::writeUserDefaultsRecord(const Record& record) const {
    const auto& deps = dependencies();
    std::lock_guard lock(kvLock_);
    deps.kvStorage->setEncoded(record, userDefaultsKey(), platform::JSONEncoder{});
}

// Reads both stores on each call, so it reflects what start or the migration wrote last. Without a
// timestamp in either record the result is nullopt.
std::optional<double> InstallManagerImpl::firstInstallTimestamp() const {
    return firstOf(keychainRecord(), userDefaultsRecord(), &Record::firstInstallTimestamp);
}

// Answers false if neither record holds the flag, unlike start, which falls back to the value
// given in its dependencies.
bool InstallManagerImpl::installedBeforeNimbl() const {
    return firstOf(keychainRecord(), userDefaultsRecord(), &Record::installedBeforeNimbl).value_or(false);
}

// Fills each store from its own legacy entry, and only while that store has no record in the
// current format. This lets it run at every start without overwriting newer data. The legacy
// entries are not removed.
void InstallManagerImpl::migrateLegacy() const {
    const auto& deps = dependencies();
    if (!userDefaultsRecord()) {
        if (auto legacy = deps.kvStorage->object(legacyUserDefaultsKey())) {
            if (const auto* dictionary = legacy->dictionaryValue()) writeUserDefaultsRecord(fromLegacy(*dictionary));
        }
    }
    if (!keychainRecord()) {
        if (auto bytes = deps.secretsStorage->data(legacyKeychainKey())) {
            auto root = platform::NSKeyedUnarchiver::unarchiveObject(*bytes);
            if (root) {
                // An archive whose root is not a dictionary is passed over, and the keychain
                // simply stays without a record.
                if (const auto* dictionary = root->get_if<platform::ArchiveValue::Dictionary>()) {
                    writeKeychainRecord(fromLegacy(*dictionary));
                }
            }
        }
    }
}

// The value is optional extra information for the install payload, so a missing file manager, an
// empty list of URLs or a standard exception gives nullopt and does not stop start.
std::optional<double> InstallManagerImpl::documentDirectoryCreationTimestamp() const {
    const auto& fileManager = dependencies().fileManager;
    if (!fileManager) return std::nullopt;
    try {
        const auto urls = fileManager->urls(platform::SearchPathDirectory::documentDirectory);
        if (urls.empty()) return std::nullopt;
        return fileManager->attributesOfItem(urls.back().path()).creationDate.timeIntervalSince1970();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void InstallManagerImpl::start(InstallManagerDependencies dependencies) {
    // Has to come before everything else, because migrateLegacy and the record helpers call
    // dependencies().
    unwrappedDependencies_ = std::move(dependencies);
    const auto& deps = *unwrappedDependencies_;
    // Runs before the records are read below, so that migrated values already count as the
    // previous state.
    migrateLegacy();

    std::optional<std::string> legacyAppVersion;
    const auto legacyInfo = legacyUserInfo(*deps.secretsStorage);
    if (auto it = legacyInfo.find("app_version"); it != legacyInfo.end()) {
        if (const auto* text = it->second.get_if<std::string>()) legacyAppVersion = *text;
    }

    // Both records are read once, before anything is rewritten, so the values taken from them
    // describe the state before this start.
    const auto keychain = keychainRecord();
    const auto defaults = userDefaultsRecord();
    const auto firstInstall = firstOf(keychain, defaults, &Record::firstInstallTimestamp);
    auto previousAppVersion = firstOf(keychain, defaults, &Record::appVersion);
    // The version from the legacy user info is the last resort, used only if neither record has
    // one.
    if (!previousAppVersion) previousAppVersion = legacyAppVersion;
    const auto previousBundleVersion = firstOf(keychain, defaults, &Record::bundleVersion);
    const bool installedBefore =
        firstOf(keychain, defaults, &Record::installedBeforeNimbl).value_or(deps.installedBeforeNimbl);

    const auto userDefaultsStatus = deps.idProvider->userDefaultsID().creation;
    const auto keychainStatus = deps.idProvider->keychainID().creation;

    const platform::UUID eventId = platform::UUID::random();
    const double eventTime = platform::Date::now().timeIntervalSince1970();

    using Creation = porterly::Id::CreationType;
    // Nothing is written or tracked if both IDs were read from file and the version is unchanged.
    // With "2.1" stored and "2.1" running, start ends here; with "2.2" running it goes on and
    // reports "2.1" as previous and "2.2" as current. A missing previous version also goes on,
    // while a change of the bundle version alone does not.
    if (userDefaultsStatus == Creation::readFromFile && keychainStatus == Creation::readFromFile &&
        previousAppVersion && *previousAppVersion == deps.currentAppVersion) {
        return;
    }
    InstallPayload payload{installedBefore,
                           keychainStatus,
                           userDefaultsStatus,
                           previousBundleVersion,
                           previousAppVersion,
                           deps.currentAppVersion,
                           documentDirectoryCreationTimestamp(),
                           eventId,
                           eventTime};

    // A known first install time is carried over through every update; the current time is used
    // only if no record has one.
    const double firstInstallTime = firstInstall ? *firstInstall : deps.now().timeIntervalSince1970();
    mergeUserInfo(*deps.secretsStorage, {{"app_version", brasko::JSONValue::string(deps.currentAppVersion)},
                                         {"bundle_version", brasko::JSONValue::string(deps.currentBundleVersion)},
                                         {"installed_before_nimbl", brasko::JSONValue::bool_(installedBefore)}});
    const Record record{firstInstallTime, installedBefore, deps.currentAppVersion, deps.currentBundleVersion};
    // Both stores get the same record, so either one can supply the values if the other is lost.
    // The payload was built earlier and keeps the previous versions.
    writeUserDefaultsRecord(record);
    writeKeychainRecord(record);

    deps.eventManager->trackInstall(payload);
}

}  // namespace nimbl
