/*
 * Gives the tests predictable identifiers, a recorder for events and access to the stores of the
 * simulated world. FakePorterly answers from constants, except for two creation statuses that a
 * test can change. RecordingEventManager appends what it receives to public containers in call
 * order, for the test to inspect afterwards. The two store functions wrap the current world's data
 * anew on each call, so a World should exist before they are used.
 */
#pragma once
// Shared doubles of the analytics tests: identifiers with settable creation
// statuses, an event manager that records what it is handed, and stores over
// the test world's user defaults and keychain.
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "Nimbl/EventManager.hpp"
#include "Porterly/PorterlyManager.hpp"
#include "Storages/KVStorage.hpp"
#include "Storages/SecretsStorage.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace nimbl::test {

class FakePorterly final : public porterly::PorterlyManager {
public:
    using Creation = porterly::Id::CreationType;

    // The status is read on each call and the Id returned by value: a later change of the field
    // affects new results, not those already handed out.
    porterly::Id userDefaultsID() const override { return {userDefaultsStatus, "userdefaults_id", "UD-1", "User defaults"}; }
    porterly::Id keychainID() const override { return {keychainStatus, "keychain_id", "KC-1", "Keychain"}; }
    porterly::Id keychainUserDefaultsID() const override {
        return {Creation::readFromFile, "keychain_userdefaults_id", "KU-1", "Keychain user defaults"};
    }
    porterly::Id notBackuppableKeychainFileID() const override {
        return {Creation::readFromFile, "not_backuppable_keychain_file_id", "NB-1", "File"};
    }

    // The analytics library reads only the identifiers above.
    void start(const porterly::PorterlyDependencies&) override {}
    // Gives nothing for any name, even for identifiers that allIDs lists.
    std::optional<porterly::Id> id(const std::string&) const override { return std::nullopt; }
    std::map<std::string, porterly::Id> allIDs() const override {
        std::map<std::string, porterly::Id> ids;
        // Keyed by name, so an identifier repeating a name would replace the earlier one. The IDFA
        // is left out, although idfa() answers.
        for (auto id : {userDefaultsID(), keychainID(), keychainUserDefaultsID(), notBackuppableKeychainFileID()}) {
            ids.insert_or_assign(id.name, id);
        }
        return ids;
    }
    porterly::Id idfa() const override { return {Creation::notApplicable, "IDFA", "IDFA-1", "IDFA"}; }
    std::optional<porterly::Id> identifierForVendor() const override { return std::nullopt; }
    void addIDFetcher(const std::string&, porterly::IdFetcher) override {}
    porterly::IDFAAuthorizationStatus idfaAuthorizationStatus() const override {
        return porterly::IDFAAuthorizationStatus::notDetermined;
    }
    // The completion is never called, so code that waits for the answer would not continue.
    void requestTrackingAuthorization(std::function<void(porterly::IDFAAuthorizationStatus)>) const override {}

    // Both start as just generated, which describes a first launch. A test for another case sets
    // them before the code under test asks for the identifiers.
    Creation userDefaultsStatus = Creation::justGenerated;
    Creation keychainStatus = Creation::justGenerated;
};

class RecordingEventManager final : public EventManager {
public:
    // The dependencies are discarded; recording works without start.
    void start(EventManagerDependencies) override {}
    void trackInstall(const InstallPayload& payload) override { installs.push_back(payload); }
    void trackSession(const SessionSubtype& subtype) override { sessions.push_back(subtype); }
    void trackUserInfoUpdated(const UserInfoUpdatedPayload& payload) override { userInfoUpdates.push_back(payload); }
    void trackUserAction(const UserActionPayload& payload) override { userActions.push_back(payload); }
    void trackCustomEvent(const std::string& name, const CustomEventPayload& payload) override {
        customEvents.emplace_back(name, payload);
    }
    void trackDebugEvent(const DebugEventPayload& payload) override { debugEvents.push_back(payload); }
    // There is no payload to keep, so the calls are merely counted.
    void trackExperimentSegmentsReceived() override { ++experimentSegments; }

    std::vector<InstallPayload> installs;
    std::vector<SessionSubtype> sessions;
    std::vector<UserInfoUpdatedPayload> userInfoUpdates;
    std::vector<UserActionPayload> userActions;
    std::vector<std::pair<std::string, CustomEventPayload>> customEvents;
    std::vector<DebugEventPayload> debugEvents;
    int experimentSegments = 0;
};

/// The user defaults of the current world (a reinstall gives new ones).
inline std::shared_ptr<storages::KVStorage> worldDefaults() {
    return std::make_shared<storages::KVStorage>(platform::UserDefaults::standard());
}

/// The keychain of the current world (it survives a reinstall).
inline std::shared_ptr<storages::SecretsStorage> worldKeychain() {
    // The service name must equal the bundle identifier the tests build their dependencies with,
    // or the facade and the test would read different entries. Wrappers from separate calls see
    // the same data.
    return std::make_shared<storages::SecretsStorage>("com.quorvo.tests");
}

}  // namespace nimbl::test
