#pragma once
// What the keychain-to-defaults synchroniser had to skip during a run, with
// the text each warning reads as.
#include <string>

namespace brasko {

class SynchronizationWarning {
public:
    enum class Case {
        dataDecryptionFailed,
        dataEncryptionFailed,
        keychainItemAttributeKeyRetrievalFailed,
        keychainItemAttributeValueRetrievalFailed,
        keychainItemAttributeNotWritableIntoUserDefaults,
        keychainItemIdentifierRetrievalFailed,
        keychainItemsRetrievalSucceededButDecodingFailed,
        keychainItemsRetrievalUnexpectedStatus,
        keychainSynchronizationFailed,
    };

    static SynchronizationWarning dataDecryptionFailed(std::string itemIdentifier);
    static SynchronizationWarning dataEncryptionFailed(std::string itemIdentifier);
    /// `rawAttributeKey` is the text of the key value.
    static SynchronizationWarning keychainItemAttributeKeyRetrievalFailed(std::string itemIdentifier,
                                                                          std::string rawAttributeKey);
    static SynchronizationWarning keychainItemAttributeValueRetrievalFailed(std::string itemIdentifier,
                                                                            std::string attributeKey);
    /// `attributeValue` is the text of the value.
    static SynchronizationWarning keychainItemAttributeNotWritableIntoUserDefaults(std::string itemIdentifier,
                                                                                   std::string attributeKey,
                                                                                   std::string attributeValue);
    static SynchronizationWarning keychainItemIdentifierRetrievalFailed(std::string itemDescription);
    static SynchronizationWarning keychainItemsRetrievalSucceededButDecodingFailed(std::string itemClass);
    static SynchronizationWarning keychainItemsRetrievalUnexpectedStatus(std::string status, std::string itemsClass);
    static SynchronizationWarning keychainSynchronizationFailed(std::string itemIdentifier, std::string error);

    Case kind() const noexcept { return case_; }
    /// The first payload: the item identifier, the item description, the
    /// class or the status, as the case has it.
    const std::string& first() const noexcept { return a_; }
    const std::string& second() const noexcept { return b_; }
    const std::string& third() const noexcept { return c_; }

    std::string message() const;

    bool operator==(const SynchronizationWarning&) const = default;

private:
    SynchronizationWarning(Case c, std::string a, std::string b = {}, std::string c3 = {})
        : case_(c), a_(std::move(a)), b_(std::move(b)), c_(std::move(c3)) {}

    Case case_;
    std::string a_, b_, c_;
};

}  // namespace brasko
