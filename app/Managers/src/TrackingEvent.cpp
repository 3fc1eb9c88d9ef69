/*
 * Turns the outcome of a keychain synchronization into an event name and a parameter dictionary
 * for analytics. Two factories wrap either a synchronization result or a restoration in a variant.
 * name() and parameters() branch on which one is held and, for a result, on success or failure, so
 * the two must stay in step. The helpers above them turn errors, warnings and missing tokens into
 * reported texts, and changing such a text changes the data that is sent.
 */
#include "QuorvoManagers/TrackingEvent.hpp"

#include "Tinglet/ErrorInfo.hpp"
#include "platform/security/SecConstants.hpp"

namespace quorvo::managers {
namespace {

using Warning = brasko::SynchronizationWarning;

// A missing token is reported as "undefined", so the parameter is present in every event.
std::string pushTokenText(const std::optional<std::string>& token) { return token.value_or("undefined"); }

std::string errorText(const brasko::SynchronizationError& error) {
    switch (error.kind()) {
        case brasko::SynchronizationError::Case::invalidEncryptionKey: return "invalid_encryption_key";
        case brasko::SynchronizationError::Case::userDefaultsSynchronizedItemsRetrievalFailed:
            return "userdefaults_synchronized_items_retrieval_failed";
        // The one case that carries a foreign error. Its text comes from that error and so is not
        // one of a fixed set, unlike the others.
        case brasko::SynchronizationError::Case::unknown: return tinglet::errorLocalizedDescription(error.underlyingError());
    }
    // Reached only by a kind outside the cases above. The switch has no default, so a compiler can
    // warn when an added case is not handled.
    return "unknown";
}

/// A warning's dictionary; nothing for the access-control attribute, which
/// user defaults can never keep and which is therefore not worth reporting.
std::optional<TrackingValue> warningValue(const Warning& warning) {
    using C = Warning::Case;
    TrackingValue::Dictionary d;
    // The warning's fields are positional and their meaning depends on the kind. The item class,
    // for example, is first() when decoding failed but second() after an unexpected status, where
    // first() is the status. Check the kind before reusing a row.
    switch (warning.kind()) {
        case C::dataDecryptionFailed:
            d = {{"kind", "data_decryption_failed"}, {"item_identifier", warning.first()}};
            break;
        case C::dataEncryptionFailed:
            d = {{"kind", "data_encryption_failed"}, {"item_identifier", warning.first()}};
            break;
        case C::keychainItemAttributeKeyRetrievalFailed:
            d = {{"kind", "keychain_item_attribute_key_retrieval_failed"},
                 {"item_identifier", warning.first()},
                 {"raw_attribute_key", warning.second()}};
            break;
        case C::keychainItemAttributeValueRetrievalFailed:
            d = {{"kind", "keychain_item_attribute_value_retrieval_failed"},
                 {"item_identifier", warning.first()},
                 {"attribute_key", warning.second()}};
            break;
        case C::keychainItemAttributeNotWritableIntoUserDefaults:
            // second() is the attribute key here. Other attributes are reported with both key and
            // value.
            if (warning.second() == platform::security::kSecAttrAccessControl) return std::nullopt;
            d = {{"kind", "keychain_item_attribute_not_writable_into_userdefaults"},
                 {"item_identifier", warning.first()},
                 {"attribute_key", warning.second()},
                 {"attribute_value", warning.third()}};
            break;
        case C::keychainItemIdentifierRetrievalFailed:
            d = {{"kind", "keychain_item_identifier_retrieval_failed"}, {"item", warning.first()}};
            break;
        case C::keychainItemsRetrievalSucceededButDecodingFailed:
            d = {{"kind", "keychain_items_retrival_succeeded_but_decoding_failed"}, {"item_class", warning.first()}};
            break;
        case C::keychainItemsRetrievalUnexpectedStatus:
            d = {{"kind", "keychain_items_retrival_unexpected_status"},
                 {"status", warning.first()},
                 {"item_class", warning.second()}};
            break;
        case C::keychainSynchronizationFailed:
            d = {{"kind", "keychain_synchronization_failed"},
                 {"item_identifier", warning.first()},
                 {"error", warning.second()}};
            break;
    }
    return TrackingValue(std::move(d));
}

}  // namespace

std::string KeychainSynchronizationSource::name() const {
    switch (kind) {
        case Kind::appMovedToBackground: return "app_moved_to_background";
        case Kind::appMovedToForeground: return "app_moved_to_foreground";
        // Only a launch continues below, because only there does the notification that opened the
        // app matter. The other two kinds ignore launchPushNotification.
        case Kind::appLaunch: break;
    }
    if (!launchPushNotification) return "app_launch";
    const char* push = *launchPushNotification == PushNotificationKind::keychainToUserDefaultsSynchronization
                           ? "keychain_to_userdefaults_synchronization"
                           : "undefined";
    // A launch from the synchronization notification gives
    // "app_launch_after_keychain_to_userdefaults_synchronization_push_notification_opened". The
    // explicit std::string is needed because two character pointers cannot be added.
    return std::string("app_launch_after_") + push + "_push_notification_opened";
}

TrackingEvent::DeveloperAccountMigration TrackingEvent::DeveloperAccountMigration::synchronizationResult(
    brasko::SynchronizationResult result, KeychainSynchronizationSource source, std::optional<std::string> pushToken) {
    return {SynchronizationResult{std::move(result), source, std::move(pushToken)}};
}

TrackingEvent::DeveloperAccountMigration TrackingEvent::DeveloperAccountMigration::keychainDataRestored(
    KeychainSynchronizationSource source, std::optional<std::string> pushToken) {
    return {DataRestored{source, std::move(pushToken)}};
}

std::string TrackingEvent::name() const {
    if (std::holds_alternative<DeveloperAccountMigration::DataRestored>(value.value)) return "keychain_data_restored";
    // With a restoration ruled out, the variant must hold a result. A third alternative would make
    // this throw std::bad_variant_access, here and in parameters().
    const auto& sync = std::get<DeveloperAccountMigration::SynchronizationResult>(value.value);
    return sync.result.isSuccess() ? "keychain_to_userdefaults_synchronization_completed"
                                   : "keychain_to_userdefaults_synchronization_failed";
}

// Builds one of three shapes. All carry the source and push token; a failure adds the error text,
// and a success adds the identifiers and warnings.
TrackingParameters TrackingEvent::parameters() const {
    if (const auto* restored = std::get_if<DeveloperAccountMigration::DataRestored>(&value.value)) {
        return {{"source", restored->source.name()}, {"push_token", pushTokenText(restored->pushToken)}};
    }
    const auto& sync = std::get<DeveloperAccountMigration::SynchronizationResult>(value.value);
    if (const auto* failure = sync.result.failure()) {
        return {{"source", sync.source.name()},
                {"error", errorText(*failure)},
                {"push_token", pushTokenText(sync.pushToken)}};
    }
    // Dereferenced without a check: this relies on a result that has no failure holding a success.
    const auto& success = *sync.result.success();
    TrackingValue::Array identifiers;
    for (const auto& identifier : success.synchronizedItemsIdentifiers) identifiers.emplace_back(identifier);
    TrackingValue::Array warnings;
    for (const auto& warning : success.warnings) {
        // Warnings for which warningValue returns nothing are left out, so the reported array can
        // be shorter than the result's. If none remain, an empty array is still sent.
        if (auto entry = warningValue(warning)) warnings.push_back(std::move(*entry));
    }
    return {{"synchronized_items_identifiers", std::move(identifiers)},
            {"source", sync.source.name()},
            {"warnings", std::move(warnings)},
            {"push_token", pushTokenText(sync.pushToken)}};
}

}  // namespace quorvo::managers
