#pragma once
// The identifiers manager's interface (`porterly::Manager` implements it).
// Everything but start stops the process when called before start ("Should
// call start(dependencies:) before anything"); the authorisation operations
// stop with the transparency manager's message. After start the typed reads
// always find their identifier (except the identifier for vendor, which the
// platform may not give); a missing one stops the process.
//
// No lock: start and addIDFetcher must not run at the same time as any other
// call; lookups run on the caller's thread, fetchers included.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Porterly/IDFAAuthorizationStatus.hpp"
#include "Porterly/Id.hpp"
#include "Porterly/InternalIDs.hpp"

namespace porterly {

struct PorterlyDependencies;

class PorterlyManager {
public:
    virtual ~PorterlyManager() = default;

    virtual void start(const PorterlyDependencies& dependencies) = 0;
    /// An internal identifier, else a custom fetcher's value, else nothing.
    virtual std::optional<Id> id(const std::string& name) const = 0;
    /// Every identifier by name; custom values replace internal ones.
    virtual std::map<std::string, Id> allIDs() const = 0;

    /// "userdefaults_id"
    virtual Id userDefaultsID() const = 0;
    /// "keychain_id"
    virtual Id keychainID() const = 0;
    /// "keychain_userdefaults_id"
    virtual Id keychainUserDefaultsID() const = 0;
    /// "IDFA", read at the moment of the call.
    virtual Id idfa() const = 0;
    /// "identifier_for_vendor", when there is one.
    virtual std::optional<Id> identifierForVendor() const = 0;
    /// "not_backuppable_keychain_file_id"
    virtual Id notBackuppableKeychainFileID() const = 0;

    /// Registers a custom identifier; throws Error::idFetcherAlreadyAdded when
    /// an identifier of that name is already available (nothing changes).
    virtual void addIDFetcher(const std::string& name, IdFetcher fetcher) = 0;

    virtual IDFAAuthorizationStatus idfaAuthorizationStatus() const = 0;
    virtual void requestTrackingAuthorization(std::function<void(IDFAAuthorizationStatus)> completion) const = 0;
};

}  // namespace porterly
