// The identifiers manager on a device: first start, later starts, the
// recovery of lost copies, the legacy migration, custom identifiers and
// misuse.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

#include "PorterlyTestSupport.hpp"
#include "Porterly/PorterlyError.hpp"
#include "Storages/KVStorageKey.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"

namespace porterly::test {
namespace {

using Creation = Id::CreationType;
using storages::KVStorageKey;
using storages::SecretsStorageKey;

const std::vector<std::string> kPersistent = {"userdefaults_id", "keychain_id", "keychain_userdefaults_id",
                                              "not_backuppable_keychain_file_id"};

// Turns a fatal stop into a comparable text. A call that returns normally gives "(no stop)", so
// the mismatch is readable in the failure output; an exception of another type passes through and
// fails the test.
std::string fatalMessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::FatalError& error) {
        return error.what();
    }
    return "(no stop)";
}

class ManagerTest : public ::testing::Test {
protected:
    // Asks the store directly through a newly made KVStorage, so the answer does not depend on
    // what a manager holds in memory.
    std::optional<std::string> defaultsValue(const std::string& key) const {
        return device.kvstorage()->value(KVStorageKey<std::string>(key));
    }
    std::optional<std::string> keychainValue(const std::string& key) const {
        return device.secrets()->string(SecretsStorageKey<std::string>(key));
    }
    /// The six places of the four persistent identifiers.
    void expectEveryPlaceHolds(const Manager& manager) const {
        // The left side is an optional, so a missing entry fails the comparison instead of
        // counting as an empty text.
        EXPECT_EQ(defaultsValue("Porterly_UserDefaults_Id"), manager.userDefaultsID().id);
        EXPECT_EQ(defaultsValue("Porterly_Keychain_UserDefaults_Id"), manager.keychainUserDefaultsID().id);
        EXPECT_EQ(keychainValue("Porterly_Keychain_Id"), manager.keychainID().id);
        EXPECT_EQ(keychainValue("Porterly_Keychain_UserDefaults_Id"), manager.keychainUserDefaultsID().id);
        // This entry is looked up through the this-device-only variant of the secrets store, which
        // is why keychainValue() is not used for it.
        EXPECT_EQ(device.notBackedUpSecrets()->string(SecretsStorageKey<std::string>("not_backuppable_keychain_file_id")),
                  manager.notBackuppableKeychainFileID().id);
        EXPECT_EQ(device.fileContents(), manager.notBackuppableKeychainFileID().id);
    }

    // Declared before the device, which keeps a reference to it; the reverse order of destruction
    // then lets the world outlive the device.
    platform::test::World world;
    Device device{world};
};

TEST_F(ManagerTest, FirstStartGeneratesFourIdentifiersAndTheNextStartReadsThemBack) {
    auto first = device.start();
    std::set<std::string> values;
    // Upper-case digits are required, and regex_match has to cover the whole text, so extra
    // characters at either end fail too.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& name : kPersistent) {
        const auto id = first->id(name);
        // Has to be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(id) << name;
        EXPECT_EQ(id->creation, Creation::justGenerated) << name;
        EXPECT_TRUE(std::regex_match(id->id, uuid)) << id->id;
        values.insert(id->id);
    }
    // The set drops duplicates, so a size of four shows that no two identifiers share a value.
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(first->keychainUserDefaultsID().humanReadableName, "Keychain - User Defaults ID");
    EXPECT_EQ(first->notBackuppableKeychainFileID().humanReadableName, "Keychain File ID - Not Backupped");
    expectEveryPlaceHolds(*first);
    EXPECT_TRUE(platform::FileManager::defaultManager()->isExcludedFromBackup(device.idFile().string()));
    // The raw user-defaults entry carries the store's prefix.
    EXPECT_TRUE(platform::UserDefaults::standard()->object("ZQKVStoragePorterly_UserDefaults_Id"));

    // A second Manager object starts with no memory of the first, so equal values can come only
    // from the stores.
    auto next = device.start();
    for (const auto& name : kPersistent) {
        // The same creation type is expected for all four names, whether the value sits in the
        // user defaults, in the keychain or in the file.
        EXPECT_EQ(next->id(name)->creation, Creation::readFromFile) << name;
        EXPECT_EQ(next->id(name)->id, first->id(name)->id) << name;
    }
}

TEST_F(ManagerTest, LostCopiesComeBackFromTheSurvivingPlace) {
    const auto original = device.start();
    // Copies are kept so that the later checks compare with the values from before the reinstall.
    const Id keychain = original->keychainID();
    const Id both = original->keychainUserDefaultsID();
    const Id notBackuppable = original->notBackuppableKeychainFileID();

    // Reinstall: defaults and files are gone, the keychain stays.
    world.reinstall();
    auto afterReinstall = device.start();
    // This identifier has its one copy in the user defaults, so nothing survives to restore it and
    // a new one is generated.
    EXPECT_EQ(afterReinstall->userDefaultsID().creation, Creation::justGenerated);
    // Relies on the first manager still giving its old value after the defaults were emptied.
    EXPECT_NE(afterReinstall->userDefaultsID().id, original->userDefaultsID().id);
    for (const auto& kept : {afterReinstall->keychainID(), afterReinstall->keychainUserDefaultsID(),
                             afterReinstall->notBackuppableKeychainFileID()}) {
        EXPECT_EQ(kept.creation, Creation::readFromFile) << kept.name;
    }
    EXPECT_EQ(afterReinstall->keychainID().id, keychain.id);
    EXPECT_EQ(afterReinstall->keychainUserDefaultsID().id, both.id);
    EXPECT_EQ(afterReinstall->notBackuppableKeychainFileID().id, notBackuppable.id);
    // Recovery must also refill the emptied places: the user defaults copy and the file are
    // written again from the keychain values.
    expectEveryPlaceHolds(*afterReinstall);

    // The two copies differ: the keychain's wins and overwrites the other.
    device.kvstorage()->store(std::string("STALE"), KVStorageKey<std::string>("Porterly_Keychain_UserDefaults_Id"));
    auto afterDivergence = device.start();
    EXPECT_EQ(afterDivergence->keychainUserDefaultsID().id, both.id);
    // Read from the store, not from the manager: "STALE" must be gone from the defaults, not
    // merely passed over in memory.
    EXPECT_EQ(defaultsValue("Porterly_Keychain_UserDefaults_Id"), both.id);

    // Only the file is left of the not-backed-up identifier.
    device.notBackedUpSecrets()->remove(SecretsStorageKey<std::string>("not_backuppable_keychain_file_id"));
    auto fromFile = device.start();
    // Recovery works in the other direction as well: the file's value is returned, and the check
    // below expects it back in the keychain.
    EXPECT_EQ(fromFile->notBackuppableKeychainFileID().id, notBackuppable.id);
    expectEveryPlaceHolds(*fromFile);
}

TEST_F(ManagerTest, LegacyIdentifiersAreMigratedButNeverOverwriteNewOnes) {
    // The manager gets a KVStorage object of its own from the device, but both wrap the standard
    // user defaults, so entries made here are visible to it.
    auto kv = device.kvstorage();
    const KVStorageKey<platform::PropertyList::Dictionary> legacyDefaults("NMInstallManager");
    kv->setDictionary({{"Client-ID", platform::PropertyList(std::string("CLIENT-1"))}}, legacyDefaults);
    // The two legacy entries share a key name but not a format: the defaults hold a property-list
    // dictionary, the keychain the bytes of a keyed archive.
    const auto archive = platform::NSKeyedArchiver::archivedData(
        platform::ArchiveValue(platform::ArchiveValue::Dictionary{{"Unique-Device-ID", "DEVICE-1"}}));
    device.secrets()->setData(archive, SecretsStorageKey<platform::Data>("NMInstallManager"));

    auto migrated = device.start();
    // A migrated value counts as read, not as generated, and is taken over as it is: "CLIENT-1"
    // does not have the UUID form of a generated identifier.
    EXPECT_EQ(migrated->userDefaultsID(), (Id{Creation::readFromFile, "userdefaults_id", "CLIENT-1", "User Defaults ID"}));
    EXPECT_EQ(migrated->keychainID(), (Id{Creation::readFromFile, "keychain_id", "DEVICE-1", "Keychain ID"}));
    EXPECT_TRUE(kv->dictionary(legacyDefaults));  // legacy entries stay as they were

    // With new values present the legacy ones are ignored.
    kv->setDictionary({{"Client-ID", platform::PropertyList(std::string("CLIENT-2"))}}, legacyDefaults);
    // The first start stored "CLIENT-1" under the new key, so the changed legacy entry no longer
    // matters. Checking the new key after the legacy one would give "CLIENT-2" here.
    EXPECT_EQ(device.start()->userDefaultsID().id, "CLIENT-1");
}

TEST(ManagerLegacy, UnusableLegacyDataIsIgnored) {
    struct Case {
        const char* name;
        // An empty optional means that the entry is not stored at all, which differs from storing
        // an empty dictionary.
        std::optional<platform::PropertyList::Dictionary> defaults;
        std::optional<platform::Data> keychain;
    };
    const auto notADictionary = platform::NSKeyedArchiver::archivedData(platform::ArchiveValue("DEVICE"));
    // Decodes well and has the expected key, but the value is a number where a text is needed.
    const auto wrongType = platform::NSKeyedArchiver::archivedData(
        platform::ArchiveValue(platform::ArchiveValue::Dictionary{{"Unique-Device-ID", 42}}));
    const std::vector<Case> cases{
        {"empty dictionaries", platform::PropertyList::Dictionary{},
         platform::NSKeyedArchiver::archivedData(platform::ArchiveValue(platform::ArchiveValue::Dictionary{}))},
        {"entries of another type", platform::PropertyList::Dictionary{{"Client-ID", platform::PropertyList(7)}},
         wrongType},
        {"undecodable archive", std::nullopt, platform::Data::fromString("not an archive")},
        {"archive of no dictionary", std::nullopt, notADictionary},
    };
    for (const auto& c : cases) {
        // Each case needs its own world. In a shared one, the second case would read back the
        // identifiers generated by the first, and the justGenerated checks would fail.
        platform::test::World fresh;
        Device local(fresh);
        if (c.defaults) local.kvstorage()->setDictionary(*c.defaults, KVStorageKey<platform::PropertyList::Dictionary>("NMInstallManager"));
        if (c.keychain) local.secrets()->setData(*c.keychain, SecretsStorageKey<platform::Data>("NMInstallManager"));
        auto manager = local.start();
        EXPECT_EQ(manager->userDefaultsID().creation, Creation::justGenerated) << c.name;
        EXPECT_EQ(manager->keychainID().creation, Creation::justGenerated) << c.name;
    }
}

TEST_F(ManagerTest, PlatformIdentifiersAreNotStoredAndTheAdvertisingOneIsReadPerLookup) {
    auto manager = device.start();
    EXPECT_EQ(manager->identifierForVendor(),
              (Id{Creation::notApplicable, "identifier_for_vendor", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE",
                  "Identifier for Vendor"}));
    EXPECT_EQ(manager->idfa(), (Id{Creation::notApplicable, "IDFA", "11111111-2222-3333-4444-555555555555", "IDFA"}));
    // The started manager holds the same provider object, so the change reaches it without another
    // start.
    device.idfa->value = *platform::UUID::fromString("99999999-2222-3333-4444-555555555555");
    EXPECT_EQ(manager->idfa().id, "99999999-2222-3333-4444-555555555555");
    EXPECT_EQ(manager->allIDs().at("IDFA").id, "99999999-2222-3333-4444-555555555555");
    // The four persistent identifiers plus the vendor and advertising ones.
    EXPECT_EQ(manager->allIDs().size(), 6u);

    // No vendor identifier: absent, and a fetcher may stand in for it.
    device.vendor->value.reset();
    auto withoutVendor = device.start();
    EXPECT_EQ(withoutVendor->identifierForVendor(), std::nullopt);
    EXPECT_FALSE(withoutVendor->allIDs().contains("identifier_for_vendor"));
    // Allowed because the name has no value at this point. Passing the same name to start() is a
    // fatal clash instead, as the misuse table below shows.
    withoutVendor->addIDFetcher("identifier_for_vendor", [] { return std::optional<std::string>("VENDOR"); });
    // The readable name tells the two sources apart: a fetched identifier repeats its key, while
    // the platform's own is called "Identifier for Vendor".
    EXPECT_EQ(withoutVendor->identifierForVendor(),
              (Id{Creation::notApplicable, "identifier_for_vendor", "VENDOR", "identifier_for_vendor"}));
}

TEST_F(ManagerTest, CustomIdentifiersAreEvaluatedPerCallAndReplacedOnlyWhileAbsent) {
    // Captured by reference in the fetcher below, so changing it alters what the manager finds at
    // its next lookup.
    std::optional<std::string> adjust;
    auto manager = device.start({{"adjust_id", [&] { return adjust; }}, {"idfa", [] { return std::optional<std::string>("lower"); }}});
    EXPECT_EQ(manager->id("adjust_id"), std::nullopt);
    EXPECT_FALSE(manager->allIDs().contains("adjust_id"));
    EXPECT_EQ(manager->id("idfa")->id, "lower");  // names compare case-sensitively
    adjust = "ADJ-1";
    EXPECT_EQ(manager->id("adjust_id"), (Id{Creation::notApplicable, "adjust_id", "ADJ-1", "adjust_id"}));

    // Refused because the present fetcher currently gives "ADJ-1"; the test is whether a value
    // exists, not whether the name is registered.
    EXPECT_THROW(manager->addIDFetcher("adjust_id", [] { return std::optional<std::string>("X"); }), Error);
    try {
        manager->addIDFetcher("keychain_id", [] { return std::optional<std::string>("X"); });
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error, Error::idFetcherAlreadyAdded());
    }
    // A refused call must leave the earlier fetcher in place.
    EXPECT_EQ(manager->id("adjust_id")->id, "ADJ-1");

    adjust.reset();
    // With the value gone, the same call that was refused above now succeeds.
    manager->addIDFetcher("adjust_id", [] { return std::optional<std::string>("REPLACED"); });
    EXPECT_EQ(manager->id("adjust_id")->id, "REPLACED");
    manager->addIDFetcher("extra", [] { return std::optional<std::string>("E"); });

    // A second start keeps only the fetchers of its dependencies.
    manager->start(device.dependencies({{"adjust_id", [] { return std::optional<std::string>("NEW"); }}}));
    // Unlike addIDFetcher, a start replaces the fetcher even though "REPLACED" was still being
    // returned.
    EXPECT_EQ(manager->id("adjust_id")->id, "NEW");
    EXPECT_EQ(manager->id("extra"), std::nullopt);
    EXPECT_EQ(manager->keychainID().creation, Creation::readFromFile);
}

TEST_F(ManagerTest, MisuseStopsWithItsFixedMessage) {
    const std::string notStarted = "Should call start(dependencies:) before anything";
    const std::string clash = "The user is providing some custom identifier which key matches with one of the internal ids";
    Manager unstarted;
    IDFATransparencyManager transparency;
    // Filled by hand with one name in both tables, to reach the overlap check without a manager.
    InternalIDs overlapping;
    overlapping.cachedIDs.emplace("IDFA", fetchedId("IDFA", "cached"));
    overlapping.notCachedIDs.emplace("IDFA", [] { return std::optional<std::string>("fetched"); });
    // Returns a call to be run later from the table. The name is captured by value because the
    // parameter no longer exists by then.
    auto custom = [&](const char* name) {
        return [this, name] { device.start({{name, [] { return std::optional<std::string>("x"); }}}); };
    };
    const std::vector<std::tuple<const char*, std::function<void()>, std::string>> table{
        {"id before start", [&] { unstarted.id("keychain_id"); }, notStarted},
        {"allIDs before start", [&] { unstarted.allIDs(); }, notStarted},
        {"typed read before start", [&] { unstarted.keychainID(); }, notStarted},
        {"vendor before start", [&] { unstarted.identifierForVendor(); }, notStarted},
        {"addIDFetcher before start",
         [&] { unstarted.addIDFetcher("a", [] { return std::optional<std::string>(); }); }, notStarted},
        {"status before start", [&] { unstarted.idfaAuthorizationStatus(); }, "Invoke start(_:) before using the manager."},
        {"request before start", [&] { transparency.requestTrackingAuthorization([](IDFAAuthorizationStatus) {}); },
         "Invoke start(_:) before using the manager."},
        {"custom IDFA", custom("IDFA"), clash},
        {"custom keychain_id", custom("keychain_id"), clash},
        {"custom identifier_for_vendor", custom("identifier_for_vendor"), clash},
        {"overlapping tables", [&] { overlapping.allIDs(); }, "cached and non cached id cannot overlap"},
    };
    // The label is printed with a mismatch, since several rows expect the same message.
    for (const auto& [name, call, message] : table) EXPECT_EQ(fatalMessageOf(call), message) << name;

    // The clashing starts stopped before any store was touched.
    EXPECT_EQ(defaultsValue("Porterly_UserDefaults_Id"), std::nullopt);
    EXPECT_EQ(keychainValue("Porterly_Keychain_Id"), std::nullopt);
    // An empty optional means that the file does not exist; an empty file would give an empty
    // text.
    EXPECT_EQ(device.fileContents(), std::nullopt);
}

TEST(InternalIDsTable, NamesAreExactAndTheCachedEntryWins) {
    EXPECT_EQ(platform::fromRawValue<InternalIds>("IDFA"), InternalIds::idfa);
    EXPECT_EQ(platform::fromRawValue<InternalIds>("idfa"), std::nullopt);
    InternalIDs ids;
    ids.cachedIDs.emplace("IDFA", fetchedId("IDFA", "cached"));
    ids.notCachedIDs.emplace("IDFA", [] { return std::optional<std::string>("fetched"); });
    // A single lookup tolerates the overlap and prefers the cached entry, whereas allIDs() on such
    // tables stops with a fatal error.
    EXPECT_EQ(ids.id("IDFA")->id, "cached");
}

TEST(PorterlyErrors, EachCaseEqualsOnlyItself) {
    EXPECT_EQ(Error::idFetcherAlreadyAdded(), Error::idFetcherAlreadyAdded());
    // Written with == so that this operator itself is exercised for unequal cases.
    EXPECT_FALSE(Error::idFetcherAlreadyAdded() == Error::failedToRetrieveId());
    EXPECT_NE(std::hash<Error>{}(Error::idFetcherAlreadyAdded()), std::hash<Error>{}(Error::failedToRetrieveId()));
}

}  // namespace
}  // namespace porterly::test
