#pragma once
// The keychain calls. Each goes to the keychain of the current world
// (`Keychain::shared()`) and answers with the platform's status codes.
#include <optional>
#include <string>

#include "platform/security/SecConstants.hpp"
#include "platform/security/SecValue.hpp"

namespace platform::security {

/// Adds an item. `result` (may be null) receives what the return keys ask for.
OSStatus SecItemAdd(const SecDictionary& attributes, SecValue* result);
/// Finds items matching the query; `result` receives the requested form.
OSStatus SecItemCopyMatching(const SecDictionary& query, SecValue* result);
/// Changes the attributes (or data) of every item matching the query.
OSStatus SecItemUpdate(const SecDictionary& query, const SecDictionary& attributesToUpdate);
/// Deletes every item matching the query.
OSStatus SecItemDelete(const SecDictionary& query);
/// The platform's message for a status, or nothing for a code it has no text for.
std::optional<std::string> SecCopyErrorMessageString(OSStatus status);

}  // namespace platform::security
