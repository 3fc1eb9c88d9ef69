/*
 * Stores one JSON object as the data of a keychain item: writing serialises the object to text,
 * and reading fetches the bytes, parses them and accepts only an object.
 */
#include "KeychainJSON.hpp"

#include "platform/foundation/Data.hpp"
#include "platform/security/SecItem.hpp"

namespace platform::services::detail {

namespace sec = platform::security;

std::optional<nlohmann::json> readKeychainJSON(const sec::SecDictionary& item) {
    auto query = item;
    query.set(sec::kSecReturnData, true);
    query.set(sec::kSecMatchLimit, sec::kSecMatchLimitOne);
    sec::SecValue result;
    if (sec::SecItemCopyMatching(query, &result) != sec::errSecSuccess) return std::nullopt;
    const auto* bytes = result.get_if<Data>();
    if (!bytes) return std::nullopt;
    auto parsed = platform::parseJSONDocument(bytes->bytes());
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

sec::OSStatus writeKeychainJSON(const sec::SecDictionary& item, const nlohmann::json& object) {
    // An add fails when a matching item already exists, so the old one goes first. The delete's
    // status is dropped because finding nothing to delete is normal.
    sec::SecItemDelete(item);
    auto attributes = item;
    attributes.set(sec::kSecValueData, Data::fromString(object.dump()));
    return sec::SecItemAdd(attributes, nullptr);
}

}  // namespace platform::services::detail
