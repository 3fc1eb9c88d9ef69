/*
 * Implements the identifiers manager: start() settles the persistent identifiers once, and later
 * lookups read them from memory. Starting copies legacy values to their present keys, picks a
 * stored copy or generates a value for each persistent identifier, then writes the results back to
 * the stores and the file. The advertising identifier and the custom ones are fetched anew at each
 * lookup. Typed reads go through id(), which tries the internal identifiers before the custom
 * fetchers.
 */
#include "Porterly/Manager.hpp"

#include "Porterly/PorterlyError.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/ArchiveValue.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace porterly {
namespace {

using storages::KVStorageKey;
using storages::SecretsStorageKey;

constexpr std::string_view notStartedMessage = "Should call start(dependencies:) before anything";

// Places of the persistent identifiers.
const KVStorageKey<std::string> userDefaultsIdKey{"Porterly_UserDefaults_Id"};
const KVStorageKey<std::string> keychainUserDefaultsIdDefaultsKey{"Porterly_Keychain_UserDefaults_Id"};
const SecretsStorageKey<std::string> keychainIdKey{"Porterly_Keychain_Id"};
// Has the same text as the defaults key above but addresses another store, so the two keep
// separate copies of one identifier.
const SecretsStorageKey<std::string> keychainUserDefaultsIdKey{"Porterly_Keychain_UserDefaults_Id"};
const SecretsStorageKey<std::string> notBackuppableIdKey{"not_backuppable_keychain_file_id"};
// Where earlier versions of the app kept two of them.
const KVStorageKey<platform::PropertyList::Dictionary> legacyDefaultsKey{"NMInstallManager"};
const SecretsStorageKey<platform::Data> legacyKeychainKey{"NMInstallManager"};

std::string nameOf(InternalIds id) { return std::string(platform::rawValue(id)); }

Id required(const std::optional<Id>& id, std::string_view message) {
    if (!id) platform::fatalError(message);
    return *id;
}

/// The legacy keychain archive as a dictionary with text keys, or nothing.
std::optional<platform::ArchiveValue::Dictionary> legacyKeychainDictionary(storages::SecretsStorage& store) {
    auto data = store.data(legacyKeychainKey);
    if (!data) return std::nullopt;
    auto root = platform::NSKeyedUnarchiver::unarchiveObject(*data);
    if (!root) return std::nullopt;
    const auto* dictionary = root->get_if<platform::ArchiveValue::Dictionary>();
    if (!dictionary) return std::nullopt;
    return *dictionary;
}

}  // namespace

// self_ is a shared cell holding this object's address. The advertising fetcher keeps a weak
// pointer to it, which lets a copy of that fetcher find out that the manager is gone.
Manager::Manager() : self_(std::make_shared<Manager*>(this)) {}

Manager::~Manager() { *self_ = nullptr; }

// The filled optional doubles as the started flag: id() and allIDs() call this and drop the
// result, just for the stop.
const PorterlyDependencies& Manager::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError(notStartedMessage);
    return *unwrappedDependencies_;
}

void Manager::start(const PorterlyDependencies& dependencies) {
    // Runs before any member is changed. A custom "keychain_id", for example, stops the process
    // here, because id() would find the internal one first and hide it.
    for (InternalIds internal : allInternalIds) {
        if (dependencies.customIdentifiers.contains(nameOf(internal))) {
            platform::fatalError(
                "The user is providing some custom identifier which key matches with one of the internal ids");
        }
    }
    unwrappedDependencies_ = dependencies;
    // A separate copy, so fetchers added later do not alter the stored dependencies.
    customIdentifiers_ = dependencies.customIdentifiers;
    // Must come before resolving. That step generates a missing identifier and writes it under the
    // new key, after which the guards in the migration would skip the legacy value for good.
    migrateLegacyIdentifiers();
    resolveInternalIdentifiers();
    idfaTransparencyManager_.start(dependencies.trackingTransparencyManagerDependencies);
}

void Manager::migrateLegacyIdentifiers() {
    const auto& deps = dependencies();
    const auto userDefaultsId = deps.kvstorage->value(userDefaultsIdKey);
    // A value under the new key wins over the legacy one. With "Client-ID" set to text "A" and the
    // new key empty, "A" is stored and then resolved as readFromFile. An entry that is not text is
    // ignored, and the legacy dictionary stays where it is.
    if (auto legacy = deps.kvstorage->dictionary(legacyDefaultsKey); legacy && !legacy->empty() && !userDefaultsId) {
        if (auto it = legacy->find("Client-ID"); it != legacy->end()) {
            if (const auto* clientId = it->second.stringValue()) deps.kvstorage->store(*clientId, userDefaultsIdKey);
        }
    }

    const auto legacyKeychain = legacyKeychainDictionary(*deps.secretsStorage);
    const auto keychainId = deps.secretsStorage->string(keychainIdKey);
    // The same rule for the keychain: an archive that cannot be read as a dictionary counts as no
    // legacy value, and an existing identifier is kept.
    if (legacyKeychain && !legacyKeychain->empty() && !keychainId) {
        if (auto it = legacyKeychain->find("Unique-Device-ID"); it != legacyKeychain->end()) {
            if (const auto* deviceId = it->second.get_if<std::string>()) {
                deps.secretsStorage->setString(*deviceId, keychainIdKey);
            }
        }
    }
}

void Manager::resolveInternalIdentifiers() {
    const auto& deps = dependencies();
    auto put = [&](Id id) { internalIds_.cachedIDs.insert_or_assign(id.name, std::move(id)); };
    put(makeInternalId(InternalIds::userDefaultsId, deps.kvstorage->value(userDefaultsIdKey), std::nullopt));
    put(makeInternalId(InternalIds::keychainId, deps.secretsStorage->string(keychainIdKey), std::nullopt));
    {
        const auto defaultsCopy = deps.kvstorage->value(keychainUserDefaultsIdDefaultsKey);
        const auto keychainCopy = deps.secretsStorage->string(keychainUserDefaultsIdKey);
        // The keychain copy is primary. With "K" in the keychain and "D" in the defaults the
        // result is "K", and writeBack then puts "K" in both, so the copies agree again. If one
        // store has lost its copy, the other restores it.
        put(makeInternalId(InternalIds::keychainUserDefaultsId, keychainCopy, defaultsCopy));
    }
    {
        const auto keychainCopy = deps.notBackedUpSecretsStorage->string(notBackuppableIdKey);
        std::optional<std::string> fileCopy;
        try {
            fileCopy = deps.fileManager->readNotBackuppableId();
        } catch (...) {
            // An unreadable or missing file is a missing copy.
        }
        // The file is the fallback for a lost keychain copy; a new value is generated when both
        // are missing.
        put(makeInternalId(InternalIds::notBackuppableKeychainFileId, keychainCopy, fileCopy));
    }

    // The vendor identifier's name is none of the four above, so it joins them without a clash.
    if (auto vendor = deps.identifierForVendorProvider->identifierForVendor()) {
        put(Id{Id::CreationType::notApplicable, nameOf(InternalIds::idForVendor), vendor->uuidString(),
               std::string(humanReadableName(InternalIds::idForVendor))});
    }

    // Kept as a fetcher so that a change of the advertising identifier shows at the next lookup.
    // It yields nothing once the manager has been destroyed.
    internalIds_.notCachedIDs.insert_or_assign(
        nameOf(InternalIds::idfa), [weak = std::weak_ptr<Manager*>(self_)]() -> std::optional<std::string> {
            auto self = weak.lock();
            if (!self || *self == nullptr) return std::nullopt;
            return (*self)->dependencies().idfaProvider->advertisingIdentifier().uuidString();
        });

    // The four entries must already be in the cache, since these typed reads stop the process when
    // one is missing. Writing back is what lets a value generated now be found at the next start.
    writeBack(userDefaultsID(), keychainID(), keychainUserDefaultsID(), notBackuppableKeychainFileID());
}

void Manager::writeBack(const Id& userDefaults, const Id& keychain, const Id& keychainUserDefaults,
                        const Id& notBackuppable) {
    const auto& deps = dependencies();
    deps.kvstorage->store(userDefaults.id, userDefaultsIdKey);
    deps.kvstorage->store(keychainUserDefaults.id, keychainUserDefaultsIdDefaultsKey);
    deps.secretsStorage->setString(keychain.id, keychainIdKey);
    deps.secretsStorage->setString(keychainUserDefaults.id, keychainUserDefaultsIdKey);
    deps.notBackedUpSecretsStorage->setString(notBackuppable.id, notBackuppableIdKey);
    try {
        deps.fileManager->writeNotBackuppableId(notBackuppable.id);
    } catch (...) {
        // The keychain copy still holds the value; the next start writes the file again.
    }
}

std::optional<Id> Manager::id(const std::string& name) const {
    (void)dependencies();
    // Internal identifiers win, so a custom fetcher runs only when no internal value was found.
    if (auto internal = internalIds_.id(name)) return internal;
    if (auto custom = customIdentifiers_.find(name); custom != customIdentifiers_.end()) {
        if (auto value = custom->second()) return fetchedId(name, std::move(*value));
    }
    return std::nullopt;
}

std::map<std::string, Id> Manager::allIDs() const {
    (void)dependencies();
    auto all = internalIds_.allIDs();
    for (const auto& [name, fetcher] : customIdentifiers_) {
        // A fetcher that gives no value leaves the map unchanged, so its name may be absent from
        // the result.
        if (auto value = fetcher()) all.insert_or_assign(name, fetchedId(name, std::move(*value)));
    }
    return all;
}

Id Manager::userDefaultsID() const {
    return required(id(nameOf(InternalIds::userDefaultsId)), "There must always be a userdefaults_id");
}
Id Manager::keychainID() const {
    return required(id(nameOf(InternalIds::keychainId)), "There must always be a keychainId");
}
Id Manager::keychainUserDefaultsID() const {
    return required(id(nameOf(InternalIds::keychainUserDefaultsId)), "There must always be a keychainUserDefaultsId");
}
Id Manager::idfa() const { return required(id(nameOf(InternalIds::idfa)), "There must always be an idfa"); }
// Returned without required(), because resolving adds this entry only when the provider gives a
// value.
std::optional<Id> Manager::identifierForVendor() const { return id(nameOf(InternalIds::idForVendor)); }
Id Manager::notBackuppableKeychainFileID() const {
    return required(id(nameOf(InternalIds::notBackuppableKeychainFileId)),
                    "There must always be an not_backuppable_keychain_file_id");
}

void Manager::addIDFetcher(const std::string& name, IdFetcher fetcher) {
    // Availability means a value right now, so this check runs the registered fetchers. A name
    // whose fetcher currently gives nothing is not in the map; adding it again replaces that
    // fetcher without an error.
    if (allIDs().contains(name)) throw Error::idFetcherAlreadyAdded();
    customIdentifiers_.insert_or_assign(name, std::move(fetcher));
}

IDFAAuthorizationStatus Manager::idfaAuthorizationStatus() const {
    return idfaTransparencyManager_.trackingAuthorizationStatus();
}

void Manager::requestTrackingAuthorization(std::function<void(IDFAAuthorizationStatus)> completion) const {
    idfaTransparencyManager_.requestTrackingAuthorization(std::move(completion));
}

}  // namespace porterly
