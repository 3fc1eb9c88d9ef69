#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/Device.hpp"
#include "platform/system/PKCS7Container.hpp"
#include "platform/system/PaymentQueue.hpp"
#include "platform/system/ProcessEnvironment.hpp"
#include "platform/system/Sysctl.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/system/UtsName.hpp"

using namespace platform;
using namespace platform::system;

namespace {

// The profile and the settings are shared by the whole process. Resetting on both sides means that
// a test neither inherits values nor leaves its own behind.
class SystemStandIns : public ::testing::Test {
protected:
    void SetUp() override { runResetHooks(); }
    void TearDown() override { runResetHooks(); }
};

// Asks for the size first, then fetches the value into a buffer of that size. The result ends at
// the first zero byte, and code is written only on failure.
std::optional<std::string> readSysctl(const char* name, int* code = nullptr) {
    std::size_t size = 0;
    int rc = sysctlbyname(name, nullptr, &size);
    if (rc == 0) {
        std::vector<char> buffer(size, '\0');
        rc = sysctlbyname(name, buffer.data(), &size);
        if (rc == 0) return std::string(buffer.data());
    }
    if (code) *code = rc;
    return std::nullopt;
}

// Gives no value both for text that is not a container and for a container without receipt
// information. Tests that must tell these apart call fromData directly.
std::optional<ReceiptInfo> decode(const std::string& text) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto container = PKCS7Container::fromData(bytes);
    if (!container) return std::nullopt;
    return container->receiptInfo();
}

}  // namespace

TEST_F(SystemStandIns, SysctlAnswersFromTheProfileAndFailsLikeTheKernel) {
    // Set explicitly so that the buffer test further down has a value of known length.
    updateDeviceProfile([](DeviceProfile& p) { p.modelIdentifier = "iPhone14,2"; });
    EXPECT_EQ(readSysctl("hw.machine"), "iPhone14,2");
    EXPECT_EQ(readSysctl("hw.model"), std::string(kDefaultHardwareModel));
    EXPECT_EQ(readSysctl("kern.osversion"), std::string(kDefaultOSBuild));

    int code = 0;
    // Cleared so that the code checked below must come from this query.
    errno = 0;
    EXPECT_EQ(readSysctl("hw.nosuchvalue", &code), std::nullopt);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(errno, ENOENT);

    // "iPhone14,2" needs 11 bytes with its terminating zero, so a buffer of 4 must be refused
    // rather than filled with a cut value.
    char small[4];
    std::size_t size = sizeof small;
    EXPECT_EQ(sysctlbyname("hw.machine", small, &size), -1);
    EXPECT_EQ(errno, ENOMEM);

    // An override without a value makes the name unknown, while one with text replaces the answer.
    setSysctlValue("kern.osversion", std::nullopt);
    setSysctlValue("hw.model", "J310AP");
    EXPECT_EQ(readSysctl("kern.osversion"), std::nullopt);
    EXPECT_EQ(readSysctl("hw.model"), "J310AP");
    runResetHooks();
    EXPECT_EQ(readSysctl("kern.osversion"), std::string(kDefaultOSBuild));
}

TEST_F(SystemStandIns, TheStorefrontTakesItsCountryFromTheProfileAndCanBeRemoved) {
    EXPECT_EQ(PaymentQueue::defaultQueue().storefront(), (Storefront{"143441", "USA"}));
    // The country code goes into the profile, as the check below shows, while the identifier is
    // kept in the system state.
    PaymentQueue::setStorefront(Storefront{"143443", "DEU"});
    EXPECT_EQ(PaymentQueue::defaultQueue().storefront(), (Storefront{"143443", "DEU"}));
    EXPECT_EQ(deviceProfile().storefrontCountryCode, "DEU");
    // Removes the whole storefront, although the profile still has a country code.
    PaymentQueue::setStorefront(std::nullopt);
    EXPECT_EQ(PaymentQueue::defaultQueue().storefront(), std::nullopt);
    runResetHooks();
    EXPECT_TRUE(PaymentQueue::defaultQueue().storefront().has_value());
}

TEST_F(SystemStandIns, UnameTakesTheMachineFromTheProfileAndCutsLongValues) {
    updateDeviceProfile([](DeviceProfile& p) { p.modelIdentifier = "x86_64"; });
    UtsName record;
    ASSERT_EQ(uname(record), 0);
    EXPECT_STREQ(record.machine.data(), "x86_64");
    EXPECT_STREQ(record.sysname.data(), "Darwin");

    // 400 characters are more than the field holds, so the copy must stop one short of its size to
    // leave room for the terminating zero.
    updateDeviceProfile([](DeviceProfile& p) { p.modelIdentifier = std::string(400, 'a'); });
    uname(record);
    EXPECT_EQ(std::string(record.machine.data()).size(), UtsName::fieldSize - 1);
}

TEST_F(SystemStandIns, ProcessEnvironmentNamesTheSimulatedModelOnlyOnASimulator) {
    // The simulated model is given but the simulator flag is not set yet, so the variable must
    // still be absent. Ordinary entries such as LANG do not depend on the flag.
    updateDeviceProfile([](DeviceProfile& p) {
        p.simulatorModelIdentifier = "iPhone14,2";
        p.environment["LANG"] = "C";
    });
    EXPECT_EQ(environmentValue(kSimulatorModelIdentifierKey), std::nullopt);
    EXPECT_EQ(environmentValue("LANG"), "C");
    updateDeviceProfile([](DeviceProfile& p) { p.isSimulator = true; });
    EXPECT_EQ(environmentValue(kSimulatorModelIdentifierKey), "iPhone14,2");
    EXPECT_EQ(environmentValue("HOME"), std::nullopt);  // never the host's
}

// The identifier is readable when tracking is enabled, and otherwise the zero identifier comes
// back.
TEST_F(SystemStandIns, AdvertisingIdentifierFollowsTrackingBySystemVersion) {
    const std::string idfa = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
    struct Case {
        const char* version;
        TrackingAuthorizationStatus status;
        bool limited;
        bool enabled;
    };
    // In the cases from 14.0 on, the authorization status decides and the limit flag is ignored.
    // In the 13.7 cases it is the reverse: an undetermined status is enabled, and an authorized
    // one with the limit set is not.
    const Case cases[] = {
        {"17.4", TrackingAuthorizationStatus::authorized, true, true},
        {"14.0", TrackingAuthorizationStatus::denied, false, false},
        {"14.0", TrackingAuthorizationStatus::notDetermined, false, false},
        {"13.7", TrackingAuthorizationStatus::notDetermined, false, true},
        {"13.7", TrackingAuthorizationStatus::authorized, true, false},
    };
    for (const auto& c : cases) {
        updateDeviceProfile([&](DeviceProfile& p) {
            p.systemVersion = c.version;
            p.advertisingIdentifier = idfa;
        });
        // Both inputs are set in every round, because the state carries over from the case before.
        TrackingManager::setTrackingAuthorizationStatus(c.status);
        AdIdentifierManager::setLimitAdTracking(c.limited);
        auto& manager = AdIdentifierManager::shared();
        EXPECT_EQ(manager.isAdvertisingTrackingEnabled(), c.enabled) << c.version;
        EXPECT_EQ(manager.advertisingIdentifier(), c.enabled ? idfa : AdIdentifierManager::zeroIdentifier) << c.version;
    }
    runResetHooks();
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), TrackingAuthorizationStatus::notDetermined);
}

TEST_F(SystemStandIns, CarriersComeInTheProfilesOrderWithEmptyFieldsAbsent) {
    TelephonyNetworkInfo info;
    // A profile without carriers gives no value, which differs from an empty list.
    EXPECT_EQ(info.serviceSubscriberCellularProviders(), std::nullopt);
    EXPECT_EQ(info.subscriberCellularProvider(), std::nullopt);

    updateDeviceProfile([](DeviceProfile& p) {
        // The second carrier has only empty fields. It still takes its place and its key, but its
        // name reads as absent instead of as an empty text.
        p.carriers = {{"Vodafone", "de", "262", "02"}, {"", "", "", ""}};
    });
    auto providers = info.serviceSubscriberCellularProviders();
    ASSERT_TRUE(providers);
    ASSERT_EQ(providers->size(), 2u);
    EXPECT_EQ((*providers)[0].first, "0000000100000001");
    EXPECT_EQ((*providers)[1].first, "0000000100000002");
    EXPECT_EQ((*providers)[0].second.carrierName(), "Vodafone");
    EXPECT_EQ((*providers)[0].second.isoCountryCode(), "de");
    EXPECT_EQ((*providers)[1].second.carrierName(), std::nullopt);
    EXPECT_EQ(info.subscriberCellularProvider()->mobileNetworkCode(), "02");
}

TEST_F(SystemStandIns, DeviceReadsTheProfile) {
    auto& device = Device::current();
    updateDeviceProfile([](DeviceProfile& p) {
        p.idiom = "pad";
        p.model = "iPad";
        // Written in lower case here and expected in upper case below, so the device normalizes
        // the identifier.
        p.identifierForVendor = "6a0f8d55-3b61-4c1d-9e2a-2c1b5f0e7a11";
    });
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::pad);
    EXPECT_EQ(device.model(), "iPad");
    EXPECT_EQ(device.identifierForVendor(), "6A0F8D55-3B61-4C1D-9E2A-2C1B5F0E7A11");
    updateDeviceProfile([](DeviceProfile& p) {
        // An idiom the device does not know must read as unspecified.
        p.idiom = "watch";
        p.identifierForVendor.reset();
    });
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::unspecified);
    EXPECT_EQ(device.identifierForVendor(), std::nullopt);
}

TEST_F(SystemStandIns, ReceiptDecoderReadsOnlyItsOwnContainerFormat) {
    auto info = decode(R"({"$class":"PKCS7","receipt":{"original_application_version":"1.4","bundle_id":"com.q"}})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->originalApplicationVersion, "1.4");
    EXPECT_EQ(info->bundleIdentifier, "com.q");

    // A number where text is expected makes that one field absent, but the receipt itself still
    // decodes.
    EXPECT_EQ(decode(R"({"$class":"PKCS7","receipt":{"original_application_version":5}})")->originalApplicationVersion,
              std::nullopt);
    EXPECT_EQ(decode(R"({"$class":"PKCS7"})"), std::nullopt);   // a container without receipt information
    EXPECT_FALSE(PKCS7Container::fromData({}));
    // Bytes that are not JSON must be turned down without an exception.
    std::string garbage = "\x30\x82\x01\xff not json";
    EXPECT_FALSE(PKCS7Container::fromData(std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size())));
    // Well-formed JSON with a receipt, so the class name alone is the reason for the refusal.
    std::string other = R"({"$class":"Other","receipt":{}})";
    EXPECT_FALSE(PKCS7Container::fromData(std::span(reinterpret_cast<const std::uint8_t*>(other.data()), other.size())));
}
