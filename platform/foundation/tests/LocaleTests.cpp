/*
 * Exercises Locale and TimeZone, both as values built from an identifier and as the current ones,
 * which are read from the shared device profile. Tests change that profile with
 * updateDeviceProfile(), so the fixture runs the reset hooks after each of them. Lookups that find
 * nothing return an empty optional.
 */
#include <gtest/gtest.h>

#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/TimeZone.hpp"

using platform::Locale;
using platform::TimeZone;

namespace {

class LocaleTest : public ::testing::Test {
protected:
    // Without this, a profile set to de_DE or fr_FR would carry over into whichever test runs
    // next.
    void TearDown() override { platform::runResetHooks(); }
};

TEST_F(LocaleTest, CodesOfIdentifiers) {
    Locale us("en_US");
    EXPECT_EQ(us.identifier(), "en_US");
    EXPECT_EQ(us.languageCode(), "en");
    EXPECT_EQ(us.regionCode(), "US");
    EXPECT_EQ(us.region()->identifier, "US");
    EXPECT_FALSE(us.scriptCode());
    // The identifier is returned with its hyphens, and the four-letter script part must not be
    // taken for the region.
    Locale hans("zh-Hans-CN");
    EXPECT_EQ(hans.identifier(), "zh-Hans-CN");
    EXPECT_EQ(hans.scriptCode(), "Hans");
    EXPECT_EQ(hans.regionCode(), "CN");
    EXPECT_FALSE(Locale("en").regionCode());
}

TEST_F(LocaleTest, CurrentAndPreferredLanguagesComeFromTheDeviceProfile) {
    platform::updateDeviceProfile([](auto& p) {
        p.localeIdentifier = "de_DE";
        p.preferredLanguages = {"de-DE", "en-US"};
        p.timeZoneIdentifier = "Europe/Berlin";
    });
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"de-DE", "en-US"}));
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/Berlin");
    // Created while the profile says de_DE, this object must report fr_FR after the change without
    // being fetched again.
    Locale follows = Locale::autoupdatingCurrent();
    platform::updateDeviceProfile([](auto& p) { p.localeIdentifier = "fr_FR"; });
    EXPECT_EQ(follows.identifier(), "fr_FR");
    EXPECT_EQ(Locale::current().decimalSeparator(), ",");
}

TEST_F(LocaleTest, DisplayNamesAndSeparators) {
    Locale en("en_US");
    EXPECT_EQ(en.localizedStringForRegionCode("DE"), "Germany");
    EXPECT_EQ(Locale("de_DE").localizedStringForRegionCode("DE"), "Deutschland");
    // An unknown or empty code has no name; the code itself is not echoed back as a substitute.
    EXPECT_FALSE(en.localizedStringForRegionCode("QQ"));
    EXPECT_FALSE(en.localizedStringForRegionCode(""));
    EXPECT_EQ(en.localizedStringForLanguageCode("de"), "German");
    EXPECT_EQ(en.decimalSeparator(), ".");
    EXPECT_EQ(en.groupingSeparator(), ",");
}

TEST_F(LocaleTest, TimeZones) {
    EXPECT_FALSE(TimeZone::make("Mars/Olympus"));
    EXPECT_FALSE(TimeZone::make(""));
    auto berlin = *TimeZone::make("Europe/Berlin");
    auto winter = platform::Date::withTimeIntervalSince1970(1609459200);  // 2021-01-01
    auto summer = platform::Date::withTimeIntervalSince1970(1625097600);  // 2021-07-01
    // Berlin is one hour ahead of GMT in winter, 3600 seconds, and daylight saving adds another
    // 3600.
    EXPECT_EQ(berlin.secondsFromGMT(winter), 3600);
    EXPECT_EQ(berlin.secondsFromGMT(summer), 7200);
    EXPECT_FALSE(berlin.isDaylightSavingTime(winter));
    EXPECT_TRUE(berlin.isDaylightSavingTime(summer));
    // Berlin is abbreviated as an offset, whereas Los Angeles has letters of its own.
    EXPECT_EQ(berlin.abbreviation(winter), "GMT+1");
    EXPECT_EQ(TimeZone::make("America/Los_Angeles")->abbreviation(summer), "PDT");
    EXPECT_EQ(TimeZone::utc().abbreviation(winter), "GMT");
    // -5 * 3600 - 1800 is -19800 seconds, five and a half hours west, which gives the name
    // GMT-0530. An offset of 19 hours is out of range and yields no zone.
    auto fixed = *TimeZone::withSecondsFromGMT(-5 * 3600 - 1800);
    EXPECT_EQ(fixed.identifier(), "GMT-0530");
    EXPECT_EQ(fixed.secondsFromGMT(winter), -19800);
    EXPECT_FALSE(TimeZone::withSecondsFromGMT(19 * 3600));
}

}  // namespace
