/*
 * Checks how user info is read, migrated, merged and cleaned up in the keychain storage. A read
 * decodes the current record; when there is none, it converts the legacy archive, or starts empty,
 * and stores the result. A record that cannot be decoded is replaced as well. The tests compare
 * both the decoded data and the raw JSON text.
 */
#include <gtest/gtest.h>

#include "Nimbl/UserInfo.hpp"
#include "NimblTestSupport.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

class PersistedUserInfo : public ::testing::Test {
protected:
    void writeLegacy(platform::ArchiveValue::Dictionary legacy) {
        store->setData(platform::NSKeyedArchiver::archivedData(platform::ArchiveValue(std::move(legacy))),
                       UserInfo::legacyKey());
    }
    // Reads the raw bytes, because userInfo() would itself write a missing record and so hide that
    // it was missing.
    std::optional<std::string> storedText() {
        auto bytes = store->data(UserInfo::key().dataKey());
        return bytes ? std::optional<std::string>(std::string(bytes->view())) : std::nullopt;
    }

    platform::test::World world;
    std::shared_ptr<storages::SecretsStorage> store = test::worldKeychain();
};

TEST_F(PersistedUserInfo, AnEmptyKeychainWritesAnEmptyRecordOnce) {
    EXPECT_TRUE(userInfo(*store).data.empty());
    // The stored record, even an empty one, is what ends the migration, so the first read has to
    // write it.
    EXPECT_EQ(storedText(), R"({"data":{}})");
    writeLegacy({{"late", "ignored"}});  // legacy data arriving later is never read again
    EXPECT_TRUE(userInfo(*store).data.empty());
}

TEST_F(PersistedUserInfo, LegacyEntriesMigrateWithExperimentsFoldedAndKindsKept) {
    platform::ArchiveValue::Dictionary nested{{"n", 3.0}};
    // The prefix experiment_ is cut off and the rest becomes a key inside one experiment object.
    // Whole doubles become integers (3.0 gives 3, also inside nested), while 3.5 stays. Data
    // values are dropped, so bytes disappears and the list of three keeps 1 and y.
    writeLegacy({{"experiment_A", 2},
                 {"experiment_B", "blue"},
                 {"C", "text"},
                 {"flag", true},
                 {"whole", 3.0},
                 {"half", 3.5},
                 {"nothing", nullptr},
                 {"bytes", platform::Data::fromString("raw")},
                 {"list", platform::ArchiveValue::Array{1, platform::Data::fromString("x"), "y"}},
                 {"nested", nested}});
    const auto data = userInfo(*store).data;
    EXPECT_EQ(data, (JSONDictionary{{"C", "text"},
                                    {"experiment", JSONValue::object({{"A", 2}, {"B", "blue"}})},
                                    {"flag", true},
                                    {"whole", 3},
                                    {"half", 3.5},
                                    {"nothing", nullptr},
                                    {"list", JSONValue::array({1, "y"})},
                                    {"nested", JSONValue::object({{"n", 3}})}}));
    EXPECT_EQ(data.at("flag").kind(), JSONValue::Kind::bool_);  // not 1
    EXPECT_EQ(data.at("whole").kind(), JSONValue::Kind::int_);
    EXPECT_EQ(userInfo(*store).data, data);  // stored: the migration ran once
}

TEST_F(PersistedUserInfo, APlainExperimentEntryBeforeThePrefixedOnesIsReplacedByTheirObject) {
    // The object built from the prefixed entry takes the place of the plain value; true is not
    // kept.
    writeLegacy({{"experiment", true}, {"experiment_A", 1}});
    EXPECT_EQ(userInfo(*store).data, (JSONDictionary{{"experiment", JSONValue::object({{"A", 1}})}}));
}

TEST_F(PersistedUserInfo, LegacyDataThatIsNoDictionaryAndAnUndecodableRecordMigrateAsEmpty) {
    // Both sources are present but unusable: the archive holds a string and the record is not
    // JSON. The read falls back to empty data and overwrites the record.
    store->setData(platform::NSKeyedArchiver::archivedData(platform::ArchiveValue("just text")), UserInfo::legacyKey());
    store->setData(platform::Data::fromString("not json"), UserInfo::key().dataKey());
    EXPECT_TRUE(userInfo(*store).data.empty());
    EXPECT_EQ(storedText(), R"({"data":{}})");
}

TEST_F(PersistedUserInfo, MergeReplacesWholeTopLevelValuesAndKeepsTheRest) {
    mergeUserInfo(*store, {{"device", JSONValue::object({{"language", "en"}, {"type", "T"}})},
                           {"app_version", "1.0"}});
    // The merge is shallow: the new device object replaces the old one whole, so language is gone
    // although this call does not mention it.
    const auto merged = mergeUserInfo(*store, {{"app_version", "2.0"}, {"device", JSONValue::object({{"type", "T"}})}});
    EXPECT_EQ(merged, (JSONDictionary{{"app_version", "2.0"}, {"device", JSONValue::object({{"type", "T"}})}}));
    EXPECT_EQ(userInfo(*store).data, merged);
}

TEST_F(PersistedUserInfo, CleanUpsRemoveTheDeviceNameAndMakeTheBundleVersionText) {
    mergeUserInfo(*store, {{"device_name", "Ann's phone"},
                           {"device", JSONValue::object({{"name", "Ann"}, {"type", "T"}})},
                           {"bundle_version", 1234}});
    // The name goes from two places, the top-level device_name and the name inside device; type
    // stays.
    removeDeviceName(*store);
    normalizeBundleVersion(*store);
    EXPECT_EQ(userInfo(*store).data,
              (JSONDictionary{{"device", JSONValue::object({{"type", "T"}})}, {"bundle_version", "1234"}}));
    mergeUserInfo(*store, {{"bundle_version", 2.5}});
    normalizeBundleVersion(*store);
    EXPECT_EQ(userInfo(*store).data.at("bundle_version"), JSONValue("2.5"));
    mergeUserInfo(*store, {{"bundle_version", "b7"}});  // text stays as it is
    normalizeBundleVersion(*store);
    EXPECT_EQ(userInfo(*store).data.at("bundle_version"), JSONValue("b7"));
}

TEST_F(PersistedUserInfo, TheRecordSurvivesAReinstall) {
    mergeUserInfo(*store, {{"a", 1}});
    // The record is read back through a newly fetched keychain, so nothing held by the old store
    // object can supply it.
    world.reinstall();
    EXPECT_EQ(userInfo(*test::worldKeychain()).data, (JSONDictionary{{"a", 1}}));
}

// Reads come from the record as it is stored now, whoever wrote it since.
TEST_F(PersistedUserInfo, ARecordWrittenByAnotherWriterIsReadAsItIsNow) {
    mergeUserInfo(*store, {{"a", 1}});
    EXPECT_EQ(userInfo(*store).data, (JSONDictionary{{"a", 1}}));
    // Written without mergeUserInfo(), so a value remembered from the read above would still show
    // 1.
    store->setData(platform::Data::fromString(R"({"data":{"a":2}})"), UserInfo::key().dataKey());
    EXPECT_EQ(userInfo(*store).data, (JSONDictionary{{"a", 2}}));
    auto other = test::worldKeychain();
    // The merge starts from the record as stored, so a stays 2 and b is added, and the first store
    // object sees both.
    mergeUserInfo(*other, {{"b", "x"}});
    EXPECT_EQ(userInfo(*store).data, (JSONDictionary{{"a", 2}, {"b", "x"}}));
    // There is no legacy data here, so the unreadable record gives way to an empty one, and a and
    // b are gone.
    store->setData(platform::Data::fromString("not json"), UserInfo::key().dataKey());
    EXPECT_TRUE(userInfo(*store).data.empty());
    EXPECT_EQ(storedText(), R"({"data":{}})");
}

}  // namespace
}  // namespace nimbl
