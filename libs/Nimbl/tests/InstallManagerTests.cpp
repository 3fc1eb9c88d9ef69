/*
 * Simulates successive launches of an app and checks when an install event is sent and what is
 * remembered about the installation. Each launch builds a new InstallManagerImpl over the same
 * defaults and keychain, so what a later launch knows about an earlier one comes from storage. The
 * event recorder, the identifier states and the clock belong to the fixture, which lets a test
 * count events over several launches. Two tests start from data in legacy layouts instead of an
 * earlier launch.
 */
#include <gtest/gtest.h>

#include "Nimbl/InstallManager.hpp"
#include "Nimbl/UserInfo.hpp"
#include "NimblTestSupport.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

using Creation = porterly::Id::CreationType;
using Record = InstallManagerImpl::StoredInformations;

class InstallDetection : public ::testing::Test {
protected:
    /// One launch of the app at a version, with identifiers in the given states.
    std::shared_ptr<InstallManagerImpl> launch(std::string appVersion, std::string bundleVersion, Creation userDefaults,
                                               Creation keychain, bool installedBefore = false) {
        // Set before start, since the manager gets the shared fake and not copies of these values.
        porterly->userDefaultsStatus = userDefaults;
        porterly->keychainStatus = keychain;
        auto manager = std::make_shared<InstallManagerImpl>();
        // The clock reads now on each call, so a test moves time by assigning it between launches.
        // It holds a pointer to the fixture, so a manager must not use it after its test has
        // ended.
        manager->start(InstallManagerDependencies{test::worldDefaults(), test::worldKeychain(), porterly,
                                                  std::move(appVersion), std::move(bundleVersion), events,
                                                  installedBefore, platform::FileManager::defaultManager(),
                                                  [this] { return platform::Date::withTimeIntervalSince1970(now); }});
        return manager;
    }
    static Record both(const InstallManagerImpl& manager) {
        // Fails the test when the two records differ, so callers can check one record and mean
        // both.
        EXPECT_EQ(manager.keychainRecord(), manager.userDefaultsRecord());
        return manager.keychainRecord().value_or(Record{});
    }

    platform::test::World world;
    std::shared_ptr<test::FakePorterly> porterly = std::make_shared<test::FakePorterly>();
    std::shared_ptr<test::RecordingEventManager> events = std::make_shared<test::RecordingEventManager>();
    double now = 1000;
};

TEST_F(InstallDetection, AFirstLaunchSendsOneInstallEventAndWritesBothRecords) {
    platform::FileManager::prepareContainer();
    const auto manager = launch("1.0", "10", Creation::justGenerated, Creation::justGenerated, true);
    ASSERT_EQ(events->installs.size(), 1u);
    const auto& install = events->installs[0];
    EXPECT_EQ(install.keychainStatus, Creation::justGenerated);
    EXPECT_EQ(install.userdefaultStatus, Creation::justGenerated);
    EXPECT_EQ(install.oldAppVersion, std::nullopt);
    EXPECT_EQ(install.oldBundleVersion, std::nullopt);
    EXPECT_EQ(install.newAppVersion, "1.0");
    EXPECT_TRUE(install.installedBeforeNimbl);
    EXPECT_TRUE(install.documentDirectoryCreationTimestamp.has_value());
    EXPECT_EQ(both(*manager), (Record{1000.0, true, "1.0", "10"}));
    EXPECT_EQ(manager->firstInstallTimestamp(), 1000.0);
    const auto info = userInfo(*test::worldKeychain()).data;
    EXPECT_EQ(info.at("app_version"), brasko::JSONValue("1.0"));
    EXPECT_EQ(info.at("bundle_version"), brasko::JSONValue("10"));
    EXPECT_EQ(info.at("installed_before_nimbl"), brasko::JSONValue(true));
}

TEST_F(InstallDetection, TheSameVersionSendsNothingAndABuildOnlyChangeWritesNothing) {
    launch("1.0", "10", Creation::justGenerated, Creation::justGenerated);
    // A later time, so a rewritten record would show 2000 instead of 1000.
    now = 2000;
    launch("1.0", "10", Creation::readFromFile, Creation::readFromFile);
    // Only the build changes, 10 to 11. No second event is sent and the record is not updated, so
    // a new build number alone does not count as an update.
    const auto manager = launch("1.0", "11", Creation::readFromFile, Creation::readFromFile);
    EXPECT_EQ(events->installs.size(), 1u);
    EXPECT_EQ(both(*manager), (Record{1000.0, false, "1.0", "10"}));  // the old build number stays
}

TEST_F(InstallDetection, AnUpdateReportsTheOldVersionsAndKeepsTheFirstInstallTime) {
    launch("1.0", "10", Creation::justGenerated, Creation::justGenerated);
    now = 5000;
    const auto manager = launch("1.1", "12", Creation::readFromFile, Creation::readFromFile, true);
    ASSERT_EQ(events->installs.size(), 2u);
    EXPECT_EQ(events->installs[1].oldAppVersion, "1.0");
    EXPECT_EQ(events->installs[1].oldBundleVersion, "10");
    EXPECT_EQ(events->installs[1].newAppVersion, "1.1");
    EXPECT_FALSE(events->installs[1].installedBeforeNimbl);  // the stored flag wins over the dependencies
    // The versions are replaced while time and flag stay: now is 5000, but the record still says
    // 1000.
    EXPECT_EQ(both(*manager), (Record{1000.0, false, "1.1", "12"}));
    // Versions compare exactly: 1.10 is not 1.1.
    launch("1.10", "13", Creation::readFromFile, Creation::readFromFile);
    EXPECT_EQ(events->installs.size(), 3u);
}

TEST_F(InstallDetection, AReinstallTakesTheOldFactsFromTheKeychain) {
    launch("1.0", "10", Creation::justGenerated, Creation::justGenerated);
    world.reinstall();  // defaults and files wiped, keychain kept
    now = 9000;
    // The version is unchanged, yet an event goes out: the defaults are empty and their identifier
    // is new. The old version can only come from the keychain record.
    const auto manager = launch("1.0", "10", Creation::justGenerated, Creation::readFromFile);
    ASSERT_EQ(events->installs.size(), 2u);
    EXPECT_EQ(events->installs[1].oldAppVersion, "1.0");
    EXPECT_EQ(events->installs[1].userdefaultStatus, Creation::justGenerated);
    EXPECT_EQ(events->installs[1].keychainStatus, Creation::readFromFile);
    // Both stores hold the original time again, 1000 and not 9000, so the emptied defaults were
    // filled from what the keychain kept.
    EXPECT_EQ(both(*manager).firstInstallTimestamp, 1000.0);
}

TEST_F(InstallDetection, ALegacyDefaultsDictionaryMigratesEntryByEntry) {
    test::worldDefaults()->set(platform::PropertyList(platform::PropertyList::Dictionary{
                                   {"Install-Timestamp", 777.5},
                                   {"Installed-Before-Nimbl", "yes"},  // wrong type: left out alone
                                   {"Last-App-Version", "3.2"}}),
                               storages::KVStorageKey<int>("NMInstallManager"));
    // Same version as the migrated 3.2, so nothing is sent even though the keychain holds no
    // record.
    const auto manager = launch("3.2", "1", Creation::readFromFile, Creation::readFromFile);
    EXPECT_TRUE(events->installs.empty());
    // Each entry is judged alone: the unusable flag and the missing build become empty, while the
    // time and the version are kept.
    EXPECT_EQ(manager->userDefaultsRecord(), (Record{777.5, std::nullopt, "3.2", std::nullopt}));
    EXPECT_EQ(manager->keychainRecord(), std::nullopt);  // no legacy keychain data
    EXPECT_EQ(manager->firstInstallTimestamp(), 777.5);
    EXPECT_FALSE(manager->installedBeforeNimbl());
}

TEST_F(InstallDetection, ALegacyKeychainArchiveAndTheLegacyUserInfoVersionAreRead) {
    auto keychain = test::worldKeychain();
    // This archive holds a time and a flag but no version; the old version comes from the user
    // info archive stored next. The launch passes false for the flag, so the true seen in the
    // event is read from here.
    keychain->setData(platform::NSKeyedArchiver::archivedData(platform::ArchiveValue(
                          platform::ArchiveValue::Dictionary{{"Install-Timestamp", 5}, {"Installed-Before-Nimbl", true}})),
                      storages::SecretsStorageKey<platform::Data>("NMInstallManager"));
    keychain->setData(platform::NSKeyedArchiver::archivedData(
                          platform::ArchiveValue(platform::ArchiveValue::Dictionary{{"app_version", "2.0"}})),
                      UserInfo::legacyKey());
    launch("2.1", "5", Creation::readFromFile, Creation::readFromFile);
    ASSERT_EQ(events->installs.size(), 1u);
    EXPECT_EQ(events->installs[0].oldAppVersion, "2.0");
    EXPECT_TRUE(events->installs[0].installedBeforeNimbl);
}

TEST_F(InstallDetection, UseBeforeStartStops) {
    // Built directly, without launch, so start has not run. The fixture's world makes the stop a
    // catchable FatalError.
    InstallManagerImpl manager;
    try {
        (void)manager.firstInstallTimestamp();
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "Call start before using the InstallManager");
    }
}

}  // namespace
}  // namespace nimbl
