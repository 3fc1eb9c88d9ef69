#pragma once
// The identifiers manager. Start migrates the legacy identifiers, resolves
// the persistent ones from their stores (generating what no store holds),
// writes each back to every place it lives, caches them with the identifier
// for vendor, and registers the advertising identifier, which is read anew
// at every lookup. A second start does all of it again and drops the
// fetchers added since the first.
//
//   auto manager = std::make_shared<porterly::Manager>();
//   manager->start(dependencies);
//   std::string keychainID = manager->keychainID().id;
//
// Not copyable or movable: the advertising-identifier fetcher refers to the
// manager and yields nothing once it is gone.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Porterly/IDFATransparencyManager.hpp"
#include "Porterly/InternalIDs.hpp"
#include "Porterly/PorterlyDependencies.hpp"
#include "Porterly/PorterlyManager.hpp"

namespace porterly {

class Manager final : public PorterlyManager {
public:
    Manager();
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void start(const PorterlyDependencies& dependencies) override;
    std::optional<Id> id(const std::string& name) const override;
    std::map<std::string, Id> allIDs() const override;

    Id userDefaultsID() const override;
    Id keychainID() const override;
    Id keychainUserDefaultsID() const override;
    Id idfa() const override;
    std::optional<Id> identifierForVendor() const override;
    Id notBackuppableKeychainFileID() const override;

    void addIDFetcher(const std::string& name, IdFetcher fetcher) override;

    IDFAAuthorizationStatus idfaAuthorizationStatus() const override;
    void requestTrackingAuthorization(std::function<void(IDFAAuthorizationStatus)> completion) const override;

    /// Whether start has run.
    bool isStarted() const noexcept { return unwrappedDependencies_.has_value(); }

private:
    const PorterlyDependencies& dependencies() const;
    void migrateLegacyIdentifiers();
    void resolveInternalIdentifiers();
    void writeBack(const Id& userDefaults, const Id& keychain, const Id& keychainUserDefaults,
                   const Id& notBackuppable);

    std::optional<PorterlyDependencies> unwrappedDependencies_;
    std::map<std::string, IdFetcher> customIdentifiers_;
    InternalIDs internalIds_;
    IDFATransparencyManager idfaTransparencyManager_;
    /// Points at this manager while it lives; fetchers hold it weakly.
    std::shared_ptr<Manager*> self_;
};

}  // namespace porterly
