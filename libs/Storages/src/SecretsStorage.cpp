/*
 * Keeps secrets in the keychain by building a dictionary for an account in query and handing it to
 * the injected keychain functions. Reads go through readAttempt, first with the current query and,
 * if that finds nothing, with the legacy one; data also tries to copy a legacy hit. Writes look
 * first and then choose between update and add. setData and removeItem hold lock_ across their
 * steps, and readAttempt takes it again inside setData, so the mutex has to be recursive.
 */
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

// Logs the status and returns it, so that callers can report and answer in one expression. Without
// a system message the text ends after the number, as in "(status 7)".
sec::OSStatus reportUnexpected(sec::OSStatus status) {
    auto message = sec::SecCopyErrorMessageString(status);
    platform::console::log(platform::console::Level::error,
                           fmt::format("Keychain query failed (status {}{}{})", status, message ? ": " : "",
                                       message.value_or("")),
                           "Storages", "SecretsStorage");
    return status;
}

// Decides by converting the bytes back to text: the conversion yields nothing when they are not
// valid UTF-8.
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

// Options are replaced by kind, not by value: {group g, device only} with group h added gives
// {group h, device only}. The result is a plain SecretsStorage, so overrides of a subclass are not
// carried over.
std::shared_ptr<SecretsStorage> SecretsStorage::with(const std::vector<SecretsStorageOption>& added) const {
    Options next;
    for (const auto& o : options) {
        bool replaced = std::any_of(added.begin(), added.end(), [&](const auto& a) { return a.kind() == o.kind(); });
        if (!replaced) next.insert(o);
    }
    next.insert(added.begin(), added.end());
    return std::make_shared<SecretsStorage>(service, keychain, std::move(next));
}

// With afterFirstUnlock the result has an accessibility whatever the options are, and update
// relies on that. Without it, accessibility is set for thisDeviceOnly alone; otherwise the
// attribute is absent and the query matches items of differing accessibility.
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
    // The device-only choice made in the loop must win, so the general value is filled in only
    // when none is set.
    if (afterFirstUnlock && !q.contains(sec::kSecAttrAccessible)) {
        q.set(sec::SecValue(sec::kSecAttrAccessible), sec::SecValue(sec::kSecAttrAccessibleAfterFirstUnlock));
    }
    return q;
}

// The returnKey selects what the keychain hands back, the bytes or a persistent reference. A
// missing item is an ordinary outcome and is printed, while other failures are logged as errors;
// the caller tells them apart by status.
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
    if (status != sec::errSecSuccess) return {false, std::nullopt, reportUnexpected(status)};
    ReadResult found{true, std::nullopt, sec::errSecSuccess};
    // A result of another type leaves value empty although found is true, so callers must check
    // both.
    if (const auto* bytes = result.get_if<sec::SecData>()) found.value = *bytes;
    return found;
}

SecretsStorage::ReadResult SecretsStorage::readData(const std::string& account, bool afterFirstUnlock) {
    return readAttempt(account, afterFirstUnlock, sec::kSecReturnData);
}

SecretsStorage::ReadResult SecretsStorage::readPersistentReference(const std::string& account, bool afterFirstUnlock) {
    return readAttempt(account, afterFirstUnlock, sec::kSecReturnPersistentRef);
}

// An unexpected failure of the current query also falls through to the legacy one. The copy is a
// side effect: if it fails, the legacy value is still returned.
std::optional<platform::Data> SecretsStorage::data(const SecretsStorageKey<platform::Data>& key) {
    const std::string& account = key.secretsStorageKey;
    auto current = readData(account, true);
    if (current.found) return current.value;
    auto legacy = readData(account, false);
    if (legacy.found && legacy.value) {
        // The copy under the current query; a duplicate is the legacy item
        // itself answering for the same key, which is fine for a read.
        sec::OSStatus status = addItem(*legacy.value, account);
        if (status != sec::errSecSuccess && status != sec::errSecDuplicateItem) reportUnexpected(status);
    }
    return legacy.value;
}

// Unlike data, this makes no copy of an item found by the legacy query.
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
    const std::string& account = key.secretsStorageKey;
    // Whether an item exists decides between updating and adding; a read
    // that fails for any other reason than a missing item stops the write
    // (already reported), since adding blindly would leave the old value.
    // An item that already holds the value under the current accessibility
    // is left alone: rewriting it would cost a keychain write for nothing.
    for (bool afterFirstUnlock : {true, false}) {
        auto existing = readData(account, afterFirstUnlock);
        // An empty value compares unequal to data, so an item found without bytes is written
        // again. A legacy hit skips this shortcut, because its accessibility still has to change.
        if (existing.found && afterFirstUnlock && existing.value == data) return sec::errSecSuccess;
        if (existing.found) return update(data, account);
        if (existing.status != sec::errSecItemNotFound) return existing.status;
    }
    sec::OSStatus status = addItem(data, account);
    if (status == sec::errSecSuccess) return status;
    // An item the reads did not see is in the way: write over it, or fail.
    if (status == sec::errSecDuplicateItem) return update(data, account);
    return reportUnexpected(status);
}

sec::OSStatus SecretsStorage::setString(const std::string& string, const SecretsStorageKey<std::string>& key) {
    if (!isValidUTF8(string)) return sec::errSecParam;
    return setData(platform::Data::fromString(string), key.dataKey());
}

sec::OSStatus SecretsStorage::addItem(const platform::Data& data, const std::string& account) {
    auto attributes = query(account, true);
    attributes.set(sec::SecValue(sec::kSecValueData), sec::SecValue(data));
    return keychain.itemAdd(attributes, nullptr);
}

sec::OSStatus SecretsStorage::add(const platform::Data& data, const std::string& account) {
    sec::OSStatus status = addItem(data, account);
    if (status == sec::errSecSuccess) return status;
    return reportUnexpected(status);
}

// Tries the current query, then the legacy one, then an add. Only errSecItemNotFound moves it on
// to the next step; another failure is reported and returned at once.
sec::OSStatus SecretsStorage::update(const platform::Data& data, const std::string& account) {
    sec::OSStatus status = keychain.itemUpdate(query(account, true), {{sec::kSecValueData, data}});
    if (status == sec::errSecItemNotFound) {
        // The item exists only with another accessibility (the legacy kind):
        // update it there and give it the current accessibility, or the
        // write would be lost.
        auto current = query(account, true);
        sec::SecDictionary changes{{sec::kSecValueData, data}};
        // The pointer from find is dereferenced unchecked, which holds because query with true
        // sets an accessibility. An override of query must keep to that.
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
    // Both deletes run, in this order, before either status is judged, so a failure of the first
    // does not keep the legacy item in place.
    const sec::OSStatus statuses[] = {keychain.itemDelete(query(account, true)),
                                      keychain.itemDelete(query(account, false))};
    bool removed = false;
    sec::OSStatus failure = sec::errSecSuccess;
    for (sec::OSStatus status : statuses) {
        if (status == sec::errSecSuccess) {
            // If the first delete fails and the second succeeds, removed is true and failure holds
            // the first status: the mirror forgets the item and the caller still gets the error.
            // Two missing items leave failure at errSecSuccess.
            removed = true;
        } else if (status != sec::errSecItemNotFound && failure == sec::errSecSuccess) {
            failure = reportUnexpected(status);
        }
    }
    // Whatever was removed must not come back from the mirror; when a
    // delete failed and nothing was removed, the item and its copy stay.
    if (removed || failure == sec::errSecSuccess) brasko::KeychainToUserDefaultsSynchronizer::forgetItem(account);
    return failure;
}

}  // namespace storages
