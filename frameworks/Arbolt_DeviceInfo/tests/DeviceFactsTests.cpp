/*
 * Tests the facts read from the device itself: kernel values, idiom, tracking state, identifiers,
 * system version and carrier, and also the LazyFact and UTF-8 helpers they rest on. The tests
 * change the device profile or the platform's settings and read the facts again in the same
 * process. A changed answer shows a live read, an unchanged one a cached fact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Arbolt_DeviceInfo/ARBDevice.hpp"
#include "Arbolt_DeviceInfo/UIDevice.hpp"
#include "LazyFact.hpp"
#include "Utf8.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/Sysctl.hpp"
#include "platform/system/TrackingManager.hpp"

using namespace arbolt;
using platform::DeviceProfile;
using platform::system::TrackingAuthorizationStatus;
using platform::system::TrackingManager;

namespace {

// Runs the reset hooks before and after each test, so that neither cached facts nor device
// settings pass from one test to another. The capture records console output, which lets tests
// check the lines printed on failure.
class DeviceFacts : public ::testing::Test {
protected:
    void SetUp() override { platform::runResetHooks(); }
    void TearDown() override { platform::runResetHooks(); }
    platform::console::Capture console;
};

}  // namespace

TEST_F(DeviceFacts, SysctlFactsComeFromTheDeviceAndFailuresPrintOneLine) {
    platform::updateDeviceProfile([](DeviceProfile& p) { p.modelIdentifier = "iPhone14,2"; });
    // Null stands for a value the kernel cannot supply, so the read fails with -1.
    platform::system::setSysctlValue("kern.osversion", std::nullopt);
    EXPECT_EQ(ARBDevice::deviceName(), "iPhone14,2");
    EXPECT_EQ(ARBDevice::hardwareName(), std::string(platform::system::kDefaultHardwareModel));
    EXPECT_EQ(ARBDevice::osBuild(), std::nullopt);
    EXPECT_EQ(UIDevice::osBuild(), std::nullopt);  // cached: no second attempt
    // Two calls, one line: the null from ARBDevice::osBuild() also answers UIDevice::osBuild(), so
    // the classes share the cached result.
    EXPECT_EQ(console.texts(), std::vector<std::string>{"Failed to obtain kern.osversion -1"});
    EXPECT_EQ(console.lines()[0].level, platform::console::Level::print);
}

TEST_F(DeviceFacts, TheSysctlReaderRunsOnEveryCallAndRepairsInvalidUtf8) {
    EXPECT_EQ(ARBDevice::readSysctlbByName("hw.nosuch", "Lookup failed"), std::nullopt);
    EXPECT_EQ(ARBDevice::readSysctlbByName("hw.nosuch", "Lookup failed"), std::nullopt);
    // Unlike the cached facts, the direct reader tries again on each call and prints each time.
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"Lookup failed -1", "Lookup failed -1"}));

    // The literal is split because a hex escape takes in all hex digits that follow; unsplit, "3A"
    // would become part of the escape. The expected text below is split for the same reason.
    platform::system::setSysctlValue("hw.model", std::string("D7\xff" "3AP"));
    EXPECT_EQ(ARBDevice::readSysctlbByName("hw.model", "x"), "D7\xEF\xBF\xBD" "3AP");
}

TEST_F(DeviceFacts, DeviceTypeLosesItsBlanksAndOsNameIsAlwaysIOS) {
    platform::updateDeviceProfile([](DeviceProfile& p) {
        p.model = "iPod touch";
        p.idiom = "pad";
        p.systemVersion = "15.2.1";
    });
    EXPECT_EQ(ARBDevice::deviceType(), "iPodtouch");
    EXPECT_EQ(UIDevice::deviceType(), "iPodtouch");
    EXPECT_EQ(ARBDevice::osName(), "iOS");
    EXPECT_EQ(ARBDevice::osVersion(), "15.2.1");
    EXPECT_TRUE(UIDevice::isIPad());
    // The idiom changes without a reset, so a second true can only come from the cache.
    platform::updateDeviceProfile([](DeviceProfile& p) { p.idiom = "phone"; });
    EXPECT_TRUE(UIDevice::isIPad());  // cached for the process
}

TEST_F(DeviceFacts, TrackingStatusTexts) {
    struct Case {
        const char* version;
        unsigned status;
        bool limitAdTracking;
        const char* text;
    };
    // From 14.0 the status number alone gives the text, and 4, which has no text of its own,
    // becomes "unknown". The two 13.7 rows ignore the status: 0 with tracking allowed is
    // "authorized", 3 with tracking limited is "denied".
    const Case cases[] = {
        {"14.0", 0, false, "not_determined"}, {"16.1", 1, false, "restricted"}, {"17.4", 2, false, "denied"},
        {"14.5", 3, false, "authorized"},     {"17.0", 4, false, "unknown"},    {"13.7", 0, false, "authorized"},
        {"13.7", 3, true, "denied"},
    };
    // No reset between the rows: the status text has to follow the settings within one process.
    for (const auto& c : cases) {
        platform::updateDeviceProfile([&](DeviceProfile& p) { p.systemVersion = c.version; });
        TrackingManager::setTrackingAuthorizationStatus(static_cast<TrackingAuthorizationStatus>(c.status));
        platform::system::AdIdentifierManager::setLimitAdTracking(c.limitAdTracking);
        EXPECT_EQ(UIDevice::appTrackingAuthorizationStatus(), c.text) << c.version << " " << c.status;
    }
}

TEST_F(DeviceFacts, IdentifiersAreReadAnewEachTime) {
    platform::updateDeviceProfile([](DeviceProfile& p) {
        p.advertisingIdentifier = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
        p.identifierForVendor.reset();
    });
    EXPECT_EQ(UIDevice::idfa(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(UIDevice::isAdvertisingTrackingEnabled());
    EXPECT_EQ(UIDevice::idfv(), std::nullopt);
    // Authorization and a vendor identifier arrive in mid-process; the three reads that follow
    // must show them at once, which a cached answer would not.
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::authorized);
    platform::updateDeviceProfile([](DeviceProfile& p) { p.identifierForVendor = "6A0F8D55-3B61-4C1D-9E2A-2C1B5F0E7A11"; });
    EXPECT_EQ(UIDevice::idfa(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_TRUE(UIDevice::isAdvertisingTrackingEnabled());
    EXPECT_EQ(UIDevice::idfv(), "6A0F8D55-3B61-4C1D-9E2A-2C1B5F0E7A11");
}

TEST_F(DeviceFacts, SystemVersionsCompareNumerically) {
    // Changes the version in place; comparisons read it live, so no reset is needed between the
    // groups.
    auto on = [](const char* version) {
        platform::updateDeviceProfile([&](DeviceProfile& p) { p.systemVersion = version; });
    };
    on("10.0");
    EXPECT_TRUE(UIDevice::systemVersionGreater("9.3"));
    EXPECT_FALSE(UIDevice::systemVersionLess("9.3"));
    EXPECT_TRUE(UIDevice::systemVersionGreaterThanOrEqual("10.0"));
    EXPECT_TRUE(UIDevice::systemVersionEqual("10.0"));
    EXPECT_FALSE(UIDevice::systemVersionEqual("10"));  // ".0" orders after the end
    on("9.3");
    EXPECT_TRUE(UIDevice::systemVersionLess("10.0"));
    EXPECT_TRUE(UIDevice::systemVersionLessThanOrEqual("9.3"));
    // 9.3 is above 9.2.9: the second part decides, and the extra third part does not count against
    // it.
    EXPECT_FALSE(UIDevice::systemVersionLessThanOrEqual("9.2.9"));
    on("14.10");
    // Also covers the overload that takes a device. As decimal numbers 14.10 would be below 14.9;
    // by parts, 10 is above 9.
    EXPECT_TRUE(UIDevice::systemVersionGreater(platform::system::Device::current(), "14.9"));
}

TEST_F(DeviceFacts, CarrierIsTheFirstSubscriptions) {
    // With no carrier set in the profile, both facts are null.
    EXPECT_EQ(UIDevice::carrierName(), std::nullopt);
    EXPECT_EQ(UIDevice::carrierISO(), std::nullopt);
    platform::updateDeviceProfile([](DeviceProfile& p) {
        p.carriers = {{"Telekom", "de", "262", "01"}, {"Orange", "fr", "208", "01"}};
    });
    EXPECT_EQ(UIDevice::carrierName(), "Telekom");
    EXPECT_EQ(UIDevice::carrierISO(), "de");
    // Version 11.4 takes the older path with a single provider, and an empty carrier name there is
    // reported as null, not as empty text.
    platform::updateDeviceProfile([](DeviceProfile& p) {
        p.systemVersion = "11.4";
        p.carriers = {{"", "", "", ""}};
    });
    EXPECT_EQ(UIDevice::carrierName(), std::nullopt);
}

// Eight threads ask for the same fact at about the same time. One computation must serve them all,
// and a reset must make the next read compute again.
TEST(LazyFactTest, ConcurrentFirstReadsComputeOnce) {
    // Declared before the fact, whose lambda refers to it, so the counter outlives the fact.
    std::atomic<int> computations{0};
    detail::LazyFact<int> fact([&] {
        ++computations;
        // Gives the other threads a chance to arrive while the first computation is still under
        // way.
        std::this_thread::yield();
        return 42;
    });
    std::vector<std::thread> threads;
    std::atomic<int> sum{0};
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { sum += fact.get(); });
    // All threads must finish before the counts are checked; the sum of 336 shows that each of
    // them received 42.
    for (auto& t : threads) t.join();
    EXPECT_EQ(computations.load(), 1);
    EXPECT_EQ(sum.load(), 8 * 42);
    // The hooks clear the stored value, so the read below raises the count from 1 to 2.
    platform::runResetHooks();
    EXPECT_EQ(fact.get(), 42);
    EXPECT_EQ(computations.load(), 2);
}

TEST(Utf8Test, ValidationAndRepair) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    const std::string r = "\xEF\xBF\xBD";
    // The number of replacements pins how far each failure skips. In ED A0 80 the second byte is
    // already out of range, so the three bytes fail one by one. In E2 82 followed by "b" the first
    // two belong together, giving one replacement, and "b" is kept. The second row covers valid
    // sequences of two, three and four bytes.
    const Case cases[] = {
        {"iPhone14,2", true, "iPhone14,2"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xC0\x80", false, r + r},                  // overlong
        {"\xED\xA0\x80", false, r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
        {"a\xE2\x82", false, "a" + r},               // truncated: one maximal subpart
        {"\xE2\x82" "b", false, r + "b"},
        {"\xFF", false, r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::isValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(detail::repairedUtf8(c.bytes), c.repaired) << c.bytes;
    }
}
