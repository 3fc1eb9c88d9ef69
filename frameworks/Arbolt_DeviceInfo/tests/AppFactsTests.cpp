/*
 * Tests the facts that depend on the app and its container: bundle, locale, time zone, receipt and
 * the stored device id, plus publication to the object runtime. Each test shapes a simulated
 * device through its profile and then reads ARBDevice or UIDevice. Since many facts are cached for
 * the life of a process, the tests separate changes within one process from changes across a
 * relaunch, which the reset hooks stand for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "Arbolt_DeviceInfo/ARBDevice.hpp"
#include "Arbolt_DeviceInfo/UIDevice.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/testing/World.hpp"

using namespace arbolt;
using platform::DeviceProfile;
using platform::system::TrackingAuthorizationStatus;
using platform::system::TrackingManager;
namespace fs = std::filesystem;

namespace {

constexpr const char* kIdfa = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
constexpr const char* kIdfv = "6A0F8D55-3B61-4C1D-9E2A-2C1B5F0E7A11";

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own World, whose container holds the files and defaults. relaunch() drops
// in-memory state but keeps the container, while world.reinstall() is used where the stored id
// must go as well.
class AppFacts : public ::testing::Test {
protected:
    // A new process on the same installation: in-memory state is gone, the
    // container (and the defaults in it) stays.
    void relaunch(std::function<void(DeviceProfile&)> change) {
        // Hooks come first, so the cached facts are gone and the first reads of the new process
        // see the changed profile.
        platform::runResetHooks();
        world.updateProfile(change);
    }
    // Reads the defaults directly, past the cache in UIDevice::deviceId(), to show what was really
    // persisted. The literals repeat the suite and key of UIDevice.cpp and must agree with them.
    std::optional<std::string> storedDeviceId() {
        return platform::UserDefaults::suite("com.arbolt.device.info.storage")->string("device_id");
    }

    platform::test::World world;
};

}  // namespace

TEST_F(AppFacts, BundleFactsTakeOnlyTextValues) {
    EXPECT_EQ(ARBDevice::bundleIdentifier(), std::nullopt);  // no main bundle
    // Starts a new process, so that the null answer just read cannot carry over to the checks
    // below.
    platform::runResetHooks();
    fs::path bundle = world.containerRoot() / "App.app";
    // The short version is the JSON number 5, not a string, which is why appVersion() is expected
    // to be null while the two text values come through.
    writeFile(bundle / "Info.json",
              R"({"CFBundleIdentifier":"com.quorvo.app","CFBundleVersion":"512","CFBundleShortVersionString":5})");
    platform::Bundle::setMainBundlePath(bundle);
    EXPECT_EQ(UIDevice::bundleIdentifier(), "com.quorvo.app");
    EXPECT_EQ(ARBDevice::buildVersion(), "512");
    EXPECT_EQ(ARBDevice::appVersion(), std::nullopt);
}

TEST_F(AppFacts, LocaleFactsAndThePreferredLanguage) {
    struct Case {
        std::vector<std::string> preferred;
        std::string identifier;
        std::string language;
    };
    // The language is the preferred identifier without its region, but with its script:
    // "zh-Hans-CN" gives "zh-Hans". The first entry of the list decides.
    const Case cases[] = {
        {{"zh-Hans-CN", "en-US"}, "zh-Hans-CN", "zh-Hans"},
        {{"en-GB"}, "en-GB", "en"},
        {{}, "de_DE", "de"},  // no preferred language: the current locale
    };
    for (const auto& c : cases) {
        relaunch([&](DeviceProfile& p) {
            p.localeIdentifier = "de_DE";
            p.preferredLanguages = c.preferred;
        });
        EXPECT_EQ(ARBDevice::preferredLocaleIdentifier(), c.identifier);
        EXPECT_EQ(ARBDevice::preferredLocale().identifier(), c.identifier);
        EXPECT_EQ(UIDevice::preferredLanguage(), c.language);
    }
    // The last case left the locale at de_DE; these facts follow that locale, not the preferred
    // languages.
    EXPECT_EQ(ARBDevice::languageCode(), "de");
    EXPECT_EQ(ARBDevice::countryCode(), "DE");
    EXPECT_EQ(ARBDevice::localeIdentifier(), "de_DE");

    // Changes the profile without a relaunch, to show that the cached language code holds.
    world.updateProfile([](DeviceProfile& p) { p.localeIdentifier = "fr_FR"; });
    EXPECT_EQ(ARBDevice::languageCode(), "de");  // not seen until the next process

    relaunch([](DeviceProfile& p) { p.preferredLanguages = {"und"}; });
    // An undetermined language gives an empty text, not null.
    EXPECT_EQ(ARBDevice::preferredLanguage(), "");
}

TEST_F(AppFacts, TimeZoneAbbreviationIsTakenAtTheFirstRead) {
    // Fixes the clock at midnight UTC on the first of the given 2024 month. The provider captures
    // `seconds` by value because it is called after this lambda has returned.
    auto at = [](int month) {
        auto day = std::chrono::sys_days(std::chrono::year(2024) / month / 1);
        double seconds = std::chrono::duration<double>(day.time_since_epoch()).count();
        platform::Date::setNowProvider([seconds] { return platform::Date::withTimeIntervalSince1970(seconds); });
    };
    world.updateProfile([](DeviceProfile& p) { p.timeZoneIdentifier = "Europe/Berlin"; });
    at(7);
    EXPECT_EQ(ARBDevice::timeZone(), "GMT+2");
    EXPECT_EQ(ARBDevice::timeZoneIdentifier(), "Europe/Berlin");
    // Berlin is at GMT+1 in December, yet the abbreviation read in July stays for the rest of the
    // process.
    at(12);
    EXPECT_EQ(ARBDevice::timeZone(), "GMT+2");
    platform::runResetHooks();
    world.updateProfile([](DeviceProfile& p) { p.timeZoneIdentifier = "Europe/Berlin"; });
    // The clock is set again after the hooks; the first read of the new process now falls in
    // winter time and gives GMT+1.
    at(12);
    EXPECT_EQ(ARBDevice::timeZone(), "GMT+1");
}

// Goes through the stages of a receipt within one process, without any reset in between. A null
// answer that is followed by "1.4", then "2.0", shows that neither failures nor successes are
// cached.
TEST_F(AppFacts, OriginalAppVersionIsReadFromTheReceiptOnEveryCall) {
    EXPECT_EQ(ARBDevice::originalAppVersion(), std::nullopt);  // no receipt URL
    fs::path receipt = world.containerRoot() / "StoreKit" / "receipt";
    world.updateProfile([&](DeviceProfile& p) { p.appStoreReceiptPath = receipt.string(); });
    EXPECT_EQ(ARBDevice::originalAppVersion(), std::nullopt);  // no file
    // Bytes that cannot be parsed as a receipt give null, just as a missing file does.
    writeFile(receipt, "\x30\x80 not a container");
    EXPECT_EQ(ARBDevice::originalAppVersion(), std::nullopt);
    writeFile(receipt, R"({"$class":"PKCS7"})");
    EXPECT_EQ(ARBDevice::originalAppVersion(), std::nullopt);  // no receipt information
    writeFile(receipt, R"({"$class":"PKCS7","receipt":{"original_application_version":"1.4"}})");
    EXPECT_EQ(UIDevice::originalAppVersion(), "1.4");
    writeFile(receipt, R"({"$class":"PKCS7","receipt":{"original_application_version":"2.0"}})");
    EXPECT_EQ(ARBDevice::originalAppVersion(), "2.0");
}

TEST_F(AppFacts, DeviceIdChoiceByTrackingAndSystemVersion) {
    struct Case {
        const char* version;
        TrackingAuthorizationStatus status;
        bool limitAdTracking;
        const char* expected;
    };
    // In the first and last rows the two settings contradict each other, which shows which one
    // counts. At 17.4, authorized wins although ad tracking is limited; at 13.7 the limit wins
    // although the status is authorized. The 14.0 rows pin the boundary itself.
    const Case cases[] = {
        {"17.4", TrackingAuthorizationStatus::authorized, true, kIdfa},
        {"14.0", TrackingAuthorizationStatus::notDetermined, false, kIdfv},
        {"14.0", TrackingAuthorizationStatus::denied, false, kIdfv},
        {"13.7", TrackingAuthorizationStatus::notDetermined, false, kIdfa},
        {"13.7", TrackingAuthorizationStatus::authorized, true, kIdfv},
    };
    for (const auto& c : cases) {
        // Without a fresh installation the id stored by the first row would be the answer for all
        // later rows.
        world.reinstall();
        world.updateProfile([&](DeviceProfile& p) {
            p.systemVersion = c.version;
            p.advertisingIdentifier = kIdfa;
            p.identifierForVendor = kIdfv;
        });
        TrackingManager::setTrackingAuthorizationStatus(c.status);
        platform::system::AdIdentifierManager::setLimitAdTracking(c.limitAdTracking);
        EXPECT_EQ(UIDevice::deviceId(), c.expected) << c.version;
        // The chosen id must also have been written to the suite, not just returned.
        EXPECT_EQ(storedDeviceId(), c.expected) << c.version;
    }
}

TEST_F(AppFacts, TheStoredDeviceIdOutlivesTrackingChanges) {
    world.updateProfile([](DeviceProfile& p) {
        p.advertisingIdentifier = kIdfa;
        p.identifierForVendor = kIdfv;
    });
    EXPECT_EQ(UIDevice::deviceId(), kIdfv);
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::authorized);
    // Authorization now favours the advertising identifier, but the answer is already cached in
    // this process.
    EXPECT_EQ(UIDevice::deviceId(), kIdfv);

    relaunch([](DeviceProfile& p) { p.advertisingIdentifier = kIdfa; });
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::authorized);
    // This time the cache is gone and the status is authorized, so the vendor identifier can only
    // come from the suite.
    EXPECT_EQ(UIDevice::deviceId(), kIdfv);

    // Whatever text is stored is the answer.
    platform::UserDefaults::suite("com.arbolt.device.info.storage")->set("legacy-id", "device_id");
    // The relaunch changes nothing in the profile; it is needed to drop the cached id, so that the
    // replaced text is read.
    relaunch([](DeviceProfile&) {});
    EXPECT_EQ(UIDevice::deviceId(), "legacy-id");
}

TEST_F(AppFacts, NoVendorIdentifierGivesNoDeviceIdUntilTheNextProcess) {
    world.updateProfile([](DeviceProfile& p) { p.identifierForVendor.reset(); });
    EXPECT_EQ(UIDevice::deviceId(), std::nullopt);
    // The identifier becomes available in the same process, but the cached null still answers and
    // nothing is stored.
    world.updateProfile([](DeviceProfile& p) { p.identifierForVendor = kIdfv; });
    EXPECT_EQ(UIDevice::deviceId(), std::nullopt);  // for the rest of the process
    EXPECT_EQ(storedDeviceId(), std::nullopt);

    relaunch([](DeviceProfile& p) { p.identifierForVendor = kIdfv; });
    // Plants a number under the key before the first read. deviceId() must pass over it, choose
    // the vendor identifier and replace the number with it.
    platform::UserDefaults::suite("com.arbolt.device.info.storage")->set(platform::PropertyList(7), "device_id");
    EXPECT_EQ(UIDevice::deviceId(), kIdfv);  // a non-text value is no stored id
    EXPECT_EQ(storedDeviceId(), kIdfv);
}

// Sends messages by name to the two classes. The test itself publishes nothing, so it also shows
// that the load-time publication has run.
TEST_F(AppFacts, MembersArePublishedToTheObjectRuntime) {
    namespace objc = platform::objc;
    world.updateProfile([](DeviceProfile& p) {
        p.modelIdentifier = "iPad8,9";
        p.systemVersion = "10.0";
    });
    objc::Class arb = objc::objc_getClass("ARBDevice");
    objc::Class device = objc::objc_getClass("UIDevice");
    // Stops here if a class is missing, because the lines below dereference both.
    ASSERT_TRUE(arb && device);
    EXPECT_EQ(objc::msgSend<std::string()>(*arb, "osName"), "iOS");
    // The extra parentheses keep the commas inside the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((objc::msgSend<std::optional<std::string>(std::string_view, std::string_view)>(
                  *arb, "readSysctlbByName:errorLog:", std::string_view("hw.machine"), std::string_view("e"))),
              "iPad8,9");
    // The model is entry 26 of the name table and kCodes[26] is 28, so this would fail if the
    // position in Model were sent instead of the code.
    EXPECT_EQ(objc::msgSend<int()>(*device, "type"), 28);
    EXPECT_EQ(objc::msgSend<std::string()>(*device, "modelName"), "iPad Pro 2 11\"");
    // As plain text "10.0" would sort below "9.3"; a true answer needs the numeric comparison.
    EXPECT_TRUE(objc::msgSend<bool(std::string_view)>(*device, "systemVersionGreaterWithThan:", std::string_view("9.3")));
    EXPECT_EQ(objc::msgSend<std::optional<std::string>()>(*device, "deviceName"), "iPad8,9");
    EXPECT_EQ(objc::msgSend<platform::Locale()>(*device, "preferredLocale").identifier(), "en-US");
}
