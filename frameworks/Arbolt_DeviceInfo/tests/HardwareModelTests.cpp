/*
 * Checks how a hardware identifier string becomes a device model, and how that model maps to a
 * display name and a numeric code. The fixture writes a made-up device profile into the platform
 * layer, and the tests read the answers back through UIDevice and the lookup functions. The
 * class-level model is remembered after its first use, so the reset hooks run around each test and
 * again before each new profile.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Arbolt_DeviceInfo/UIDevice.hpp"
#include "HardwareIdentifiers.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"

using namespace arbolt;
using platform::DeviceProfile;

namespace {

class HardwareModel : public ::testing::Test {
protected:
    void SetUp() override { platform::runResetHooks(); }
    void TearDown() override { platform::runResetHooks(); }

    // A fresh device (a new process) with that machine field.
    static void device(std::string machine, bool simulator = false, std::string simulated = {}) {
        // Without this reset, a second call in the same test would still see the class-level model
        // remembered for the first device.
        platform::runResetHooks();
        platform::updateDeviceProfile([&](DeviceProfile& p) {
            p.modelIdentifier = std::move(machine);
            p.isSimulator = simulator;
            p.simulatorModelIdentifier = std::move(simulated);
        });
    }
};

}  // namespace

TEST_F(HardwareModel, TheTableHasEveryCaseWithDistinctNamesAndTheFiveShuffledCodes) {
    std::set<std::string_view> names;
    // A set drops repeats, so its size equals kModelCount only if no two models share a raw value.
    for (std::size_t i = 0; i < kModelCount; ++i) names.insert(rawValue(static_cast<Model>(i)));
    EXPECT_EQ(names.size(), kModelCount);
    EXPECT_EQ(detail::hardwareIdentifierCount(), 120u);

    // These codes do not rise with the generation number, so they are pinned one by one:
    // iPadPro2_11 is 28, yet iPadPro3_12_9 is 27.
    EXPECT_EQ(rawValue(objcModel(Model::iPadPro2_11)), 28);
    EXPECT_EQ(rawValue(objcModel(Model::iPadPro2_12_9)), 26);
    EXPECT_EQ(rawValue(objcModel(Model::iPadPro11_3)), 30);
    EXPECT_EQ(rawValue(objcModel(Model::iPadPro3_12_9)), 27);
    EXPECT_EQ(rawValue(objcModel(Model::iPadPro4_12_9)), 29);
    EXPECT_EQ(rawValue(objcModel(Model::iPadPro12_5)), 31);
    EXPECT_EQ(rawValue(objcModel(Model::unrecognized)), 65);
    EXPECT_EQ(rawValue(objcModel(Model::simulator)), 0);

    // 0 and 65 are the outermost codes that still convert; 66 and -1 lie just past them and give
    // no value.
    EXPECT_EQ(objcModelFromRawValue(0), OBJCModel::simulator);
    EXPECT_EQ(objcModelFromRawValue(65), OBJCModel::unrecognized);
    EXPECT_EQ(objcModelFromRawValue(66), std::nullopt);
    EXPECT_EQ(objcModelFromRawValue(-1), std::nullopt);
}

TEST_F(HardwareModel, RawValuesConstructModelsExactly) {
    // The raw value of iPhone11ProMax leaves out "Pro", so the longer spelling finds nothing.
    // Matching is exact, including letter case.
    EXPECT_EQ(modelFromRawValue("iPhone 11 Max"), Model::iPhone11ProMax);
    EXPECT_EQ(modelFromRawValue("iPhone 11 Pro Max"), std::nullopt);
    EXPECT_EQ(modelFromRawValue("iPhone 13 Pro Max"), Model::iPhone13ProMax);
    EXPECT_EQ(modelFromRawValue("iphone 13 pro max"), std::nullopt);
    EXPECT_EQ(modelFromRawValue("iPad Pro 2 11\""), Model::iPadPro2_11);
    EXPECT_EQ(rawValue(Model::iPadPro12_5), "iPad Pro 5 12.9\"");
    EXPECT_EQ(rawValue(Model::simulator), "simulator/sandbox");
}

TEST_F(HardwareModel, DetectionFromTheMachineFieldAndTheSimulatorVariable) {
    struct Case {
        std::string machine;
        bool simulator;
        std::string simulated;
        std::string name;
        int code;
        bool small;
    };
    // An identifier missing from the table ends differently by machine: a device gives
    // unrecognized (65), a simulator gives simulator (0). With x86_64 and iPhone14,2 the simulated
    // identifier decides, giving code 60.
    const Case cases[] = {
        {"iPhone14,2", false, "", "iPhone 13 Pro", 60, false},
        {"iPad8,9", false, "", "iPad Pro 2 11\"", 28, false},
        {"iPhone99,1", false, "", "?unrecognized?", 65, false},
        {"x86_64", true, "iPhone14,2", "iPhone 13 Pro", 60, false},
        {"arm64", true, "", "simulator/sandbox", 0, false},
        {"i386", true, "iPhone99,9", "simulator/sandbox", 0, false},
        {"x86_64", true, "iPhone8,4", "iPhone SE", 41, true},
        {"iPhone6,1", false, "", "iPhone 5S", 35, true},
        {"iPhone12,8", false, "", "iPhone SE 2", 53, false},
        {"iPhone13,1", false, "", "iPhone 12 Mini", 55, false},
        // The variable is consulted only when the machine is a simulator's.
        {"iPhone14,2", true, "iPhone8,4", "iPhone 13 Pro", 60, false},
        // Invalid UTF-8 in the machine field.
        {"iPhone14,2\xff", false, "", "?unrecognized?", 65, false},
        {"\xc0\xaf", false, "", "?unrecognized?", 65, false},
    };
    for (const auto& c : cases) {
        device(c.machine, c.simulator, c.simulated);
        SCOPED_TRACE(c.machine + " / " + c.simulated);
        EXPECT_EQ(UIDevice::modelName(), c.name);
        EXPECT_EQ(rawValue(UIDevice::objcType()), c.code);
        EXPECT_EQ(UIDevice::isSmall(), c.small);
        // Both forms must agree here, since the profile has not changed since the reset.
        EXPECT_EQ(UIDevice::type(platform::system::Device::current()), UIDevice::type());
    }
}

TEST_F(HardwareModel, TheClassLevelModelIsComputedOnceAndTheInstanceFormAfresh) {
    device("iPhone14,2");
    EXPECT_EQ(UIDevice::type(), Model::iPhone13Pro);
    // Changes the profile without running the reset hooks. The class-level answers therefore stay
    // with iPhone 13 Pro, while the instance form reads the new identifier and gives iPhone SE.
    platform::updateDeviceProfile([](DeviceProfile& p) { p.modelIdentifier = "iPhone8,4"; });
    EXPECT_EQ(UIDevice::type(), Model::iPhone13Pro);
    EXPECT_EQ(UIDevice::modelName(), "iPhone 13 Pro");
    EXPECT_FALSE(UIDevice::isSmall());
    EXPECT_EQ(UIDevice::type(platform::system::Device::current()), Model::iPhoneSE);
}
