#pragma once
// The identifiers manager's interface. The typed reads are valid once the
// manager has been started; after start each of these identifiers exists
// (an implementation stops the process when one is missing).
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
};

}  // namespace porterly
