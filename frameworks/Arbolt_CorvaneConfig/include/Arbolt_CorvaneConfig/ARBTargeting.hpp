#pragma once
// Targeting: a configuration may carry variants for particular devices
// under "__targeting__". Its "priority" names the criteria to try in order
// ("COUNTRY", "LANGUAGE", "OS_VERSION", "NETWORK", "EXPRESSION"; others are
// skipped); the first criterion that yields a variant replaces the whole
// configuration. Malformed targeting never fails: a criterion of the wrong
// shape, a rule that does not parse or a missing device value simply does
// not match, and the configuration stays as it was.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/JSONNode.hpp"

namespace arbolt {

/// What targeting compares: country and region upper-case, language the
/// locale identifier with "-" upper-case, network as the attribution SDK
/// names it, the OS version text.
struct ARBTargetingDevice {
    std::optional<std::string> country;
    std::optional<std::string> region;
    std::optional<std::string> language;
    std::optional<std::string> network;
    std::optional<std::string> osVersion;

    /// The live values: device facts, the stored region header and the
    /// attribution SDK's current network.
    static ARBTargetingDevice current();
};

class ARBTargetingRule {
public:
    enum class Type : unsigned { language = 0, country = 1, osVersion = 2, network = 3, region = 4 };
    enum class Comparison : unsigned {
        equal = 0,
        less = 1,
        greater = 2,
        lessOrEqual = 3,
        greaterOrEqual = 4,
        in = 5,
        notIn = 6,
        notEqual = 7,
    };

    /// Nothing when "id" or "operator" is not one of the known names.
    static std::optional<ARBTargetingRule> ruleWithDictionary(const platform::JSONObject& dictionary);

    Type type = Type::language;
    Comparison compatationType = Comparison::equal;
    std::vector<std::string> value;

    bool isValid(const ARBTargetingDevice& device) const;
    bool isValidLanguage(const ARBTargetingDevice& device) const;
    bool isValidCountry(const ARBTargetingDevice& device) const;
    bool isValidOsVersion(const ARBTargetingDevice& device) const;
    bool isValidNetwork(const ARBTargetingDevice& device) const;
    bool isValidRegion(const ARBTargetingDevice& device) const;
};

class ARBTargetingExpression {
public:
    enum class Condition : unsigned { orCondition = 0, andCondition = 1 };
    using Member = std::variant<ARBTargetingRule, std::shared_ptr<ARBTargetingExpression>>;

    /// Nothing when "condition" is neither "OR" nor "AND".
    static std::shared_ptr<ARBTargetingExpression> expressionWithDictionary(const platform::JSONObject& dictionary);

    unsigned condition = 0;  // 0 OR, 1 AND; anything else never holds
    std::vector<Member> rules;

    bool isValid(const ARBTargetingDevice& device) const;
};

/// The chosen variant, or the configuration unchanged.
platform::JSONObject targetedConfig(const platform::JSONObject& config, const ARBTargetingDevice& device);

// The criteria; each gives nothing when its value has the wrong shape or
// nothing matches.
std::optional<platform::JSONObject> targetedCountryConfig(const platform::JSONNode& value,
                                                          const ARBTargetingDevice& device);
std::optional<platform::JSONObject> targetedLanguageConfig(const platform::JSONNode& value,
                                                           const ARBTargetingDevice& device);
std::optional<platform::JSONObject> targetedOsVersionConfig(const platform::JSONNode& value,
                                                            const ARBTargetingDevice& device);
std::optional<platform::JSONObject> targetedNetworkConfig(const platform::JSONNode& value,
                                                          const ARBTargetingDevice& device);
std::optional<platform::JSONObject> targetedExpressionConfig(const platform::JSONNode& value,
                                                             const ARBTargetingDevice& device);

}  // namespace arbolt
