#pragma once
// The identifiers client: eleven operations over one started manager. Copies
// share the manager (its identifiers and custom fetchers). The client adds
// nothing: no caching, no start check, no change of thread.
//
//   auto client = porterly::PorterlyWitness::live(manager);
//   std::string keychainID = client.keychainID().id;
//
// `testValue()` and `previewValue()` are the same client, whose every
// operation stops the process (with no message). The client type is its own
// key in the dependency container (no live value: the owner of the manager
// sets the live client):
//
//   dependencies::DependencyValues::current().set<porterly::PorterlyWitness>(client);
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Porterly/IDFAAuthorizationStatus.hpp"
#include "Porterly/Id.hpp"
#include "Porterly/InternalIDs.hpp"
#include "Porterly/PorterlyManager.hpp"

namespace porterly {

struct PorterlyWitness {
    using Value = PorterlyWitness;
    using Completion = std::function<void(IDFAAuthorizationStatus)>;

    std::function<std::optional<Id>(const std::string& name)> _id;
    std::function<std::map<std::string, Id>()> _allIDs;
    std::function<Id()> _userDefaultsID;
    std::function<Id()> _keychainID;
    std::function<Id()> _keychainUserDefaultsID;
    std::function<Id()> _idfa;
    std::function<std::optional<Id>()> _identifierForVendor;
    std::function<Id()> _notBackuppableKeychainFileID;
    /// May throw Error::idFetcherAlreadyAdded.
    std::function<void(const std::string& name, IdFetcher fetcher)> _addIDFetcher;
    std::function<IDFAAuthorizationStatus()> _idfaAuthorizationStatus;
    std::function<void(Completion completion)> _requestTrackingAuthorization;

    std::optional<Id> id(const std::string& name) const { return _id(name); }
    std::map<std::string, Id> allIDs() const { return _allIDs(); }
    Id userDefaultsID() const { return _userDefaultsID(); }
    Id keychainID() const { return _keychainID(); }
    Id keychainUserDefaultsID() const { return _keychainUserDefaultsID(); }
    Id idfa() const { return _idfa(); }
    std::optional<Id> identifierForVendor() const { return _identifierForVendor(); }
    Id notBackuppableKeychainFileID() const { return _notBackuppableKeychainFileID(); }
    void addIDFetcher(const std::string& name, IdFetcher fetcher) const { _addIDFetcher(name, std::move(fetcher)); }
    IDFAAuthorizationStatus idfaAuthorizationStatus() const { return _idfaAuthorizationStatus(); }
    void requestTrackingAuthorization(Completion completion) const {
        _requestTrackingAuthorization(std::move(completion));
    }

    /// Forwards every operation to the manager, which the client keeps alive.
    static PorterlyWitness live(std::shared_ptr<PorterlyManager> manager);
    /// Made once, on first use.
    static const PorterlyWitness& testValue();
    static const PorterlyWitness& previewValue();
};

}  // namespace porterly
