#pragma once
// The identifiers manager's interface. The typed reads are valid once the
// manager has been started; after start each of these identifiers exists
// (an implementation stops the process when one is missing).
#include <map>
#include <string>

#include "Porterly/Id.hpp"

namespace porterly {

class PorterlyManager {
public:
    virtual ~PorterlyManager() = default;

    /// "userdefaults_id"
    virtual Id userDefaultsID() const = 0;
    /// "keychain_id"
    virtual Id keychainID() const = 0;
    /// "keychain_userdefaults_id"
    virtual Id keychainUserDefaultsID() const = 0;
    /// "not_backuppable_keychain_file_id"
    virtual Id notBackuppableKeychainFileID() const = 0;

    /// Every identifier by its name: the internal ones and, for each
    /// registered fetcher that answers, the fetched value under the
    /// fetcher's name (which replaces an internal one of that name). Without
    /// fetchers, the four identifiers above.
    virtual std::map<std::string, Id> allIDs() const {
        std::map<std::string, Id> ids;
        for (Id id : {userDefaultsID(), keychainID(), keychainUserDefaultsID(), notBackuppableKeychainFileID()}) {
            std::string name = id.name;
            ids.insert_or_assign(std::move(name), std::move(id));
        }
        return ids;
    }
};

}  // namespace porterly
