// Tracking authorisation through the manager and the client, the status
// codec, and the identifiers client.
#include <gtest/gtest.h>

#include "PorterlyTestSupport.hpp"
#include "Porterly/PorterlyError.hpp"
#include "Porterly/PorterlyWitness.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/TrackingManager.hpp"

namespace porterly::test {
namespace {

using Status = IDFAAuthorizationStatus;
using platform::system::TrackingAuthorizationStatus;
using platform::system::TrackingManager;

// The version is set before the device builds its dependencies, because the tracking functions are
// chosen at that moment. Version 13 is below the limit of 14, so no platform call is involved.
TEST(TrackingAuthorisation, BeforeIOS14EverythingIsAuthorisedWithoutAPrompt) {
    platform::test::World world;
    platform::system::setOperatingSystemVersion("13.7");
    Device device(world);
    auto manager = device.start();
    EXPECT_EQ(manager->idfaAuthorizationStatus(), Status::authorized);
    std::optional<Status> answer;
    manager->requestTrackingAuthorization([&](Status s) { answer = s; });
    EXPECT_EQ(answer, Status::authorized);  // before the request returns
    EXPECT_EQ(TrackingManager::promptsShown(), 0);
}

TEST(TrackingAuthorisation, FromIOS14ThePlatformPromptAnswersAndUnknownStatusesAreDenied) {
    platform::test::World world;
    Device device(world);
    auto manager = device.start();
    EXPECT_EQ(manager->idfaAuthorizationStatus(), Status::notDetermined);
    // The answer is scripted before the request, so the prompt has something to reply with once
    // the world runs.
    TrackingManager::scriptPromptAnswer(TrackingAuthorizationStatus::authorized);
    std::optional<Status> answer;
    manager->requestTrackingAuthorization([&](Status s) { answer = s; });
    EXPECT_FALSE(answer);  // the answer comes from another thread
    world.runUntilIdle();
    EXPECT_EQ(answer, Status::authorized);
    EXPECT_EQ(manager->idfaAuthorizationStatus(), Status::authorized);

    // 4 is the first value above the known range of 0 to 3. Both routes are checked, the direct
    // status and the answer to a request.
    TrackingManager::setTrackingAuthorizationStatus(static_cast<TrackingAuthorizationStatus>(4));
    EXPECT_EQ(manager->idfaAuthorizationStatus(), Status::denied);
    // The answer still holds authorized from the first request, so finding denied below proves
    // that the completion ran again.
    manager->requestTrackingAuthorization([&](Status s) { answer = s; });
    world.runUntilIdle();
    EXPECT_EQ(answer, Status::denied);
}

// Decoding and conversion treat unknown numbers differently: JSON 7 is rejected with an error,
// while the conversion turns 9 into denied.
TEST(TrackingAuthorisation, TheStatusCodesAsItsBareRawValue) {
    platform::test::World world;
    EXPECT_EQ(platform::JSONEncoder().encodeToString(Status::authorized), "3");
    EXPECT_EQ(platform::JSONDecoder().decode<Status>(platform::Data::fromString("1")), Status::restricted);
    EXPECT_THROW(platform::JSONDecoder().decode<Status>(platform::Data::fromString("7")), platform::DecodingError);
    EXPECT_EQ(idfaAuthorizationStatus(3), Status::authorized);
    EXPECT_EQ(idfaAuthorizationStatus(9), Status::denied);
}

TEST(IdentifiersClient, CopiesShareTheManagerAndPassItsErrorsOn) {
    platform::test::World world;
    Device device(world);
    auto client = PorterlyWitness::live(device.start());
    const PorterlyWitness copy = client;
    // Added through the original and read through the copy, which works because both hold the same
    // manager.
    client.addIDFetcher("adjust_id", [] { return std::optional<std::string>("ADJ"); });
    EXPECT_EQ(copy.allIDs().at("adjust_id").id, "ADJ");
    EXPECT_EQ(copy.keychainID(), client.keychainID());
    // "keychain_id" has existed since start, so adding it fails; the manager's exception comes
    // through the client unchanged.
    EXPECT_THROW(copy.addIDFetcher("keychain_id", [] { return std::optional<std::string>("X"); }), Error);

    // Changed after start on purpose: the new value is visible because the advertising identifier
    // is fetched at each read, unlike the keychain one.
    device.idfa->value = *platform::UUID::fromString("22222222-2222-3333-4444-555555555555");
    EXPECT_EQ(client.idfa().id, "22222222-2222-3333-4444-555555555555");
    EXPECT_EQ(client.idfaAuthorizationStatus(), Status::notDetermined);
}

// Takes a sample of the operations, with and without arguments, and goes through both accessors.
// Under test a stop arrives as a FatalError exception, which is why the loop can go on to the next
// call.
TEST(IdentifiersClient, TheTestAndPreviewValuesStopWithoutAMessage) {
    platform::test::World world;
    const auto& test = PorterlyWitness::testValue();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { test.keychainID(); }, [&] { test.allIDs(); }, [&] { test.id("x"); },
             [&] { test.idfaAuthorizationStatus(); }, [&] { PorterlyWitness::previewValue().idfa(); },
             [&] { test.requestTrackingAuthorization([](Status) {}); }}) {
        try {
            call();
            // Reached only if the call returned normally, which would mean that the operation did
            // not stop.
            ADD_FAILURE() << "no stop";
        } catch (const platform::FatalError& error) {
            EXPECT_STREQ(error.what(), "");
        }
    }
}

TEST(IdentifiersDependencies, TheNotBackedUpStoreIsThisDeviceOnlyAndThePairFollowsTheSystem) {
    platform::test::World world;
    Device device(world);
    const auto dependencies = device.dependencies();
    // The derived store has the device-only option and the original does not, so deriving one must
    // leave the other untouched. The equal service names show that they differ by option and not
    // by service.
    EXPECT_TRUE(dependencies.notBackedUpSecretsStorage->options.contains(storages::SecretsStorageOption::thisDeviceOnly()));
    EXPECT_FALSE(dependencies.secretsStorage->options.contains(storages::SecretsStorageOption::thisDeviceOnly()));
    EXPECT_EQ(dependencies.notBackedUpSecretsStorage->service, dependencies.secretsStorage->service);

    // The pair is chosen when the record is built.
    platform::system::setOperatingSystemVersion("13.0");
    // Built under 13.0 but asked under 17.0, this record still answers authorized. The earlier
    // record answers notDetermined, so a later version change affects neither of them.
    const auto old = device.dependencies();
    platform::system::setOperatingSystemVersion("17.0");
    EXPECT_EQ(old.trackingTransparencyManagerDependencies.trackingAuthorizationStatus(), Status::authorized);
    EXPECT_EQ(dependencies.trackingTransparencyManagerDependencies.trackingAuthorizationStatus(), Status::notDetermined);
}

}  // namespace
}  // namespace porterly::test

#include "Dependencies/DependencyValues.hpp"

namespace porterly::test {
namespace {

// Covers the container before and after a client is set. In the test context the default client
// stops on use, so a test that forgets to set one fails at once.
TEST(IdentifiersClient, IsItsOwnKeyInTheDependencyContainer) {
    platform::test::World world;
    auto& values = dependencies::DependencyValues::current();
    dependencies::setCurrentContext(dependencies::DependencyContext::test);
    EXPECT_THROW(values.get<PorterlyWitness>().keychainID(), platform::FatalError);

    Device device(world);
    // Setting the live client replaces the stopping one for later reads, and the name shows that
    // the answer now comes from a started manager.
    values.set<PorterlyWitness>(PorterlyWitness::live(device.start()));
    EXPECT_EQ(values.get<PorterlyWitness>().keychainID().name, "keychain_id");
}

}  // namespace
}  // namespace porterly::test
