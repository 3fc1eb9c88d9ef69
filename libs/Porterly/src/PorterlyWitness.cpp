/*
 * Builds the identifiers client as a set of closures, either forwarding to a manager or stopping
 * the process. The client's methods call these closures, so the choice made here decides what a
 * client does.
 */
#include "Porterly/PorterlyWitness.hpp"

#include "platform/core/Fatal.hpp"

namespace porterly {

// The closures fill the fields by position, so their order must match the declarations. Five
// fields have the type Id(), and swapping two of those would still compile. Each closure holds its
// own shared pointer to the manager.
PorterlyWitness PorterlyWitness::live(std::shared_ptr<PorterlyManager> manager) {
    return PorterlyWitness{
        [manager](const std::string& name) { return manager->id(name); },
        [manager] { return manager->allIDs(); },
        [manager] { return manager->userDefaultsID(); },
        [manager] { return manager->keychainID(); },
        [manager] { return manager->keychainUserDefaultsID(); },
        [manager] { return manager->idfa(); },
        [manager] { return manager->identifierForVendor(); },
        [manager] { return manager->notBackuppableKeychainFileID(); },
        [manager](const std::string& name, IdFetcher fetcher) { manager->addIDFetcher(name, std::move(fetcher)); },
        [manager] { return manager->idfaAuthorizationStatus(); },
        [manager](Completion completion) { manager->requestTrackingAuthorization(std::move(completion)); },
    };
}

const PorterlyWitness& PorterlyWitness::testValue() {
    // The return types are written out because the bodies return nothing; a lambda deduced as void
    // would not fit a field that returns an Id.
    static const PorterlyWitness value{
        [](const std::string&) -> std::optional<Id> { platform::fatalError(); },
        []() -> std::map<std::string, Id> { platform::fatalError(); },
        []() -> Id { platform::fatalError(); },
        []() -> Id { platform::fatalError(); },
        []() -> Id { platform::fatalError(); },
        []() -> Id { platform::fatalError(); },
        []() -> std::optional<Id> { platform::fatalError(); },
        []() -> Id { platform::fatalError(); },
        [](const std::string&, IdFetcher) { platform::fatalError(); },
        []() -> IDFAAuthorizationStatus { platform::fatalError(); },
        [](Completion) { platform::fatalError(); },
    };
    return value;
}

// Returns the very same object as testValue().
const PorterlyWitness& PorterlyWitness::previewValue() { return testValue(); }

}  // namespace porterly
