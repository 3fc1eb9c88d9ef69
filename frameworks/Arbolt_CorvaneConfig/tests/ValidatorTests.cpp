// Schema validation of a saved configuration.
#include <gtest/gtest.h>

#include "Arbolt_CorvaneConfig/ARBConfigValidator.hpp"
#include "Arbolt_Log/ARBLogSettings.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/testing/World.hpp"

namespace arbolt {
namespace {

// The result of the parse is dereferenced unchecked, so the text must be valid JSON with an object
// at its top level.
platform::JSONObject validatorJSON(std::string_view text) {
    return *platform::JSONSerialization::jsonObject(text).objectValue();
}

class Validator : public ::testing::Test {
protected:
    // The log switch is shared beyond a single test, so the destructor turns it off again;
    // otherwise later tests would run with logging on.
    Validator() { ARBLogSettings::setSharedIsEnabled(true); }
    ~Validator() override { ARBLogSettings::setSharedIsEnabled(false); }

    platform::test::World world;
};

TEST_F(Validator, AnEmptySchemaAcceptsEveryConfiguration) {
    EXPECT_FALSE(ARBConfigValidator::invalidReasonsFor(validatorJSON(R"({"a":null,"b":[1]})"), {}));
}

TEST_F(Validator, AFailingConfigurationGivesTheRuleAndThePathOfEachFailure) {
    const auto schema = validatorJSON(R"({"type":"object","required":["paywall"],
        "properties":{"steps":{"type":"integer","minimum":1}}})");
    EXPECT_FALSE(ARBConfigValidator::invalidReasonsFor(validatorJSON(R"({"paywall":"x","steps":2})"), schema));
    // This object breaks two rules: "paywall" is missing and 0 is below the minimum of 1. With a
    // rule and a path for each failure, that makes at least four entries and an even count.
    const auto reasons = ARBConfigValidator::invalidReasonsFor(validatorJSON(R"({"steps":0})"), schema);
    ASSERT_TRUE(reasons);
    ASSERT_GE(reasons->size(), 4u);
    ASSERT_EQ(reasons->size() % 2, 0u);
    bool sawStepsPath = false;
    // Paths sit at the odd indexes, after their rules. One mention of "steps" is enough, since the
    // other failure concerns "paywall".
    for (std::size_t i = 1; i < reasons->size(); i += 2) sawStepsPath |= (*reasons)[i].find("steps") != std::string::npos;
    EXPECT_TRUE(sawStepsPath);
    EXPECT_TRUE(world.console().contains("[Corvane] Invalid config. Reasons: "));
}

TEST_F(Validator, AnUnusableSchemaLeavesEveryConfigurationValidAndIsLogged) {
    const auto schema = validatorJSON(R"({"type":"object","properties":{"a":{"$ref":"#/definitions/missing"}}})");
    // The "$ref" names a definition the schema lacks. The result is the same as for a valid
    // configuration, so only the console line below tells the two apart.
    EXPECT_FALSE(ARBConfigValidator::invalidReasonsFor(validatorJSON(R"({"a":1})"), schema));
    EXPECT_TRUE(world.console().contains("[Corvane] Invalid schema: "));
}

}  // namespace
}  // namespace arbolt
