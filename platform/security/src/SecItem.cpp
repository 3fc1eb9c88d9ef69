/*
 * Offers the keychain's add, copy, update and delete operations as free functions and gives
 * English texts for status codes. Each operation passes its arguments to the shared Keychain and
 * returns its status unchanged, so the rules for queries and results live there.
 */
#include "platform/security/SecItem.hpp"

#include "platform/security/Keychain.hpp"

namespace platform::security {

OSStatus SecItemAdd(const SecDictionary& attributes, SecValue* result) {
    // The shared keychain is asked for on each call and not held here, so a call works on
    // whichever one is current.
    return Keychain::shared()->add(attributes, result);
}

OSStatus SecItemCopyMatching(const SecDictionary& query, SecValue* result) {
    return Keychain::shared()->copyMatching(query, result);
}

OSStatus SecItemUpdate(const SecDictionary& query, const SecDictionary& attributesToUpdate) {
    return Keychain::shared()->update(query, attributesToUpdate);
}

OSStatus SecItemDelete(const SecDictionary& query) { return Keychain::shared()->remove(query); }

std::optional<std::string> SecCopyErrorMessageString(OSStatus status) {
    switch (status) {
        case errSecSuccess: return "No error.";
        case errSecUnimplemented: return "Function or operation not implemented.";
        case errSecIO: return "I/O error.";
        case errSecParam: return "One or more parameters passed to a function were not valid.";
        case errSecAllocate: return "Failed to allocate memory.";
        case errSecNotAvailable: return "No keychain is available. You may need to restart your computer.";
        case errSecAuthFailed: return "The user name or passphrase you entered is not correct.";
        case errSecDuplicateItem: return "The specified item already exists in the keychain.";
        case errSecItemNotFound: return "The specified item could not be found in the keychain.";
        case errSecInteractionNotAllowed: return "User interaction is not allowed.";
        case errSecDecode: return "Unable to decode the provided data.";
        case errSecMissingEntitlement: return "A required entitlement isn't present.";
        // A code outside the list gives no text at all, so a caller must be ready to show the bare
        // number.
        default: return std::nullopt;
    }
}

}  // namespace platform::security
