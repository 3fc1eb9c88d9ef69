/*
 * Exercises the track id through its two homes, the attribution SDK's session parameters and the
 * user defaults, and checks after each operation which of them changed. The simulated world
 * supplies the console, and reset hooks stand in for a new launch. The last test repeats the save,
 * read and clear path through runtime messages instead of C++ calls.
 */
#include <gtest/gtest.h>

#include "Arbolt_AdjustConfig/ARBAdjustConfig.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/testing/World.hpp"

using arbolt::ARBAdjustConfig;
using platform::services::Adjust;
using Parameters = std::map<std::string, std::string>;

namespace {

// GoogleTest builds a new fixture, and so a new World, for each test; the tests that expect no
// stored id at first depend on starting clean.
class TrackId : public ::testing::Test {
protected:
    platform::test::World world;
};

}  // namespace

TEST_F(TrackId, SaveAttachesStoresAndPersists) {
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), std::nullopt);
    ARBAdjustConfig::setupAndSave("ABC123");
    // Saving a second id replaces the first in both places, so the parameter map still has one
    // entry.
    ARBAdjustConfig::setupAndSave("DEF456");
    EXPECT_EQ(Adjust::sessionCallbackParameters(), (Parameters{{"ldtrackid", "DEF456"}}));
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), "DEF456");
    EXPECT_EQ(platform::UserDefaults::standard()->string("ldtrackid_storage"), "DEF456");

    platform::runResetHooks();  // the next launch: the SDK forgot, the defaults did not
    EXPECT_TRUE(Adjust::sessionCallbackParameters().empty());
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), "DEF456");
}

TEST_F(TrackId, TheEmptyIdIsRefusedWithItsLine) {
    ARBAdjustConfig::setupAndSave("ABC123");
    ARBAdjustConfig::setupAndSave("");
    EXPECT_EQ(world.console().texts(), std::vector<std::string>{"Invalid TrackIDValue"});
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), "ABC123");
    EXPECT_EQ(Adjust::sessionCallbackParameters(), (Parameters{{"ldtrackid", "ABC123"}}));
    // One recorded call for two saves shows that the empty id was turned away before it reached
    // the SDK.
    EXPECT_EQ(Adjust::calls().size(), 1u);
}

TEST_F(TrackId, ClearRemovesOnlyTheStoredId) {
    ARBAdjustConfig::setupAndSave("ABC123");
    ARBAdjustConfig::clearStorage();
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), std::nullopt);
    // The parameter outlives the stored id, so a cleared installation still reports ABC123 until
    // another id is saved or the process ends.
    EXPECT_EQ(Adjust::sessionCallbackParameters().at("ldtrackid"), "ABC123");
    ARBAdjustConfig::setupAndSave(ARBAdjustConfig::defaultTrackID());
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), "XFC18164");
}

TEST_F(TrackId, ANonTextValueIsNoTrackId) {
    // The number goes in under the shared key directly, since setupAndSave can only store text.
    platform::UserDefaults::standard()->set(platform::PropertyList(42), "ldtrackid_storage");
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), std::nullopt);
    EXPECT_EQ(ARBAdjustConfig::defaultTrackID(), "XFC18164");
    EXPECT_EQ(platform::UserDefaults::standard()->integer("ldtrackid_storage"), 42);  // never stored by default
}

TEST_F(TrackId, OriginalAppVersionIsAttachedUnchecked) {
    // Unlike a track id, an empty version is passed on, and the parameter is present with an empty
    // value.
    ARBAdjustConfig::setupAdjust("");
    EXPECT_EQ(Adjust::sessionCallbackParameters(), (Parameters{{"original_application_version", ""}}));
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), std::nullopt);
}

TEST_F(TrackId, PublishedToTheObjectRuntime) {
    namespace objc = platform::objc;
    objc::Class cls = objc::objc_getClass("ARBAdjustConfig");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(objc::msgSend<std::string()>(*cls, "defaultTrackID"), "XFC18164");
    // The message signature must match the one the method was published with: a string_view
    // argument and no result.
    objc::msgSend<void(std::string_view)>(*cls, "setupAndSaveTrackId:", std::string_view("RT1"));
    EXPECT_EQ(objc::msgSend<std::optional<std::string>()>(*cls, "currentTrackId"), "RT1");
    objc::msgSend<void()>(*cls, "clearStorage");
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), std::nullopt);
}
