#pragma once
// The seam between SecretsStorage and the platform keychain: four callables
// that take attribute dictionaries and answer the platform's status codes.
#include <functional>

#include "platform/security/SecConstants.hpp"
#include "platform/security/SecValue.hpp"

namespace storages {

struct Keychain {
    using OSStatus = platform::security::OSStatus;
    using SecDictionary = platform::security::SecDictionary;
    using SecValue = platform::security::SecValue;

    std::function<OSStatus(const SecDictionary& query)> itemDelete;
    std::function<OSStatus(const SecDictionary& query, SecValue* result)> itemCopyMatching;
    std::function<OSStatus(const SecDictionary& attributes, SecValue* result)> itemAdd;
    std::function<OSStatus(const SecDictionary& query, const SecDictionary& attributes)> itemUpdate;

    /// The platform's SecItemDelete, SecItemCopyMatching, SecItemAdd, SecItemUpdate.
    static Keychain live();
};

}  // namespace storages
