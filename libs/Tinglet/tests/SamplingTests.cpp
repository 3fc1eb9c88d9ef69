// Sampling rules and the set-up answer: verdicts, the first-applicable walk,
// lenient and strict reading.
#include <gtest/gtest.h>

#include "Tinglet/ErrorInfo.hpp"
#include "Tinglet/SetupResponse.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace tinglet {
namespace {

using Rule = SamplingRule;
using Severity = DebugEvent::Severity;

DebugEventWithMetadata eventWith(std::vector<std::string> categories, Severity severity = Severity::info) {
    DebugEventWithMetadata event;
    event.categories = std::move(categories);
    event.severity = severity;
    return event;
}

// The three user facts a rule may look at. A default User is neither premium nor wrenlet and is in
// no experiment.
struct User {
    bool premium = false;
    bool wrenlet = false;
    std::vector<std::string> experiments;
};

// An empty result means that the rule does not apply, which is different from false: false ends
// the walk over the rules, empty passes on to the next one.
std::optional<bool> verdict(const Rule& rule, const DebugEventWithMetadata& event, const User& user = {}) {
    return rule.decision(event, user.premium, user.wrenlet, user.experiments);
}

// Category rules are matched against the segments joined by slashes, here
// "tinglet_meta/network/setup/failed".
const std::vector<std::string> setupFailed{"tinglet_meta", "network", "setup", "failed"};

TEST(SamplingRule, VerdictTable) {
    const User staff{false, true, {}};
    const User premium{true, false, {}};
    const User inExperiment{false, false, {"onboarding_test/2"}};
    // Only the rule's entry is lowercased. "Onboarding_Test/2" in a rule therefore finds the
    // lowercase name above, but no entry can match this user, whose name keeps its capitals.
    const User upperExperiment{false, false, {"Onboarding_Test/2"}};
    const User umlautExperiment{false, false, {"über_test/1"}};
    const std::optional<bool> none;
    // One row pairs a rule with an event and a user; expected is empty where the rule must not
    // apply.
    struct Case {
        const char* name;
        Rule rule;
        DebugEventWithMetadata event;
        User user;
        std::optional<bool> expected;
    };
    // "meta/net" spans the slash after the first segment, and "twork/se" starts and ends inside
    // segments, so matching is by substring of the joined text. With zzz, setup and net, the first
    // entry is absent and setup decides true before net is reached. An empty entry name never
    // matches, although an empty string is part of every text. In an "and" rule, one part that
    // does not apply makes the whole not apply, even beside a part that would say false; an empty
    // "and" is true.
    const Case cases[] = {
        {"wrenlets staff", Rule::wrenlets(false), eventWith({}), staff, false},
        {"wrenlets other", Rule::wrenlets(true), eventWith({}), {}, none},
        {"premium", Rule::premiumUsers(false), eventWith({}), premium, false},
        {"premium other", Rule::premiumUsers(false), eventWith({}), {}, none},
        {"standard", Rule::standard(true), eventWith({}), {}, true},
        {"category case-insensitive", Rule::categories({{"Network", false}}), eventWith(setupFailed), {}, false},
        {"category across segments", Rule::categories({{"meta/net", true}}), eventWith(setupFailed), {}, true},
        {"category inside segments", Rule::categories({{"twork/se", true}}), eventWith(setupFailed), {}, true},
        {"category Unicode case-insensitive", Rule::categories({{"ÜBER", true}}), eventWith({"über", "Straße"}), {},
         true},
        {"category Unicode in the event", Rule::categories({{"straße/ärger", true}}), eventWith({"STRASSE", "STRAẞE", "ÄRGER"}),
         {}, true},
        {"category first match wins", Rule::categories({{"zzz", false}, {"setup", true}, {"net", false}}),
         eventWith(setupFailed), {}, true},
        {"category empty name", Rule::categories({{"", true}}), eventWith(setupFailed), {}, none},
        {"category no categories", Rule::categories({{"a", true}}), eventWith({}), {}, none},
        {"category empty list", Rule::categories({}), eventWith(setupFailed), {}, none},
        {"experiment lowercased entry", Rule::experiments({{"Onboarding_Test/2", true}}), eventWith({}), inExperiment,
         true},
        {"experiment Unicode entry", Rule::experiments({{"ÜBER_TEST/1", true}}), eventWith({}), umlautExperiment,
         true},
        {"experiment user text not lowercased", Rule::experiments({{"onboarding_test/2", true}}), eventWith({}),
         upperExperiment, none},
        {"severity first entry", Rule::severity({{Severity::error, false}, {Severity::error, true}}),
         eventWith({}, Severity::error), {}, false},
        {"severity no match", Rule::severity({{Severity::info, true}}), eventWith({}, Severity::error), {}, none},
        {"and all true", Rule::andRule({Rule::wrenlets(true), Rule::standard(true)}), eventWith({}), staff, true},
        {"and one false", Rule::andRule({Rule::wrenlets(true), Rule::standard(false)}), eventWith({}), staff, false},
        {"and not applicable propagates", Rule::andRule({Rule::wrenlets(true), Rule::standard(false)}), eventWith({}),
         {}, none},
        {"and empty", Rule::andRule({}), eventWith({}), {}, true},
        {"and nested", Rule::andRule({Rule::andRule({Rule::severity({{Severity::info, true}})})}), eventWith({}), {},
         true},
    };
    for (const auto& c : cases) {
        // The row's name is printed on failure, since the values alone would not tell which row it
        // was.
        EXPECT_EQ(verdict(c.rule, c.event, c.user), c.expected) << c.name;
    }
}

TEST(SetupResponse, FirstApplicableRuleDecidesAndNoneMeansFalse) {
    const auto event = eventWith(setupFailed);
    // Nothing is sent by default: an empty rule list gives false, and so does a list in which no
    // rule applies, as on the next line.
    EXPECT_FALSE((SetupResponse{5, {}}.shouldSend(event, false, false, {})));
    EXPECT_FALSE((SetupResponse{5, {Rule::wrenlets(true)}}.shouldSend(event, false, false, {})));

    // Order matters: a premium user is refused by the first rule before the standard rule is
    // reached, while for others the first rule does not apply and the second allows the event.
    SetupResponse premiumFirst{5, {Rule::premiumUsers(false), Rule::standard(true)}};
    EXPECT_FALSE(premiumFirst.shouldSend(event, true, false, {}));
    EXPECT_TRUE(premiumFirst.shouldSend(event, false, false, {}));

    // For staff the "and" rule gives true and ends the walk. For others its first part does not
    // apply, so the whole rule is passed over and standard(false) decides.
    SetupResponse staffOnly{5, {Rule::andRule({Rule::wrenlets(true), Rule::standard(true)}), Rule::standard(false)}};
    EXPECT_TRUE(staffOnly.shouldSend(event, false, true, {}));
    EXPECT_FALSE(staffOnly.shouldSend(event, false, false, {}));
}

TEST(SetupResponse, RulesRoundTripInTheirJSONForm) {
    // Covers every kind of rule used in this file, a nested empty "and", and an interval with a
    // fraction that must survive the trip.
    SetupResponse response{
        2.5,
        {Rule::wrenlets(true), Rule::premiumUsers(false), Rule::categories({{"net", true}}),
         Rule::experiments({{"e/1", false}}), Rule::severity({{Severity::critical, true}}), Rule::standard(true),
         Rule::andRule({Rule::standard(true), Rule::andRule({})})}};
    const std::string text = platform::JSONEncoder().encodeToString(response);
    // The searched text has no spaces and puts name before value, so it also pins the compact
    // layout and the key order.
    EXPECT_NE(text.find(R"({"name":"severity","value":[{"name":"critical","value":true}]})"), std::string::npos);
    EXPECT_NE(text.find(R"({"name":"and","value":[)"), std::string::npos);
    auto back = platform::JSONDecoder().decode<SetupResponse>(std::string_view(text));
    EXPECT_EQ(back, response);
    // Equal answers must have equal hashes, or they could not serve as keys in a hash table.
    EXPECT_EQ(back.hashValue(), response.hashValue());
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash taken from the raw bits would
    // break that rule.
    EXPECT_EQ((SetupResponse{0.0, {}}).hashValue(), (SetupResponse{-0.0, {}}).hashValue());
}

TEST(SetupResponse, LenientReadingKeepsGoodRulesAndCollectsErrors) {
    // The first six rules each fail for a different reason and the last two are good. The unknown
    // key "extra" is ignored and does not spoil its rule.
    auto decoded = platform::JSONDecoder().decode<DecodedSetupResponse>(std::string_view(R"({
        "send_next_batch_interval": 30,
        "rules": [
            {"name": "wrenlet", "value": true},
            {"name": "standard"},
            {"name": "severity", "value": [{"name": "fatal", "value": true}]},
            {"name": "and", "value": [{"name": "standard", "value": true}, {"name": "nope", "value": 1}]},
            7,
            {"value": true},
            {"name": "categories", "value": [{"name": "net", "value": false}]},
            {"name": "standard", "value": true, "extra": 1}
        ]})"));
    EXPECT_EQ(decoded.setupResponse.sendNextBatchInterval, 30);
    // The good rules keep their relative order, which matters because the first applicable rule
    // decides.
    EXPECT_EQ(decoded.setupResponse.rules,
              (std::vector<Rule>{Rule::categories({{"net", false}}), Rule::standard(true)}));
    // One error for each failed rule, in list order, so error i below belongs to rule i. A bad
    // sub-rule adds no error of its own beside that of the rule around it.
    ASSERT_EQ(decoded.rulesErrors.size(), 6u);
    // errorAs gives null when the exception has another type, which separates a bad rule name from
    // ordinary JSON decoding errors.
    auto isNameNotFound = [](const std::exception_ptr& e) {
        return errorAs<SamplingRule::DecodingError>(e) != nullptr;
    };
    // The text has "wrenlet", which is not a name the reader knows, so even a small slip drops the
    // rule.
    EXPECT_TRUE(isNameNotFound(decoded.rulesErrors[0]));
    EXPECT_NE(errorAs<platform::DecodingError>(decoded.rulesErrors[1]), nullptr);  // missing "value"
    EXPECT_EQ(errorAs<platform::DecodingError>(decoded.rulesErrors[1])->kind(),
              platform::DecodingError::Kind::keyNotFound);
    EXPECT_NE(errorAs<platform::DecodingError>(decoded.rulesErrors[2]), nullptr);  // fatal
    EXPECT_TRUE(isNameNotFound(decoded.rulesErrors[3]));                          // bad sub-rule fails the rule
    // The bare 7 is not an object, so it fails on its type before a name is looked for.
    EXPECT_EQ(errorAs<platform::DecodingError>(decoded.rulesErrors[4])->kind(),
              platform::DecodingError::Kind::typeMismatch);
    // A missing name is reported like an unknown one, and not as a missing key.
    EXPECT_TRUE(isNameNotFound(decoded.rulesErrors[5]));
}

TEST(SetupResponse, AnswerWithoutIntervalOrRulesFailsWhole) {
    // Leniency covers single rules only. The interval must be a JSON number, so neither null nor
    // the text "5" is converted, and rules must be present and be a list.
    const char* cases[] = {
        R"({"rules": [{"name": "standard", "value": true}]})",
        R"({"send_next_batch_interval": null, "rules": []})",
        R"({"send_next_batch_interval": "5", "rules": []})",
        R"({"send_next_batch_interval": 5})",
        R"({"send_next_batch_interval": 5, "rules": {}})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(platform::JSONDecoder().decode<DecodedSetupResponse>(std::string_view(json)),
                     platform::DecodingError);
    }
    // The counterpart to the failures above: an empty list is a valid answer and leaves no errors
    // behind.
    auto empty = platform::JSONDecoder().decode<DecodedSetupResponse>(
        std::string_view(R"({"send_next_batch_interval": 5, "rules": []})"));
    EXPECT_TRUE(empty.setupResponse.rules.empty());
    EXPECT_TRUE(empty.rulesErrors.empty());
}

TEST(SetupResponse, StrictReadingFailsOnAnyBadRule) {
    // The good first rule does not save the answer. The error from the second reaches the caller
    // with its own type and is not wrapped in a platform::DecodingError.
    EXPECT_THROW(platform::JSONDecoder().decode<SetupResponse>(std::string_view(
                     R"({"send_next_batch_interval": 5, "rules": [{"name": "standard", "value": true}, {"name": "x"}]})")),
                 SamplingRule::DecodingError);
}

}  // namespace
}  // namespace tinglet
