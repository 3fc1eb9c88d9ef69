/*
 * Chooses which variant of a config applies to the current device. ARBTargetingDevice::current
 * takes a snapshot of country, region, language, network and OS version, and targetedConfig walks
 * the criteria under "__targeting__" in priority order until one yields a variant. Simple criteria
 * look the device value up in a table, while the expression criterion parses a tree of AND/OR
 * expressions and rules and evaluates it against the same snapshot. The snapshot upper-cases
 * country, region and language but not the network, so exact comparisons depend on the letter case
 * used in the config. Without a match the config is returned unchanged.
 */
#include "Arbolt_CorvaneConfig/ARBTargeting.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <string_view>
#include <utility>

#include "Arbolt_DeviceInfo/UIDevice.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"

namespace arbolt {
namespace {

using platform::JSONNode;
using platform::JSONObject;

constexpr std::string_view kRegionKey = "ARBCorvaneRegionKey";

std::string upper(std::string text) {
    // The cast matters: std::toupper is undefined for negative values other than EOF, and a plain
    // char may be negative for non-ASCII bytes.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> upper(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return upper(*text);
}

// Empty pieces are kept and a text without the separator comes back as one piece, so the result is
// never empty. "[12...15)" split at "..." gives "[12" and "15)". The separator must not be empty,
// or the search would never advance.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto found = text.find(separator, start);
        parts.emplace_back(text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        if (found == std::string_view::npos) break;
        start = found + separator.size();
    }
    return parts;
}

std::string joinedWithDash(const std::vector<std::string>& parts, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += '-';
        text += parts[i];
    }
    return text;
}

/// The leading whole number of a text (leading blanks and a sign allowed),
/// 0 when there is none; clamped to the int range.
long long integerValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Capping at each digit keeps a long run of digits from overflowing. The cap is one above
        // INT_MAX so that "-2147483648" survives the negation, while the same number without a
        // sign is clamped to 2147483647 at the end.
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

std::optional<JSONObject> objectOf(const JSONNode* node) {
    if (!node || !node->objectValue()) return std::nullopt;
    return *node->objectValue();
}

// An absent value is in no list, so "in" fails and "not_in" holds for a device whose value is
// unknown.
bool contains(const std::vector<std::string>& list, const std::optional<std::string>& value) {
    return value && std::find(list.begin(), list.end(), *value) != list.end();
}

/// A range text of "OS_VERSION" holds for the major version.
bool rangeHolds(std::string_view range, long long major) {
    // Each part can only rule the version out. For "[12...15)", major 14 is neither below 12 nor
    // at least 15, so the range holds, while 15 is stopped by the second part. A part without a
    // bracket sets no limit, and digits after a dot in a bound are ignored.
    for (const auto& part : split(range, "...")) {
        if (part.empty()) continue;
        if (part.front() == '[') {
            if (major < integerValue(std::string_view(part).substr(1))) return false;
        } else if (part.front() == '(') {
            if (major <= integerValue(std::string_view(part).substr(1))) return false;
        } else if (part.back() == ']') {
            if (major > integerValue(std::string_view(part).substr(0, part.size() - 1))) return false;
        } else if (part.back() == ')') {
            if (major >= integerValue(std::string_view(part).substr(0, part.size() - 1))) return false;
        }
    }
    return true;
}

/// -1, 0 or 1: the device's version against the value, place by place over
/// the device's components (missing value components count as 0).
int compareVersions(std::string_view device, std::string_view value) {
    const auto deviceParts = split(device, ".");
    const auto valueParts = split(value, ".");
    for (std::size_t i = 0; i < deviceParts.size(); ++i) {
        // Components compare as numbers, not text: "17.10" against "17.9" gives 10 > 9 and so 1.
        // "17" against "17.2" gives 0, as the loop ends with the device's only component.
        const auto d = integerValue(deviceParts[i]);
        const auto v = i < valueParts.size() ? integerValue(valueParts[i]) : 0;
        if (d != v) return d < v ? -1 : 1;
    }
    return 0;
}

// Matching is exact and case-sensitive. An unknown id gives nullopt, which makes
// ruleWithDictionary reject the whole rule.
const std::optional<ARBTargetingRule::Type> ruleType(std::string_view id) {
    static constexpr std::array<std::pair<std::string_view, ARBTargetingRule::Type>, 5> table{{
        {"language", ARBTargetingRule::Type::language},
        {"country", ARBTargetingRule::Type::country},
        {"os_version", ARBTargetingRule::Type::osVersion},
        {"network", ARBTargetingRule::Type::network},
        {"region", ARBTargetingRule::Type::region},
    }};
    for (const auto& [name, type] : table) {
        if (name == id) return type;
    }
    return std::nullopt;
}

std::optional<ARBTargetingRule::Comparison> comparison(std::string_view name) {
    using C = ARBTargetingRule::Comparison;
    static constexpr std::array<std::pair<std::string_view, C>, 8> table{{
        {"equal", C::equal},
        {"less", C::less},
        {"less_or_equal", C::lessOrEqual},
        {"greater", C::greater},
        {"greater_or_equal", C::greaterOrEqual},
        {"in", C::in},
        {"not_in", C::notIn},
        {"not_equal", C::notEqual},
    }};
    for (const auto& [text, value] : table) {
        if (text == name) return value;
    }
    return std::nullopt;
}

}  // namespace

ARBTargetingDevice ARBTargetingDevice::current() {
    ARBTargetingDevice device;
    device.country = upper(UIDevice::countryCode());
    if (auto region = platform::UserDefaults::standard()->object(kRegionKey); region && region->stringValue()) {
        device.region = upper(*region->stringValue());
    }
    if (auto identifier = UIDevice::localeIdentifier()) {
        // A locale identifier such as "en_US" becomes "EN-US", the dash form that the language
        // checks split on.
        std::replace(identifier->begin(), identifier->end(), '_', '-');
        device.language = upper(*identifier);
    }
    // The network keeps its reported case, since its two users need different ones: isValidNetwork
    // upper-cases it and targetedNetworkConfig lower-cases it.
    if (const auto attribution = platform::services::Adjust::attribution()) device.network = attribution->network;
    device.osVersion = UIDevice::osVersion();
    return device;
}

// Rules.

std::optional<ARBTargetingRule> ARBTargetingRule::ruleWithDictionary(const JSONObject& dictionary) {
    const auto* id = dictionary.find("id");
    const auto* op = dictionary.find("operator");
    if (!id || !id->stringValue() || !op || !op->stringValue()) return std::nullopt;
    const auto type = ruleType(*id->stringValue());
    const auto compared = comparison(*op->stringValue());
    if (!type || !compared) return std::nullopt;
    ARBTargetingRule rule;
    rule.type = *type;
    rule.compatationType = *compared;
    // A single string and an array both end up as a list, and array elements that are not strings
    // are dropped. A missing value does not reject the rule but leaves the list empty, which the
    // checks handle.
    if (const auto* value = dictionary.find("value")) {
        if (const auto* text = value->stringValue()) {
            rule.value.push_back(*text);
        } else if (const auto* array = value->arrayValue()) {
            for (const auto& element : *array) {
                if (const auto* text = element.stringValue()) rule.value.push_back(*text);
            }
        }
    }
    return rule;
}

bool ARBTargetingRule::isValid(const ARBTargetingDevice& device) const {
    switch (type) {
        case Type::language: return isValidLanguage(device);
        case Type::country: return isValidCountry(device);
        case Type::osVersion: return isValidOsVersion(device);
        case Type::network: return isValidNetwork(device);
        case Type::region: return isValidRegion(device);
    }
    return false;
}

namespace {

/// Country, region and network: membership is exact; every other operator
/// is equality with the first value upper-cased ("not_equal" its negation).
bool plainRuleHolds(const ARBTargetingRule& rule, const std::optional<std::string>& deviceValue) {
    using C = ARBTargetingRule::Comparison;
    // Membership is settled before the empty check, so with an empty list "in" is false and
    // "not_in" is true.
    switch (rule.compatationType) {
        case C::in: return contains(rule.value, deviceValue);
        case C::notIn: return !contains(rule.value, deviceValue);
        default: break;
    }
    if (rule.value.empty()) return false;
    // Device values from current() or isValidNetwork arrive upper-cased, so only the rule value is
    // converted: "us" equals a device's "US" here, whereas the membership tests above take list
    // entries as written.
    const bool equal = deviceValue && *deviceValue == upper(rule.value.front());
    return rule.compatationType == C::notEqual ? !equal : equal;
}

}  // namespace

bool ARBTargetingRule::isValidCountry(const ARBTargetingDevice& device) const {
    return plainRuleHolds(*this, device.country);
}

bool ARBTargetingRule::isValidRegion(const ARBTargetingDevice& device) const {
    return plainRuleHolds(*this, device.region);
}

bool ARBTargetingRule::isValidNetwork(const ARBTargetingDevice& device) const {
    return plainRuleHolds(*this, upper(device.network));
}

bool ARBTargetingRule::isValidLanguage(const ARBTargetingDevice& device) const {
    switch (compatationType) {
        case Comparison::in: return contains(value, device.language);
        case Comparison::notIn: return !contains(value, device.language);
        default: break;
    }
    if (value.empty()) return false;
    if (compatationType == Comparison::notEqual) return !device.language || *device.language != value.front();
    if (!device.language) return false;
    const auto wanted = upper(value.front());
    const auto parts = split(*device.language, "-");
    // Equality also accepts a less specific tag. A device with "EN-US" is tried as "EN-US" and
    // then as "EN", so a rule value "en" holds on the second pass.
    for (std::size_t count = parts.size(); count > 0; --count) {
        if (joinedWithDash(parts, count) == wanted) return true;
    }
    return false;
}

bool ARBTargetingRule::isValidOsVersion(const ARBTargetingDevice& device) const {
    switch (compatationType) {
        case Comparison::in: return contains(value, device.osVersion);
        case Comparison::notIn: return !contains(value, device.osVersion);
        default: break;
    }
    if (value.empty()) return false;
    // Equality compares the text, so "17.0" and "17" differ here even though the ordering
    // operators treat them as the same version.
    if (compatationType == Comparison::equal) return device.osVersion && *device.osVersion == value.front();
    if (compatationType == Comparison::notEqual) return !device.osVersion || *device.osVersion != value.front();
    if (!device.osVersion) return false;
    const int order = compareVersions(*device.osVersion, value.front());
    switch (compatationType) {
        case Comparison::less: return order < 0;
        case Comparison::greater: return order > 0;
        case Comparison::lessOrEqual: return order <= 0;
        case Comparison::greaterOrEqual: return order >= 0;
        default: return false;
    }
}

// Expressions.

std::shared_ptr<ARBTargetingExpression> ARBTargetingExpression::expressionWithDictionary(const JSONObject& dictionary) {
    // The condition is what marks an object as an expression. Returning nullptr without a valid
    // one lets the member loop below try the same object as a rule.
    const auto* condition = dictionary.find("condition");
    if (!condition || !condition->stringValue()) return nullptr;
    auto expression = std::make_shared<ARBTargetingExpression>();
    if (*condition->stringValue() == "OR") {
        expression->condition = static_cast<unsigned>(Condition::orCondition);
    } else if (*condition->stringValue() == "AND") {
        expression->condition = static_cast<unsigned>(Condition::andCondition);
    } else {
        return nullptr;
    }
    const auto* rules = dictionary.find("rules");
    if (!rules || !rules->arrayValue()) return expression;
    for (const auto& member : *rules->arrayValue()) {
        const auto* object = member.objectValue();
        if (!object) continue;
        // An object with both a valid condition and rule fields is taken as an expression, because
        // that is tried first. A member that parses as neither is left out, and the rest decide
        // the result.
        if (auto nested = expressionWithDictionary(*object)) {
            expression->rules.emplace_back(std::move(nested));
        } else if (auto rule = ARBTargetingRule::ruleWithDictionary(*object)) {
            expression->rules.emplace_back(std::move(*rule));
        }
    }
    return expression;
}

bool ARBTargetingExpression::isValid(const ARBTargetingDevice& device) const {
    const auto memberHolds = [&device](const Member& member) {
        if (const auto* rule = std::get_if<ARBTargetingRule>(&member)) return rule->isValid(device);
        const auto& nested = std::get<std::shared_ptr<ARBTargetingExpression>>(member);
        return nested && nested->isValid(device);
    };
    if (condition == static_cast<unsigned>(Condition::andCondition)) {
        return std::all_of(rules.begin(), rules.end(), memberHolds);
    }
    if (condition == static_cast<unsigned>(Condition::orCondition)) {
        // std::any_of is false for no elements, so the explicit test is needed to make an empty OR
        // hold, as an empty AND does through std::all_of.
        return rules.empty() || std::any_of(rules.begin(), rules.end(), memberHolds);
    }
    return false;
}

// Criteria.

std::optional<JSONObject> targetedCountryConfig(const JSONNode& value, const ARBTargetingDevice& device) {
    const auto* table = value.objectValue();
    if (!table || !device.country) return std::nullopt;
    // Keys are matched exactly, so with a device from current() the table needs upper-case country
    // codes such as "US".
    return objectOf(table->find(*device.country));
}

std::optional<JSONObject> targetedLanguageConfig(const JSONNode& value, const ARBTargetingDevice& device) {
    const auto* table = value.objectValue();
    if (!table || !device.language) return std::nullopt;
    const auto parts = split(*device.language, "-");
    for (std::size_t count = parts.size(); count > 0; --count) {
        // The longest prefix wins: "EN-US" is looked up before "EN". A key that is found ends the
        // search even when its entry is not an object, and the result is then nullopt.
        if (const auto* entry = table->find(joinedWithDash(parts, count))) return objectOf(entry);
    }
    return std::nullopt;
}

std::optional<JSONObject> targetedOsVersionConfig(const JSONNode& value, const ARBTargetingDevice& device) {
    const auto* table = value.objectValue();
    if (!table || !device.osVersion) return std::nullopt;
    const auto major = integerValue(*device.osVersion);
    // Ranges are tried in the table's own iteration order and the first that holds decides, so
    // overlapping ranges depend on that order. Only the major version counts: "17.4" is tested as
    // 17.
    for (const auto& [range, entry] : *table) {
        if (rangeHolds(range, major)) return objectOf(&entry);
    }
    return std::nullopt;
}

std::optional<JSONObject> targetedNetworkConfig(const JSONNode& value, const ARBTargetingDevice& device) {
    const auto* table = value.objectValue();
    if (!table || !device.network) return std::nullopt;
    // Table keys for networks have to be lower-case, unlike those for countries and languages.
    return objectOf(table->find(lower(*device.network)));
}

std::optional<JSONObject> targetedExpressionConfig(const JSONNode& value, const ARBTargetingDevice& device) {
    const auto* entries = value.arrayValue();
    if (!entries) return std::nullopt;
    for (const auto& entry : *entries) {
        const auto* object = entry.objectValue();
        if (!object) continue;
        const auto* expressionNode = object->find("expression");
        const auto* config = object->find("config");
        if (!expressionNode || !expressionNode->objectValue() || !config || !config->objectValue()) continue;
        const auto expression = ARBTargetingExpression::expressionWithDictionary(*expressionNode->objectValue());
        if (expression && expression->isValid(device)) return *config->objectValue();
    }
    return std::nullopt;
}

// Returns either one variant in full or the config as given, with "__targeting__" still in it; the
// two are not merged. Take priority "COUNTRY" then "LANGUAGE" and a device with "US" and "EN-US":
// if the country table holds only "DE" and the language table holds an object under "EN", the
// first criterion gives nullopt and the second supplies the variant.
JSONObject targetedConfig(const JSONObject& config, const ARBTargetingDevice& device) {
    const auto* targeting = config.find("__targeting__");
    if (!targeting || !targeting->objectValue()) return config;
    const auto& criteria = *targeting->objectValue();
    const auto* priority = criteria.find("priority");
    if (!priority || !priority->arrayValue()) return config;
    using Criterion = std::optional<JSONObject> (*)(const JSONNode&, const ARBTargetingDevice&);
    static constexpr std::array<std::pair<std::string_view, Criterion>, 5> table{{
        {"COUNTRY", targetedCountryConfig},
        {"LANGUAGE", targetedLanguageConfig},
        {"OS_VERSION", targetedOsVersionConfig},
        {"NETWORK", targetedNetworkConfig},
        {"EXPRESSION", targetedExpressionConfig},
    }};
    for (const auto& nameNode : *priority->arrayValue()) {
        const auto* name = nameNode.stringValue();
        if (!name) continue;
        for (const auto& [criterionName, criterion] : table) {
            if (criterionName != *name) continue;
            const auto* criterionValue = criteria.find(criterionName);
            // The break leaves only the table loop, so a criterion without data, like one that
            // yields no variant, passes the turn to the next priority name.
            if (!criterionValue) break;
            if (auto variant = criterion(*criterionValue, device)) return std::move(*variant);
            break;
        }
    }
    return config;
}

}  // namespace arbolt
