// The settings manager: the automatic-recording switch and its remote
// default, the allowed dialling codes from the bundle's country list, the
// China setting, the UI-test overrides and the tracking-screen record.
#include <gtest/gtest.h>

#include "ManagersTestSupport.hpp"
#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::managers {
namespace {

using platform::PropertyList;

// The entries cover the awkward cases: two countries share +1, "+1 268" has a space that must go
// to give 1268, and "none" has no digits, which leaves an empty code.
constexpr const char* kCountries = R"([
  {"name": "United States", "code": "US", "dialCode": "+1"},
  {"name": "United Kingdom", "code": "GB", "dialCode": "+44"},
  {"name": "Canada", "code": "CA", "dialCode": "+1"},
  {"name": "Antigua", "code": "AG", "dialCode": "+1 268"},
  {"name": "Nowhere", "code": "XX", "dialCode": "none"}
])";

// The tests keep one settings object and change the bundle, the remote configuration and the
// defaults around it, so its answers have to follow the current values and not those from its
// creation.
class SettingsManagerTest : public ::testing::Test {
protected:
    void SetUp() override { test::writeMainBundle(world, R"({"CFBundleShortVersionString":"2.4.0"})", kCountries); }
    void remote(RemoteConfiguration configs) { CorvaneManager::setShared(CorvaneManager::holding(std::move(configs))); }
    static PropertyList codes(std::vector<std::string> list) { return PropertyList(list); }

    platform::test::World world;
    std::shared_ptr<SettingsManager> settings = SettingsManager::shared();
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
};

TEST_F(SettingsManagerTest, AutomaticRecordingFollowsTheStoredBooleanThenTheRemoteBoolean) {
    struct Case {
        std::optional<PropertyList> stored;
        std::optional<PropertyList> remoteDefault;
        bool on;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, PropertyList(true), true},
        {PropertyList(false), PropertyList(true), false},
        {PropertyList(true), PropertyList(false), true},
        {PropertyList("yes"), PropertyList(true), true},    // a stored text is ignored
        {std::nullopt, PropertyList("true"), false},        // a remote text is no Boolean
        {std::nullopt, PropertyList(1), false},             // nor is a number
    };
    for (const auto& c : cases) {
        // Storing nullopt clears the key, so no value of the previous case is left to win over the
        // remote one.
        defaults->set(c.stored, SettingsManager::keyIsAutomaticCallRecordingOn);
        RemoteConfiguration configs;
        // A case without a remote default leaves the name out altogether, which is not the same
        // input as a remote false.
        if (c.remoteDefault) configs.emplace("defaulting_ACR", *c.remoteDefault);
        remote(configs);
        EXPECT_EQ(settings->isAutomaticCallRecordingOn(), c.on)
            << (c.stored ? c.stored->description() : "-") << " / " << (c.remoteDefault ? c.remoteDefault->description() : "-");
    }
    remote(CorvaneManager::defaultConfiguration());
    defaults->removeObject(SettingsManager::keyIsAutomaticCallRecordingOn);
    // With nothing stored, the app's built-in configuration turns recording on, while the empty
    // one in the first case above leaves it off.
    EXPECT_TRUE(settings->isAutomaticCallRecordingOn());
}

TEST_F(SettingsManagerTest, AllowedCodesComeFromTheCountryListInFileOrderAndMatchCodesExactly) {
    struct Case {
        std::vector<std::string> allowed;
        std::vector<std::string> codes;
    };
    // Allowing GB before US still gives 1 before 44, since the order is that of the country list.
    // US and CA both add their 1, so duplicates stay, and lower-case codes match nothing.
    const Case cases[] = {
        {{"GB", "US"}, {"1", "44"}},
        {{"US", "CA", "AG"}, {"1", "1", "1268"}},
        {{"us", "gb"}, {}},
        {{}, {}},
        {{"XX"}, {""}},
    };
    for (const auto& c : cases) {
        remote({{"acr_allowed_country_codes", codes(c.allowed)}});
        EXPECT_EQ(settings->acrAllowedCountryCodes(), c.codes);
    }
    remote({{"acr_allowed_country_codes", PropertyList(PropertyList::Array{PropertyList("US"), PropertyList(1)})}});
    EXPECT_TRUE(settings->acrAllowedCountryCodes().empty());  // not a list of texts: empty
}

TEST_F(SettingsManagerTest, AMissingOrUnreadableCountryListGivesTheFallbackCodes) {
    const std::vector<std::string> fallback{"1", "61", "44", "972", "39", "52", "81", "34", "86"};
    // No allowed codes are configured, and with a readable list that would give no codes; the ones
    // below come from the failure to read it.
    remote({});
    test::writeMainBundle(world, "{}");
    EXPECT_EQ(settings->acrAllowedCountryCodes(), fallback);
    // A missing list falls back silently, while one that is present but unreadable is also
    // reported on the console, as the loop below checks.
    EXPECT_FALSE(world.console().contains("Can't parse Countries.json"));

    // The texts fail at different depths: an entry without a dialling code, a dialling code that
    // is a number, text that is not JSON, and an object where an array belongs.
    for (const char* bad : {R"([{"name":"US","code":"US"}])", R"([{"name":"US","code":"US","dialCode":1}])",
                            "not json", R"({"US":"+1"})"}) {
        test::writeMainBundle(world, "{}", std::string(bad));
        // Emptied so that the line found below belongs to this case and not to an earlier one.
        world.console().clear();
        EXPECT_EQ(settings->acrAllowedCountryCodes(), fallback) << bad;
        EXPECT_TRUE(world.console().contains("Can't parse Countries.json")) << bad;
    }
}

TEST_F(SettingsManagerTest, AutomaticRecordingIsAvailableWhenTheNumbersDigitsStartWithAnAllowedCode) {
    remote({{"acr_allowed_country_codes", codes({"US"})}});
    EXPECT_FALSE(settings->isAutomaticCallRecordingAvailable());  // no account
    test::holdAccount(std::nullopt);
    EXPECT_FALSE(settings->isAutomaticCallRecordingAvailable());  // no phone number
    // The punctuation is dropped before the comparison: the digits are 15550102030, which start
    // with the US code 1 but not with the 44 tried next.
    test::holdAccount("+1 (555) 010-2030");
    EXPECT_TRUE(settings->isAutomaticCallRecordingAvailable());
    remote({{"acr_allowed_country_codes", codes({"GB"})}});
    EXPECT_FALSE(settings->isAutomaticCallRecordingAvailable());
    remote({});
    EXPECT_FALSE(settings->isAutomaticCallRecordingAvailable());
    remote({{"acr_allowed_country_codes", codes({"XX"})}});  // the empty code is everyone's prefix
    EXPECT_TRUE(settings->isAutomaticCallRecordingAvailable());
}

TEST(ChineseCarrier, NeedsTheChineseModeOrASimWithAChineseRegion) {
    struct Case {
        app::DeveloperMode mode;
        bool sim;
        std::string locale;
        bool chinese;
    };
    // The Chinese mode is enough by itself. In the other modes a SIM alone and a region alone both
    // fail; the two are needed together.
    const Case cases[] = {
        {app::DeveloperMode::chinese, false, "en_US", true},
        {app::DeveloperMode::production, true, "zh_CN", true},
        {app::DeveloperMode::production, false, "zh_CN", false},
        {app::DeveloperMode::production, true, "en_US", false},  // a Chinese SIM abroad
        {app::DeveloperMode::staging, true, "en_GB", false},
    };
    for (const auto& c : cases) {
        // Each case gets its own World, because the carriers are set just in the cases with a SIM
        // and would otherwise carry over.
        platform::test::World world;
        app::DeveloperModeManager::setDeveloperMode(c.mode);
        platform::updateDeviceProfile([&](platform::DeviceProfile& p) {
            p.localeIdentifier = c.locale;
            if (c.sim) p.carriers = {platform::Carrier{"China Mobile", "cn", "460", "00"}};
        });
        EXPECT_EQ(isChineseCarrier(), c.chinese) << c.locale << " sim " << c.sim;
    }
}

TEST_F(SettingsManagerTest, TheUITestArgumentForcesTheEmailStepOnAndTheHelpCentreOff) {
    test::writeMainBundle(world, R"({"SettingsManager.useZendeskHelpCenter":true,"SettingsManager.useAdaBot":"true"})");
    remote({{"onboarding_email_step", PropertyList(false)}});
    EXPECT_FALSE(settings->isOnboardingEmailStepEnabled());
    EXPECT_TRUE(settings->useZendeskHelpCenter());
    EXPECT_FALSE(settings->useAdaBot());  // a text is no Boolean
    EXPECT_FALSE(settings->showTapToRecord());
    // The bundle and the remote values stay as they were, so both answers turn round because of
    // the argument alone: it outranks a remote false and a bundled true.
    test::setLaunchArguments({"--uitesting"});
    EXPECT_TRUE(settings->isOnboardingEmailStepEnabled());
    EXPECT_FALSE(settings->useZendeskHelpCenter());
}

TEST_F(SettingsManagerTest, TheTrackingScreenRecordIsTakenWholeOrFallsBackWhole) {
    remote(CorvaneManager::defaultConfiguration());
    auto data = settings->allowTrackingScreen();
    // The checks below dereference the result, so the test must stop here if there is none.
    ASSERT_TRUE(data.has_value());
    EXPECT_FALSE(data->show);
    EXPECT_EQ(data->variant, AllowTrackingVariant::v3);
    EXPECT_EQ(data->titleText, "Take a control with Quorvo");
    EXPECT_TRUE(data->darkMode);

    // A complete record, with values that differ from the defaults checked above, so a fallback
    // could not pass for it.
    PropertyList::Dictionary record{{"show", PropertyList(true)},          {"variation", PropertyList(2)},
                                    {"title_text", PropertyList("T")},     {"details1_text", PropertyList("D1")},
                                    {"details2_text", PropertyList("D2")}, {"use_dark_mode", PropertyList(false)}};
    remote({{"allow_tracking_screen", PropertyList(record)}});
    data = settings->allowTrackingScreen();
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->show);
    EXPECT_EQ(data->variant, AllowTrackingVariant::v2);
    EXPECT_EQ(data->details2Text, "D2");
    EXPECT_FALSE(data->darkMode);

    // One missing field discards the record as a whole: the good title "T" is not kept and filled
    // up from the fallback.
    record.erase("details2_text");
    remote({{"allow_tracking_screen", PropertyList(record)}});
    EXPECT_EQ(settings->allowTrackingScreen(), AllowTrackingViewData::fallback());
    record["details2_text"] = PropertyList("D2");
    // The same holds for a field of the wrong type: all the fields are there again, but the
    // variation is now a text.
    record["variation"] = PropertyList("2");
    remote({{"allow_tracking_screen", PropertyList(record)}});
    EXPECT_EQ(settings->allowTrackingScreen(), AllowTrackingViewData::fallback());

    remote({{"allow_tracking_screen", PropertyList("show")}});
    // A value that is no dictionary gives no data, unlike a faulty dictionary, which gives the
    // fallback; a missing value is treated the same way below.
    EXPECT_EQ(settings->allowTrackingScreen(), std::nullopt);
    remote({});
    EXPECT_EQ(settings->allowTrackingScreen(), std::nullopt);
}

}  // namespace
}  // namespace quorvo::managers
