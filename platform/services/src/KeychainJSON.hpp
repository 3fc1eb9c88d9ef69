#pragma once
// A JSON object kept as the data of one keychain item (the SDKs that keep a
// grant or a device's key on the phone).
#include "platform/foundation/NlohmannJSON.hpp"

#include <optional>

#include "platform/security/SecConstants.hpp"
#include "platform/security/SecValue.hpp"

namespace platform::services::detail {

/// The object the item that `item` matches holds, or nothing (no item, or
/// data that is not a JSON object).
std::optional<nlohmann::json> readKeychainJSON(const security::SecDictionary& item);
/// Replaces the item with one holding `object`: the status of the add.
security::OSStatus writeKeychainJSON(const security::SecDictionary& item, const nlohmann::json& object);

}  // namespace platform::services::detail
