#pragma once
// The six identifiers the library owns (`InternalIds`: names and labels) and
// the table that serves them (`InternalIDs`): identifiers cached at start and
// fetchers run at every lookup. A name never sits in both tables.
//
// | case                         | name                               | served                  |
// |------------------------------|------------------------------------|-------------------------|
// | keychainId                   | "keychain_id"                      | cached (keychain)       |
// | userDefaultsId               | "userdefaults_id"                  | cached (user defaults)  |
// | keychainUserDefaultsId       | "keychain_userdefaults_id"         | cached (both)           |
// | idfa                         | "IDFA"                             | fetched at every lookup |
// | idForVendor                  | "identifier_for_vendor"            | cached when given       |
// | notBackuppableKeychainFileId | "not_backuppable_keychain_file_id" | cached (keychain, file) |
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Porterly/Id.hpp"
#include "platform/foundation/RawRepresentable.hpp"

namespace porterly {

enum class InternalIds { keychainId, userDefaultsId, keychainUserDefaultsId, idfa, idForVendor, notBackuppableKeychainFileId };

/// Every case, in the order of the table.
inline constexpr std::array<InternalIds, 6> allInternalIds{
    InternalIds::keychainId, InternalIds::userDefaultsId,  InternalIds::keychainUserDefaultsId,
    InternalIds::idfa,       InternalIds::idForVendor,     InternalIds::notBackuppableKeychainFileId,
};

/// "Keychain ID", "User Defaults ID", "Keychain - User Defaults ID", "IDFA",
/// "Identifier for Vendor", "Keychain File ID - Not Backupped".
std::string_view humanReadableName(InternalIds id) noexcept;

/// The identifier of a persistent internal identifier from its two stored
/// copies: the primary if present, else the secondary, else a new UUID text;
/// `readFromFile` when either was present, `justGenerated` otherwise.
Id makeInternalId(InternalIds internalId, const std::optional<std::string>& primary,
                  const std::optional<std::string>& secondary);

/// A new value: the upper-case text of a new random UUID.
std::string generatedIdentifier();

/// Returns the identifier's value, or nothing (for this call only).
using IdFetcher = std::function<std::optional<std::string>()>;

/// A fetched value as an identifier: creation `notApplicable`, name and
/// label both `name`.
Id fetchedId(const std::string& name, std::string value);

struct InternalIDs {
    std::map<std::string, Id> cachedIDs;
    std::map<std::string, IdFetcher> notCachedIDs;

    /// The cached identifier, else the fetcher's value, else nothing.
    std::optional<Id> id(const std::string& name) const;
    /// Every cached identifier and every fetcher's current value; a name in
    /// both tables stops the process ("cached and non cached id cannot overlap").
    std::map<std::string, Id> allIDs() const;
};

}  // namespace porterly

template <>
struct platform::RawRepresentable<porterly::InternalIds> {
    using I = porterly::InternalIds;
    static constexpr std::array<std::pair<I, std::string_view>, 6> cases{{
        {I::keychainId, "keychain_id"},
        {I::userDefaultsId, "userdefaults_id"},
        {I::keychainUserDefaultsId, "keychain_userdefaults_id"},
        {I::idfa, "IDFA"},
        {I::idForVendor, "identifier_for_vendor"},
        {I::notBackuppableKeychainFileId, "not_backuppable_keychain_file_id"},
    }};
};
