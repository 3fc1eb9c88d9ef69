/*
 * Reads, replaces and removes generic password items of the keychain, found by account name. The
 * three operations take the same mutex and start from the same class and account query, so they
 * address the same item. A write that changes something is a removal followed by an add, and
 * remove() also makes the user defaults synchroniser forget the account.
 */
#include "QuorvoSDK/KeychainWrapper.hpp"

#include <mutex>

#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/security/SecValue.hpp"

namespace quorvo::sdk {
namespace {

namespace sec = platform::security;

// Reads are guarded so that a read never sees a half-replaced item.
std::mutex& readLock() {
    static std::mutex lock;
    return lock;
}

sec::SecDictionary itemQuery(std::string_view account) {
    return sec::SecDictionary{{sec::kSecClass, sec::kSecClassGenericPassword},
                              {sec::kSecAttrAccount, std::string(account)}};
}

}  // namespace

std::optional<platform::Data> KeychainWrapper::data(std::string_view account) {
    std::lock_guard lock(readLock());
    auto query = itemQuery(account);
    query.set(sec::kSecReturnData, true);
    query.set(sec::kSecMatchLimit, sec::kSecMatchLimitOne);
    sec::SecValue result;
    if (sec::SecItemCopyMatching(query, &result) != sec::errSecSuccess) return std::nullopt;
    // A successful lookup whose result is not Data counts as no item.
    if (const auto* bytes = result.get_if<platform::Data>()) return *bytes;
    return std::nullopt;
}

bool KeychainWrapper::set(const platform::Data& data, std::string_view account, Accessibility accessibility) {
    std::lock_guard lock(readLock());
    const std::string_view accessible = accessibility == Accessibility::afterFirstUnlock ? sec::kSecAttrAccessibleAfterFirstUnlock
                                                                                     : sec::kSecAttrAccessibleWhenUnlocked;
    // An item that already holds these bytes at this accessibility is what
    // the replacement would make: it is left alone rather than written twice
    // (the removal and the new item each rewrite the keychain's file).
    auto held = itemQuery(account);
    // Accessibility is part of this lookup, so equal bytes held at the other accessibility do not
    // match and the item is replaced below.
    held.set(sec::kSecAttrAccessible, accessible);
    held.set(sec::kSecReturnData, true);
    held.set(sec::kSecMatchLimit, sec::kSecMatchLimitOne);
    sec::SecValue current;
    if (sec::SecItemCopyMatching(held, &current) == sec::errSecSuccess) {
        if (const auto* bytes = current.get_if<platform::Data>(); bytes && *bytes == data) return true;
    }
    // The old item goes first because SecItemAdd refuses an item whose class and account already
    // exist. The status is ignored, as a new account has nothing to delete.
    sec::SecItemDelete(itemQuery(account));
    auto attributes = itemQuery(account);
    attributes.set(sec::kSecValueData, data);
    attributes.set(sec::kSecAttrAccessible, accessible);
    return sec::SecItemAdd(attributes, nullptr) == sec::errSecSuccess;
}

bool KeychainWrapper::remove(std::string_view account) {
    std::lock_guard lock(readLock());
    // Taken after readLock and held across both steps; code that needs both locks must keep this
    // order, or two threads could wait for each other.
    auto mirror = brasko::KeychainToUserDefaultsSynchronizer::lockMirror();
    const auto status = sec::SecItemDelete(itemQuery(account));
    brasko::KeychainToUserDefaultsSynchronizer::forgetItem(std::string(account));
    // An account without an item counts as removed, so removing twice succeeds.
    return status == sec::errSecSuccess || status == sec::errSecItemNotFound;
}

}  // namespace quorvo::sdk
