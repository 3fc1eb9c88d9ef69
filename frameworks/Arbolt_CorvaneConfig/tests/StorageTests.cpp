// The configuration and track-id storages: fan-out writes, first-found
// reads, the keychain's text-only reading, and JSON kept exactly.
#include <gtest/gtest.h>

#include "Arbolt_CorvaneConfig/ARBCorvaneStorage.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UbiquitousKeyValueStore.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/testing/World.hpp"

namespace arbolt {
namespace {

namespace sec = platform::security;

class Storages : public ::testing::Test {
protected:
    // Looks into the keychain directly, past the storages under test, so a write can be checked
    // independently of their reading. The item is found by class, by the bundle identifier as
    // service, and by the storage key as account. Any status other than success counts as absent.
    std::optional<sec::SecValue> keychainItem(const std::string& account) {
        sec::SecDictionary query{{sec::kSecClass, sec::kSecClassGenericPassword},
                                 {sec::kSecAttrService, platform::Bundle::main()->bundleIdentifier().value_or("")},
                                 {sec::kSecAttrAccount, account},
                                 {sec::kSecReturnData, true}};
        sec::SecValue result;
        if (sec::SecItemCopyMatching(query, &result) != sec::errSecSuccess) return std::nullopt;
        return result;
    }

    // The world comes first so that the simulated stores exist before the storage group is made
    // and outlive it.
    platform::test::World world;
    std::shared_ptr<ARBCorvaneStorageGroup> track =
        ARBCorvaneStorageGroup::trackStorageWithArray(ARBStorageService::storagesWith("ARBCorvaneConfigStorageTrackId"));
};

// Reading goes through the standard defaults, then the cloud store, then the keychain. The test
// removes the copies one by one to expose the next in line.
TEST_F(Storages, ATrackIdIsWrittenToAllThreeStoresAndReadFromTheFirstThatHasIt) {
    track->saveTrackId("QV1001");
    auto defaults = platform::UserDefaults::standard();
    auto cloud = platform::UbiquitousKeyValueStore::defaultStore();
    EXPECT_EQ(defaults->string("ARBCorvaneConfigStorageTrackId"), "QV1001");
    EXPECT_EQ(cloud->object("ARBCorvaneConfigCloudKey"), platform::PropertyList("QV1001"));
    EXPECT_TRUE(keychainItem("ARBCorvaneConfigStorageTrackId"));

    defaults->removeObject("ARBCorvaneConfigStorageTrackId");
    // A value unlike the keychain's "QV1001" proves which store answered; with equal copies the
    // order could not be seen.
    cloud->set(platform::PropertyList("FROM-CLOUD"), "ARBCorvaneConfigCloudKey");
    EXPECT_EQ(track->savedTrackId(), "FROM-CLOUD");
    cloud->removeObject("ARBCorvaneConfigCloudKey");
    EXPECT_EQ(track->savedTrackId(), "QV1001");  // the keychain's copy

    // Saving nullopt erases the id from every store. If one copy stayed, the next read would find
    // it and bring the old id back.
    track->saveTrackId(std::nullopt);
    EXPECT_FALSE(track->savedTrackId());
    EXPECT_FALSE(defaults->object("ARBCorvaneConfigStorageTrackId"));
    EXPECT_FALSE(cloud->object("ARBCorvaneConfigCloudKey"));
    EXPECT_FALSE(keychainItem("ARBCorvaneConfigStorageTrackId"));
}

// A reinstall empties the standard defaults, so the id must come from a later store in the reading
// order.
TEST_F(Storages, TheTrackIdSurvivesAReinstallThroughICloudAndTheKeychain) {
    track->saveTrackId("QV1001");
    world.reinstall();
    EXPECT_FALSE(platform::UserDefaults::standard()->object("ARBCorvaneConfigStorageTrackId"));
    EXPECT_EQ(track->savedTrackId(), "QV1001");
}

// The iCloud storage does not use the key it is given: storageKey() returns the fixed cloud key.
// An id saved through the main group is therefore what the sub-track storage reads.
TEST_F(Storages, EveryICloudStorageSharesTheOneCloudKey) {
    auto sub = ARBCorvaneStorageIcloud::trackStorageWithKey("ARBCorvaneConfigStorageSubTrackId");
    EXPECT_EQ(sub->storageKey(), "ARBCorvaneConfigCloudKey");
    track->saveTrackId("QV1001");
    EXPECT_EQ(sub->savedTrackId(), "QV1001");
}

// The bytes ff fe 00 are not valid UTF-8. The item is added under the service and account the
// storage looks up, so the empty result comes from refusing the bytes and not from failing to find
// the item.
TEST_F(Storages, AKeychainItemThatIsNotTextReadsAsNothing) {
    sec::SecDictionary item{{sec::kSecClass, sec::kSecClassGenericPassword},
                            {sec::kSecAttrService, platform::Bundle::main()->bundleIdentifier().value_or("")},
                            {sec::kSecAttrAccount, "ARBCorvaneConfigStorageSubTrackId"},
                            {sec::kSecValueData, platform::Data({0xff, 0xfe, 0x00})}};
    ASSERT_EQ(sec::SecItemAdd(item, nullptr), sec::errSecSuccess);
    EXPECT_FALSE(ARBCorvaneStorageKeychain::trackStorageWithKey("ARBCorvaneConfigStorageSubTrackId")->savedTrackId());
}

// A null must stay an entry of its own, not vanish. The big number is 2^53 + 1, which a double
// cannot hold and would turn into 9007199254740992, so equality shows that integers are not passed
// through floating point.
TEST_F(Storages, AConfigurationKeepsNullsAndNumbersAndAnOlderDictionaryIsStillRead) {
    auto storage = ARBCorvaneStorageGroup::storageWithArray(
        {ARBCorvaneStorageUserDefaults::storageWithKey("ARBCorvaneConfigStorage")});
    // A group made from configuration storages holds no track-id storages; the two kinds are kept
    // in separate arrays.
    EXPECT_TRUE(storage->trackStorageArray().empty());
    const ARBConfig config{{"none", nullptr}, {"big", std::int64_t{9007199254740993}}, {"ratio", 0.5},
                           {"flag", true}, {"nested", platform::JSONObject{{"list", platform::JSONArray{1, "two"}}}}};
    storage->saveConfig(config);
    EXPECT_EQ(storage->savedConfig(), config);
    storage->saveConfig(std::nullopt);
    EXPECT_FALSE(storage->savedConfig());

    // Puts a property-list dictionary straight under the key, as an older form of the saved value.
    // The storage must read it into the same kind of configuration as its JSON; a string that does
    // not parse as JSON reads as nothing.
    platform::UserDefaults::standard()->set(
        platform::PropertyList(platform::PropertyList::Dictionary{{"paywall", "trial"}, {"steps", 3}}),
        "ARBCorvaneConfigStorage");
    EXPECT_EQ(storage->savedConfig(), (ARBConfig{{"paywall", "trial"}, {"steps", 3}}));
    platform::UserDefaults::standard()->set(platform::PropertyList("not json"), "ARBCorvaneConfigStorage");
    EXPECT_FALSE(storage->savedConfig());
}

}  // namespace
}  // namespace arbolt
