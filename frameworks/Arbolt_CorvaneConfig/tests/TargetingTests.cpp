// Targeting: the order of the criteria, each criterion's lookup, and the
// rules and expressions against fixed device values.
#include <gtest/gtest.h>

#include "Arbolt_CorvaneConfig/ARBTargeting.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/testing/World.hpp"

namespace arbolt {
namespace {

using platform::JSONNode;
using platform::JSONObject;

// Only for texts known to be JSON objects, as the result is dereferenced without a check.
JSONObject targetingJSON(std::string_view text) {
    return *platform::JSONSerialization::jsonObject(text).objectValue();
}

// The common device: country US, language EN-US, system 16.4, with neither region nor network.
// Tests copy it and change the one value they are about.
ARBTargetingDevice usDevice() {
    return ARBTargetingDevice{"US", std::nullopt, "EN-US", std::nullopt, "16.4"};
}

// A rule that does not parse fails the test here as well as returning false; otherwise a misspelt
// rule would pass wherever false is expected.
bool ruleHolds(std::string_view rule, const ARBTargetingDevice& device = usDevice()) {
    const auto parsed = ARBTargetingRule::ruleWithDictionary(targetingJSON(rule));
    EXPECT_TRUE(parsed) << rule;
    return parsed && parsed->isValid(device);
}

// Names the configuration that won. It is nullopt both when there is no name and when the name is
// not a string, so tests that expect no match use a base without one.
std::optional<std::string> chosen(const JSONObject& config) {
    const auto* name = config.find("name");
    return name && name->stringValue() ? std::optional<std::string>(*name->stringValue()) : std::nullopt;
}

// The whole object is compared, so the "__targeting__" entry must also remain when nothing is
// chosen. Unknown criteria in the priority list are passed over, and so are values of the wrong
// shape: an array for COUNTRY, a text where LANGUAGE should give an object, an object where
// EXPRESSION should give an array.
TEST(Targeting, WithoutTargetingOrPriorityTheConfigurationStaysWhole) {
    const auto plain = targetingJSON(R"js({"name":"base"})js");
    EXPECT_EQ(targetedConfig(plain, usDevice()), plain);
    const auto noPriority = targetingJSON(R"js({"name":"base","__targeting__":{"COUNTRY":{"US":{"name":"us"}}}})js");
    EXPECT_EQ(targetedConfig(noPriority, usDevice()), noPriority);
    const auto nothingMatches =
        targetingJSON(R"js({"name":"base","__targeting__":{"priority":["COUNTRY","OTHER"],"COUNTRY":{"FR":{"name":"fr"}}}})js");
    EXPECT_EQ(targetedConfig(nothingMatches, usDevice()), nothingMatches);
    const auto wrongShapes = targetingJSON(
        R"js({"name":"base","__targeting__":{"priority":["COUNTRY","LANGUAGE","EXPRESSION"],"COUNTRY":["US"],"LANGUAGE":{"EN":"text"},"EXPRESSION":{"x":1}}})js");
    EXPECT_EQ(targetedConfig(wrongShapes, usDevice()), wrongShapes);
}

// A criterion that gives nothing hands over to the next one. NETWORK is first, but without an
// attribution COUNTRY decides; once the network is "Facebook" it is found under the key "facebook"
// and wins.
TEST(Targeting, CriteriaAreTriedInTheConfigurationsOrder) {
    const auto config = targetingJSON(R"js({"name":"base","__targeting__":{
        "priority":["NETWORK","COUNTRY","LANGUAGE"],
        "NETWORK":{"facebook":{"name":"fb"}},
        "COUNTRY":{"US":{"name":"us"}},
        "LANGUAGE":{"EN":{"name":"en"}}}})js");
    EXPECT_EQ(chosen(targetedConfig(config, usDevice())), "us");  // no attribution network yet
    auto attributed = usDevice();
    attributed.network = "Facebook";
    EXPECT_EQ(chosen(targetedConfig(config, attributed)), "fb");  // looked up lower-case
}

// Parts are cut from the end until a key fits: EN-US is not listed but EN is, and ZH-HANS-CN stops
// at ZH-HANS. DE-DE and DE are both missing, so no configuration is chosen.
TEST(Targeting, LanguageFallsBackFromTheFullIdentifierToItsPrefixes) {
    const auto config = targetingJSON(R"js({"__targeting__":{"priority":["LANGUAGE"],
        "LANGUAGE":{"EN":{"name":"en"},"ZH-HANS":{"name":"zh-hans"}}}})js");
    EXPECT_EQ(chosen(targetedConfig(config, usDevice())), "en");
    auto chinese = usDevice();
    chinese.language = "ZH-HANS-CN";
    EXPECT_EQ(chosen(targetedConfig(config, chinese)), "zh-hans");
    auto german = usDevice();
    german.language = "DE-DE";
    EXPECT_FALSE(chosen(targetedConfig(config, german)));
}

// Square brackets include the bound, round ones exclude it, and a missing upper bound leaves the
// range open. Version 13.7 counts as 13 and lies in [13...15). For 15.1, 15 is outside that range
// but above 13, so "(13..." takes it. 12.5 fits neither and falls to "any".
TEST(Targeting, OsVersionRangesBoundTheMajorVersionAndTheFirstMatchingKeyWins) {
    // The js delimiter is needed here: a range key such as "[13...15)" contains a parenthesis
    // followed by a quote, which would end a plain raw string early.
    const auto config = targetingJSON(R"js({"__targeting__":{"priority":["OS_VERSION"],
        "OS_VERSION":{"[13...15)":{"name":"13-14"},"(13...":{"name":"14+"},"any":{"name":"any"}}}})js");
    const auto forVersion = [&](const char* version) {
        auto device = usDevice();
        device.osVersion = version;
        return chosen(targetedConfig(config, device));
    };
    EXPECT_EQ(forVersion("13.7"), "13-14");
    EXPECT_EQ(forVersion("14.0"), "13-14");  // both match: the enumeration order decides
    EXPECT_EQ(forVersion("15.1"), "14+");
    EXPECT_EQ(forVersion("12.5"), "any");
    // These two cases show that only the major number is compared. 16.4 counts as 16 and is inside
    // (15...16], while 15.9 counts as 15 and is excluded; comparing full versions would reverse
    // both results.
    const auto closed = targetingJSON(R"js({"__targeting__":{"priority":["OS_VERSION"],"OS_VERSION":{"(15...16]":{"name":"16"}}}})js");
    auto device = usDevice();
    EXPECT_EQ(chosen(targetedConfig(closed, device)), "16");
    device.osVersion = "15.9";
    EXPECT_FALSE(chosen(targetedConfig(closed, device)));
}

// Each of the first three entries drops out for its own reason: the country is not France, the
// condition XOR is unknown, and the third expression holds but its config is not an object. The
// fourth wins: "en" is a prefix of EN-US, and in the nested OR 16.4 is not less than 16 but does
// satisfy "at least 16.4".
TEST(Targeting, ExpressionsGiveTheFirstEntryWhoseExpressionHolds) {
    const auto config = targetingJSON(R"js({"__targeting__":{"priority":["EXPRESSION"],"EXPRESSION":[
        {"expression":{"condition":"AND","rules":[{"id":"country","operator":"equal","value":"fr"}]},"config":{"name":"fr"}},
        {"expression":{"condition":"XOR","rules":[]},"config":{"name":"never"}},
        {"expression":{"condition":"OR","rules":[{"id":"country","operator":"in","value":["DE","US"]}]},"config":"not an object"},
        {"expression":{"condition":"AND","rules":[
            {"id":"language","operator":"equal","value":"en"},
            {"condition":"OR","rules":[{"id":"os_version","operator":"less","value":"16"},{"id":"os_version","operator":"greater_or_equal","value":"16.4"}]}]},
         "config":{"name":"en-16.4"}}]}})js");
    EXPECT_EQ(chosen(targetedConfig(config, usDevice())), "en-16.4");
}

// An expression with no rules holds, even under OR. One whose only rule has an unknown id such as
// "planet" gives the same result as an empty list. Conditions are matched by exact case, so "and"
// yields no expression at all.
TEST(Targeting, ExpressionEdgeCases) {
    const auto holds = [](std::string_view text) {
        const auto expression = ARBTargetingExpression::expressionWithDictionary(targetingJSON(text));
        EXPECT_TRUE(expression) << text;
        return expression && expression->isValid(usDevice());
    };
    EXPECT_TRUE(holds(R"js({"condition":"AND"})js"));
    EXPECT_TRUE(holds(R"js({"condition":"OR","rules":[]})js"));
    EXPECT_TRUE(holds(R"js({"condition":"OR","rules":[{"id":"planet","operator":"equal","value":"earth"}]})js"));
    EXPECT_FALSE(holds(R"js({"condition":"OR","rules":[{"id":"country","operator":"equal","value":"FR"}]})js"));
    EXPECT_FALSE(holds(R"js({"condition":"AND","rules":[{"id":"country","operator":"equal","value":"US"},{"id":"country","operator":"equal","value":"FR"}]})js"));
    EXPECT_FALSE(ARBTargetingExpression::expressionWithDictionary(targetingJSON(R"js({"condition":"and"})js")));
    EXPECT_FALSE(ARBTargetingRule::ruleWithDictionary(targetingJSON(R"js({"id":"country","operator":"like","value":"US"})js")));
    // Set by hand because parsing refuses unknown conditions; evaluation must still answer false
    // for such a number.
    ARBTargetingExpression unknown;
    unknown.condition = 7;
    EXPECT_FALSE(unknown.isValid(usDevice()));
}

// Each operator's meaning depends on the field. With no region or network known, the positive
// operators fail and the negative ones hold. Versions are compared place by place, as many places
// as the device has: 16.4 against 16.4.1 compares 16 and 4 only, finds them equal, and so is not
// less.
TEST(Targeting, RuleOperatorsAgainstTheDeviceValues) {
    struct Case {
        const char* rule;
        bool holds;
    };
    const std::vector<Case> cases{
        {R"js({"id":"country","operator":"less","value":"us"})js", true},  // order operators mean equality
        {R"js({"id":"country","operator":"in","value":["us","CA"]})js", false},  // membership is exact
        {R"js({"id":"country","operator":"not_in","value":["CA"]})js", true},
        {R"js({"id":"country","operator":"not_equal","value":"US"})js", false},
        {R"js({"id":"region","operator":"in","value":["US-CA"]})js", false},  // no region header yet
        {R"js({"id":"region","operator":"equal","value":"US-CA"})js", false},
        {R"js({"id":"region","operator":"not_in","value":["US-CA"]})js", true},
        {R"js({"id":"region","operator":"not_equal","value":"US-CA"})js", true},
        {R"js({"id":"language","operator":"equal","value":"en"})js", true},  // a prefix of EN-US
        {R"js({"id":"language","operator":"greater","value":"en-us"})js", true},
        {R"js({"id":"language","operator":"not_equal","value":"en-us"})js", true},  // compared exactly
        {R"js({"id":"language","operator":"not_equal","value":"EN-US"})js", false},
        {R"js({"id":"os_version","operator":"less","value":"17"})js", true},
        {R"js({"id":"os_version","operator":"greater","value":"15.9"})js", true},
        {R"js({"id":"os_version","operator":"less_or_equal","value":"16.4"})js", true},
        {R"js({"id":"os_version","operator":"greater_or_equal","value":"16.5"})js", false},
        {R"js({"id":"os_version","operator":"less","value":"16.4.1"})js", false},  // only the device's places count
        {R"js({"id":"os_version","operator":"equal","value":"16.4"})js", true},
        {R"js({"id":"os_version","operator":"in","value":["16.3","16.4"]})js", true},
        {R"js({"id":"network","operator":"equal","value":"organic"})js", false},
        {R"js({"id":"country","operator":"equal","value":[]})js", false},
        {R"js({"id":"country","operator":"not_in","value":[]})js", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ruleHolds(c.rule), c.holds) << c.rule;

    // The same region and network rules that failed in the table hold once the device has these
    // values; the network is compared without regard to case.
    auto attributed = usDevice();
    attributed.region = "US-CA";
    attributed.network = "Organic";
    EXPECT_TRUE(ruleHolds(R"js({"id":"region","operator":"in","value":["US-CA"]})js", attributed));
    EXPECT_TRUE(ruleHolds(R"js({"id":"network","operator":"equal","value":"organic"})js", attributed));
}

// The world must exist before the defaults and the attribution are set, since current() reads them
// live. The stored region "br-sp" comes back in upper case, the form the rules above compare with.
// The network keeps its case here and is lowered only when it is looked up. Language and version
// are checked for presence alone.
TEST(Targeting, TheLiveDeviceValuesComeFromTheDeviceTheRegionHeaderAndTheAttribution) {
    platform::test::World world;
    world.updateProfile([](auto& p) {
        p.localeIdentifier = "pt_BR";
        p.systemVersion = "16.4";
    });
    platform::UserDefaults::standard()->set(platform::PropertyList("br-sp"), "ARBCorvaneRegionKey");
    auto attribution = std::make_shared<platform::services::ADJAttribution>();
    attribution->network = "Google Ads";
    platform::services::Adjust::setAttribution(attribution);
    const auto device = ARBTargetingDevice::current();
    EXPECT_EQ(device.region, "BR-SP");
    EXPECT_EQ(device.network, "Google Ads");
    EXPECT_TRUE(device.language);
    EXPECT_TRUE(device.osVersion);
}

}  // namespace
}  // namespace arbolt
