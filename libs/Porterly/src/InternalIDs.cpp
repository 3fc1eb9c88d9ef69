/*
 * Builds identifier records and looks them up by name in two maps: cachedIDs holds finished
 * records, notCachedIDs holds fetchers that run at each lookup. A name should be in one map alone,
 * and allIDs() stops the process when both supply a value for it.
 */
#include "Porterly/InternalIDs.hpp"

#include "platform/core/Fatal.hpp"
#include "platform/foundation/UUID.hpp"

namespace porterly {

std::string_view humanReadableName(InternalIds id) noexcept {
    switch (id) {
        case InternalIds::keychainId: return "Keychain ID";
        case InternalIds::userDefaultsId: return "User Defaults ID";
        case InternalIds::keychainUserDefaultsId: return "Keychain - User Defaults ID";
        case InternalIds::idfa: return "IDFA";
        case InternalIds::idForVendor: return "Identifier for Vendor";
        case InternalIds::notBackuppableKeychainFileId: return "Keychain File ID - Not Backupped";
    }
    return "";
}

std::string generatedIdentifier() { return platform::UUID().uuidString(); }

Id makeInternalId(InternalIds internalId, const std::optional<std::string>& primary,
                  const std::optional<std::string>& secondary) {
    // Either copy counts as stored, even an empty string, since presence is tested and not
    // content. With no primary and a secondary "B", the record holds "B" and readFromFile; with
    // neither, it holds a new UUID and justGenerated.
    const bool stored = primary || secondary;
    return Id{stored ? Id::CreationType::readFromFile : Id::CreationType::justGenerated,
              std::string(platform::rawValue(internalId)),
              primary ? *primary : secondary ? *secondary : generatedIdentifier(),
              std::string(humanReadableName(internalId))};
}

Id fetchedId(const std::string& name, std::string value) {
    // The name is used twice, as key and as human-readable name.
    return Id{Id::CreationType::notApplicable, name, std::move(value), name};
}

std::optional<Id> InternalIDs::id(const std::string& name) const {
    if (auto cached = cachedIDs.find(name); cached != cachedIDs.end()) return cached->second;
    if (auto fetcher = notCachedIDs.find(name); fetcher != notCachedIDs.end()) {
        if (auto value = fetcher->second()) return fetchedId(name, std::move(*value));
    }
    return std::nullopt;
}

std::map<std::string, Id> InternalIDs::allIDs() const {
    std::map<std::string, Id> all = cachedIDs;
    for (const auto& [name, fetcher] : notCachedIDs) {
        auto value = fetcher();
        if (!value) continue;
        // emplace leaves an existing entry alone and reports false, which reveals the overlap.
        if (!all.emplace(name, fetchedId(name, std::move(*value))).second) {
            platform::fatalError("cached and non cached id cannot overlap");
        }
    }
    return all;
}

}  // namespace porterly
