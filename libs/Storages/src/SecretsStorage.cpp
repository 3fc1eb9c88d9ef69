#include "Storages/SecretsStorage.hpp"

#include <fmt/core.h>

#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/security/SecItem.hpp"

namespace storages {
namespace sec = platform::security;

namespace {

std::string serviceOf(const xbundle::XBundle& bundle) {
    auto id = bundle.bundleIdentifier();
    if (!id) platform::fatalError("Plist should contain a bundle identifier");
    return *id;
}

sec::OSStatus reportUnexpected(sec::OSStatus status) {
    auto message = sec::SecCopyErrorMessageString(status);
    platform::console::log(platform::console::Level::error,
                           fmt::format("Keychain query failed (status {}{}{})", status, message ? ": " : "",
                                       message.value_or("")),
                           "Storages", "SecretsStorage");
    return status;
}

bool isValidUTF8(std::string_view text) {
    return platform::Data::fromString(text).utf8String().has_value();
}

}  // namespace

SecretsStorage::SecretsStorage(const xbundle::XBundle& bundle, Options options)
    : SecretsStorage(serviceOf(bundle), Keychain::live(), std::move(options)) {}

SecretsStorage::SecretsStorage(std::string service, Options options)
    : SecretsStorage(std::move(service), Keychain::live(), std::move(options)) {}

SecretsStorage::SecretsStorage(std::string service, Keychain keychain, Options options)
    : service(std::move(service)), keychain(std::move(keychain)), options(std::move(options)) {}

std::shared_ptr<SecretsStorage> SecretsStorage::with(const std::vector<SecretsStorageOption>& added) const {
    Options next;
    for (const auto& o : options) {
        bool replaced = std::any_of(added.begin(), added.end(), [&](const auto& a) { return a.kind() == o.kind(); });
        if (!replaced) next.insert(o);
    }
    next.insert(added.begin(), added.end());
    return std::make_shared<SecretsStorage>(service, keychain, std::move(next));
}

sec::SecDictionary SecretsStorage::query(const std::string& account, bool afterFirstUnlock) const {
    sec::SecDictionary q{{sec::kSecClass, sec::kSecClassGenericPassword},
                         {sec::kSecAttrService, service},
                         {sec::kSecAttrAccount, account}};
    for (const auto& option : options) {
        switch (option.kind()) {
            case SecretsStorageOption::Kind::accessGroup:
                q.set(sec::SecValue(sec::kSecAttrAccessGroup), sec::SecValue(option.group()));
                break;
            case SecretsStorageOption::Kind::thisDeviceOnly:
                q.set(sec::SecValue(sec::kSecAttrAccessible),
                      sec::SecValue(afterFirstUnlock ? sec::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly
                                                     : sec::kSecAttrAccessibleWhenUnlockedThisDeviceOnly));
                break;
        }
    }
    if (afterFirstUnlock && !q.contains(sec::kSecAttrAccessible)) {
        q.set(sec::SecValue(sec::kSecAttrAccessible), sec::SecValue(sec::kSecAttrAccessibleAfterFirstUnlock));
    }
    return q;
}

SecretsStorage::ReadResult SecretsStorage::readAttempt(const std::string& account, bool afterFirstUnlock,
                                                       std::string_view returnKey) {
    std::lock_guard lock(lock_);
    auto q = query(account, afterFirstUnlock);
    q.set(sec::SecValue(returnKey), sec::SecValue(true));
    sec::SecValue result;
    sec::OSStatus status = keychain.itemCopyMatching(q, &result);
    if (status == sec::errSecItemNotFound) {
        platform::console::print("SecretsStorage, item for key " + account + " not found");
        return {};
    }
    if (status != sec::errSecSuccess) {
        reportUnexpected(status);
        return {};
    }
    ReadResult found{true, std::nullopt};
    if (const auto* bytes = result.get_if<sec::SecData>()) found.value = *bytes;
    return found;
}

SecretsStorage::ReadResult SecretsStorage::readData(const std::string& account, bool afterFirstUnlock) {
    return readAttempt(account, afterFirstUnlock, sec::kSecReturnData);
}

SecretsStorage::ReadResult SecretsStorage::readPersistentReference(const std::string& account, bool afterFirstUnlock) {
    return readAttempt(account, afterFirstUnlock, sec::kSecReturnPersistentRef);
}

std::optional<platform::Data> SecretsStorage::data(const SecretsStorageKey<platform::Data>& key) {
    const std::string& account = key.secretsStorageKey;
    auto current = readData(account, true);
    if (current.found) return current.value;
    auto legacy = readData(account, false);
    if (legacy.found && legacy.value) add(*legacy.value, account);
    return legacy.value;
}

std::optional<platform::Data> SecretsStorage::persistentReference(const std::string& account) {
    auto current = readPersistentReference(account, true);
    if (current.found) return current.value;
    return readPersistentReference(account, false).value;
}

std::optional<std::string> SecretsStorage::string(const SecretsStorageKey<std::string>& key) {
    auto bytes = data(key.dataKey());
    if (!bytes) return std::nullopt;
    return bytes->utf8String();
}

sec::OSStatus SecretsStorage::setData(const platform::Data& data, const SecretsStorageKey<platform::Data>& key) {
    std::lock_guard lock(lock_);
    if (this->data(key)) return update(data, key.secretsStorageKey);
    return add(data, key.secretsStorageKey);
}

sec::OSStatus SecretsStorage::setString(const std::string& string, const SecretsStorageKey<std::string>& key) {
    if (!isValidUTF8(string)) return sec::errSecParam;
    return setData(platform::Data::fromString(string), key.dataKey());
}

sec::OSStatus SecretsStorage::add(const platform::Data& data, const std::string& account) {
    auto attributes = query(account, true);
    attributes.set(sec::SecValue(sec::kSecValueData), sec::SecValue(data));
    sec::OSStatus status = keychain.itemAdd(attributes, nullptr);
    if (status == sec::errSecSuccess || status == sec::errSecDuplicateItem) return sec::errSecSuccess;
    return reportUnexpected(status);
}

sec::OSStatus SecretsStorage::update(const platform::Data& data, const std::string& account) {
    sec::OSStatus status = keychain.itemUpdate(query(account, true), {{sec::kSecValueData, data}});
    if (status == sec::errSecItemNotFound) {
        // The item exists only with another accessibility (the legacy kind):
        // update it there and give it the current accessibility, or the
        // write would be lost.
        auto current = query(account, true);
        sec::SecDictionary changes{{sec::kSecValueData, data}};
        changes.set(sec::SecValue(sec::kSecAttrAccessible), *current.find(sec::kSecAttrAccessible));
        status = keychain.itemUpdate(query(account, false), changes);
        if (status == sec::errSecItemNotFound) return add(data, account);
    }
    if (status == sec::errSecSuccess) return status;
    return reportUnexpected(status);
}

sec::OSStatus SecretsStorage::removeItem(const std::string& account) {
    std::lock_guard lock(lock_);
    auto mirror = brasko::KeychainToUserDefaultsSynchronizer::lockMirror();
    sec::OSStatus status = keychain.itemDelete(query(account, true));
    keychain.itemDelete(query(account, false));
    if (status != sec::errSecSuccess && status != sec::errSecItemNotFound) return reportUnexpected(status);
    brasko::KeychainToUserDefaultsSynchronizer::forgetItem(account);
    return sec::errSecSuccess;
}

}  // namespace storages
