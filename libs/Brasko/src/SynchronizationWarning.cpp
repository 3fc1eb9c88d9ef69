/*
 * Builds warnings about items that couldn't be synchronized and turns them into log text. A
 * factory stores a case and up to three strings, which land by position in a_, b_ and c_. What a
 * slot means therefore depends on the case, and message() has to read the slots in the order in
 * which the matching factory filled them. Changing the parameter order of a factory means changing
 * its branch in message() too.
 */
#include "Brasko/SynchronizationWarning.hpp"

namespace brasko {

// Fills only the first slot; for this case message() reads nothing else.
SynchronizationWarning SynchronizationWarning::dataDecryptionFailed(std::string itemIdentifier) {
    return {Case::dataDecryptionFailed, std::move(itemIdentifier)};
}
SynchronizationWarning SynchronizationWarning::dataEncryptionFailed(std::string itemIdentifier) {
    return {Case::dataEncryptionFailed, std::move(itemIdentifier)};
}
// The second slot takes the raw attribute key, since this warning is about a raw key that couldn't
// be turned into a known one.
SynchronizationWarning SynchronizationWarning::keychainItemAttributeKeyRetrievalFailed(std::string itemIdentifier,
                                                                                       std::string rawAttributeKey) {
    return {Case::keychainItemAttributeKeyRetrievalFailed, std::move(itemIdentifier), std::move(rawAttributeKey)};
}
// Here the key is already known and only its value is missing, so the second slot holds the
// attribute key and not the raw one.
SynchronizationWarning SynchronizationWarning::keychainItemAttributeValueRetrievalFailed(std::string itemIdentifier,
                                                                                         std::string attributeKey) {
    return {Case::keychainItemAttributeValueRetrievalFailed, std::move(itemIdentifier), std::move(attributeKey)};
}
// The only factory that fills all three slots: item, attribute and value.
SynchronizationWarning SynchronizationWarning::keychainItemAttributeNotWritableIntoUserDefaults(
    std::string itemIdentifier, std::string attributeKey, std::string attributeValue) {
    return {Case::keychainItemAttributeNotWritableIntoUserDefaults, std::move(itemIdentifier),
            std::move(attributeKey), std::move(attributeValue)};
}
// With no identifier to name the item by, its whole description goes into the first slot.
SynchronizationWarning SynchronizationWarning::keychainItemIdentifierRetrievalFailed(std::string itemDescription) {
    return {Case::keychainItemIdentifierRetrievalFailed, std::move(itemDescription)};
}
SynchronizationWarning SynchronizationWarning::keychainItemsRetrievalSucceededButDecodingFailed(std::string itemClass) {
    return {Case::keychainItemsRetrievalSucceededButDecodingFailed, std::move(itemClass)};
}
// The status comes first and the class second, so a_ is not an item identifier here, unlike in the
// warnings about a single item.
SynchronizationWarning SynchronizationWarning::keychainItemsRetrievalUnexpectedStatus(std::string status,
                                                                                      std::string itemsClass) {
    return {Case::keychainItemsRetrievalUnexpectedStatus, std::move(status), std::move(itemsClass)};
}
// The error arrives as finished text, so the warning holds no exception and can be worded at any
// later time.
SynchronizationWarning SynchronizationWarning::keychainSynchronizationFailed(std::string itemIdentifier,
                                                                             std::string error) {
    return {Case::keychainSynchronizationFailed, std::move(itemIdentifier), std::move(error)};
}

std::string SynchronizationWarning::message() const {
    // The warning sign followed by the variation selector that asks for its emoji form; the two
    // code points show as one symbol.
    const std::string sign = "\u26A0\uFE0F";
    // There is no default branch, which lets the compiler point out a case that has been added
    // without a text.
    switch (case_) {
        case Case::dataDecryptionFailed:
            return "[Warning] - " + sign + " Item's '" + a_ + "' data couldn't be decrypted. Item wasn't synchronized.";
        case Case::dataEncryptionFailed:
            return "[Warning] - " + sign + " Item's '" + a_ + "' data couldn't be encrypted. Item wasn't synchronized.";
        case Case::keychainItemAttributeKeyRetrievalFailed:
            // For item "token" and raw attribute "abcd" this reads: Item 'token' key for raw
            // attribute 'abcd' retrieval failed.
            return "[Warning] - " + sign + " Item '" + a_ + "' key for raw attribute '" + b_ +
                   "' retrieval failed. Attribute wasn't synchronized.";
        case Case::keychainItemAttributeValueRetrievalFailed:
            return "[Warning] - " + sign + " Item '" + a_ + "' attribute value for attributeKey '" + b_ +
                   "' retrieval failed. Attribute wasn't synchronized.";
        case Case::keychainItemAttributeNotWritableIntoUserDefaults:
            return "[Warning] - " + sign + " Item's '" + a_ + "' attribute's '" + b_ + "' value '" + c_ +
                   "' can't be written into UserDefaults. Attribute wasn't synchronized.";
        case Case::keychainItemIdentifierRetrievalFailed:
            // The description can be long, so it is put at the end of the sentence instead of near
            // the start.
            return "[Warning] - " + sign +
                   " Keychain item identifier couldn't be retrieved. The following item wasn't synchronized: '" + a_ +
                   "'";
        case Case::keychainItemsRetrievalSucceededButDecodingFailed:
            // Concerns a whole class of items, not a single one: a_ is the class and no item is
            // named.
            return "[Warning] " + sign + " Keychain items with class '" + a_ +
                   "' were correctly retrieved but their decoding failed. Items weren't synchronized.";
        case Case::keychainItemsRetrievalUnexpectedStatus:
            return "[Warning] " + sign + " Unexpected Keychain items retrieval status '" + a_ +
                   "' for items with class '" + b_ + "'. Items weren't syncrhonized.";
        case Case::keychainSynchronizationFailed:
            return "[Warning] - " + sign + " Item '" + a_ + "' synchronization failed with error: " + b_ +
                   ". Item wasn't synchronized.";
    }
    // Reached only if case_ holds a value outside the enumeration; the result is then an empty
    // text.
    return {};
}

}  // namespace brasko
