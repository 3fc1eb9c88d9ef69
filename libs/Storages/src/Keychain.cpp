/*
 * Binds the storage's keychain functions to the platform's SecItem calls and passes their statuses
 * through unchanged. The lambdas are given by position: delete, copy, add, update; swapping two
 * would misdirect calls.
 */
#include "Storages/Keychain.hpp"

#include "platform/security/SecItem.hpp"

namespace storages {

Keychain Keychain::live() {
    return Keychain{
        [](const SecDictionary& query) { return platform::security::SecItemDelete(query); },
        [](const SecDictionary& query, SecValue* result) { return platform::security::SecItemCopyMatching(query, result); },
        [](const SecDictionary& attributes, SecValue* result) { return platform::security::SecItemAdd(attributes, result); },
        [](const SecDictionary& query, const SecDictionary& attributes) {
            return platform::security::SecItemUpdate(query, attributes);
        },
    };
}

}  // namespace storages
