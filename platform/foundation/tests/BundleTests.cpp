/*
 * Checks what a Bundle reads from its folder and what it takes from the device profile. The
 * fixture writes an Info.json into a bundle folder within a test world, and the tests open it by
 * path or install it as the main bundle. They cover typed values, resource paths, broken or absent
 * input and the receipt URL.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Holds a fresh World per test, since the framework builds a new fixture object for each one.
class BundleTest : public ::testing::Test {
protected:
    fs::path makeBundle(const std::string& info) {
        auto dir = world.containerRoot().parent_path() / "App.bundle";
        fs::create_directories(dir);
        std::ofstream(dir / "Info.json") << info;
        return dir;
    }
    platform::test::World world;
};

TEST_F(BundleTest, ReadsTheInformationDictionaryAndResources) {
    auto dir = makeBundle(R"({"CFBundleIdentifier":"com.quorvo.app","CFBundleVersion":"120",
                              "CFBundleShortVersionString":"3.4","Build":7,"Flag":true,"Nothing":null})");
    std::ofstream(dir / "Countries.json") << "[]";
    Bundle::setMainBundlePath(dir);
    auto bundle = Bundle::main();
    EXPECT_EQ(bundle->bundleIdentifier(), "com.quorvo.app");
    EXPECT_EQ(*bundle->object("CFBundleVersion"), PropertyList("120"));
    EXPECT_EQ(*bundle->object("Build"), PropertyList(7));
    EXPECT_EQ(*bundle->object("Flag"), PropertyList(true));
    // A JSON null leaves no entry, so the lookup answers a null pointer rather than an empty
    // value.
    EXPECT_EQ(bundle->object("Nothing"), nullptr);
    EXPECT_EQ(bundle->path("Countries", "json"), (dir / "Countries.json").string());
    EXPECT_EQ(bundle->path("Missing", "json"), std::nullopt);
    EXPECT_EQ(bundle->path("../Info", "json"), std::nullopt);
}

TEST_F(BundleTest, AMalformedOrMissingInfoFileMeansNoDictionary) {
    auto dir = makeBundle("{ not json");
    // Set up before the bundle is opened, so that the message about the bad file is captured.
    console::Capture console;
    auto bundle = Bundle::atPath(dir);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->infoDictionary(), std::nullopt);
    EXPECT_EQ(bundle->bundleIdentifier(), std::nullopt);
    EXPECT_TRUE(console.contains("not a JSON object"));

    // A missing folder gives no bundle at all, while a bad Info.json above still gives one without
    // a dictionary.
    EXPECT_EQ(Bundle::atPath(world.containerRoot().parent_path() / "nowhere"), nullptr);
    EXPECT_EQ(Bundle::main()->infoDictionary(), std::nullopt);  // no main bundle configured
}

TEST_F(BundleTest, TheReceiptURLComesFromTheDeviceProfileUnlessSet) {
    Bundle bundle(world.containerRoot().parent_path(), PropertyList::Dictionary{});
    EXPECT_EQ(bundle.appStoreReceiptURL(), std::nullopt);
    updateDeviceProfile([](DeviceProfile& p) { p.appStoreReceiptPath = "/private/var/StoreKit/sandboxReceipt"; });
    // The bundle was made before the profile changed, so the path is looked up at the call and not
    // stored at construction.
    EXPECT_EQ(bundle.appStoreReceiptURL()->lastPathComponent(), "sandboxReceipt");
    // Setting an empty value is itself an override: it hides the profile's path instead of
    // returning to it.
    bundle.setAppStoreReceiptURL(std::nullopt);
    EXPECT_EQ(bundle.appStoreReceiptURL(), std::nullopt);
}

}  // namespace
