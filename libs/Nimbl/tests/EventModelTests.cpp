/*
 * Pins down the event model of nimbl: the exact JSON of a stored event, the wire names of event
 * types and severities, and the dictionaries that payloads turn into. A payload's data() gives a
 * JSONDictionary, a DebugEvent turns such a payload into a StoredEvent, and a stored event is
 * encoded to text and decoded again for comparison. Expected values are spelled out literally, so
 * a renamed key or a changed rule about nulls fails here.
 */
#include <gtest/gtest.h>

#include "Nimbl/EventPayloads.hpp"
#include "Nimbl/Severity.hpp"
#include "Nimbl/StoredEvent.hpp"
#include "Nimbl/TypedEvents.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

// Written in lower case but expected in upper case wherever it appears as text below. The optional
// is dereferenced during static initialisation, so both literals must stay well formed.
const platform::UUID modelIdA = *platform::UUID::fromString("123e4567-e89b-12d3-a456-426614174000");
const platform::UUID modelIdB = *platform::UUID::fromString("00000000-0000-0000-0000-00000000000B");

StoredEvent sample(std::optional<double> requestTimestamp) {
    return StoredEvent{EventType::userAction(), "E-1", 12.5, requestTimestamp, "znt",
                       User{{{"k", JSONValue::int_(1)}}, {{"keychain_id", "KC"}}}, {{"x", JSONValue::bool_(true)}}};
}

std::string encoded(const StoredEvent& event) {
    platform::JSONEncoder encoder;
    // A fixed key order makes the output one predictable string, which the literal comparison and
    // the textual edits below rely on.
    encoder.outputFormatting = platform::JSONEncoder::OutputFormatting::sortedKeys;
    return encoder.encodeToString(event);
}

TEST(StoredEvent, EncodesTheRequestTimeOnlyWhenSetAndReadsBackEqual) {
    EXPECT_EQ(encoded(sample(std::nullopt)),
              R"({"app":"znt","data":{"x":true},"id":"E-1","timestamp":12.5,"type":"UserAction","user":{"ids":{"keychain_id":"KC"},"info":{"k":1}}})");
    const auto withRequest = sample(20.0);
    const std::string text = encoded(withRequest);
    // A whole double keeps its decimal part in the text: 20.0 is written as 20.0, not as 20.
    EXPECT_NE(text.find(R"("request_timestamp":20.0)"), std::string::npos);
    EXPECT_EQ(platform::JSONDecoder{}.decode<StoredEvent>(text), withRequest);
    EXPECT_EQ(platform::JSONDecoder{}.decode<StoredEvent>(encoded(sample(std::nullopt))).requestTimestamp, std::nullopt);
}

TEST(StoredEvent, AMissingKeyAWrongKindOrAnEmptyTypeFailsToDecode) {
    const std::string good = encoded(sample(std::nullopt));
    // Each pair holds a fragment of the good text and its replacement. The removed fragments
    // include their trailing comma, so what remains is still valid JSON and the failure comes from
    // the missing key, not from broken syntax.
    const std::pair<std::string, std::string> broken[] = {
        {R"("app":"znt",)", ""},                         // missing "app"
        {R"("ids":{"keychain_id":"KC"},)", ""},          // missing user ids
        {R"("timestamp":12.5)", R"("timestamp":"12.5")"},  // wrong kind
        {R"("type":"UserAction")", R"("type":"")"},        // empty type
    };
    for (const auto& [from, to] : broken) {
        std::string text = good;
        // Each fragment must occur literally in the encoded text: if find gave npos, replace would
        // throw std::out_of_range before any decoding.
        text.replace(text.find(from), from.size(), to);
        EXPECT_THROW(platform::JSONDecoder{}.decode<StoredEvent>(text), platform::DecodingError) << text;
    }
}

TEST(EventType, WireNamesReadBackAndReservedCustomNamesStop) {
    const std::pair<EventType, const char*> fixed[] = {
        {EventType::session(), "Session"},
        {EventType::experimentSegmentsReceived(), "ExperimentSegmentReceived"},
        {EventType::install(), "Install"},
        {EventType::userAction(), "UserAction"},
        {EventType::userInfoUpdated(), "UserInfoUpdated"},
        {EventType::debugEvent(), "DebugEvent"},
    };
    for (const auto& [type, name] : fixed) {
        EXPECT_EQ(type.wireName(), name);
        EXPECT_EQ(EventType::fromWireName(name)->kind(), type.kind());
    }
    EXPECT_EQ(EventType::fromWireName("Purchase")->kind(), EventType::Kind::custom);
    EXPECT_EQ(EventType::fromWireName("Purchase")->name(), "Purchase");
    EXPECT_EQ(EventType::fromWireName(""), std::nullopt);

    // UserAction is not refused as a custom name. The custom event equals the fixed one, and after
    // a round trip through its wire name it has the fixed kind.
    const auto customAction = EventType::custom("UserAction");
    EXPECT_EQ(customAction, EventType::userAction());
    EXPECT_EQ(EventType::fromWireName(customAction.wireName())->kind(), EventType::Kind::userAction);

    platform::test::World world;  // throwing fatal handler
    for (const char* reserved : {"Session", "ExperimentSegmentReceived", "Install"}) {
        try {
            (void)encoded(StoredEvent{EventType::custom(reserved), "E", 0, std::nullopt, "a", {}, {}});
            ADD_FAILURE() << reserved;
        } catch (const platform::FatalError& error) {
            EXPECT_EQ(error.message(), std::string("You cannot use ") + reserved + " as a name for a custom event.");
        }
    }
}

TEST(EventPayloads, InstallKeysOnlyWhenPresentAndTheDocumentTimeAlways) {
    InstallPayload payload{true, porterly::Id::CreationType::readFromFile, porterly::Id::CreationType::justGenerated,
                           std::nullopt, std::nullopt, "1.1", std::nullopt, modelIdA, 5};
    auto data = payload.data();
    // Absent old versions leave no key at all, while the absent document time stays as an explicit
    // null. The model id and the final 5 do not show up in data either.
    EXPECT_EQ(data, (JSONDictionary{{"installed_before_nimbl", true},
                                    {"keychain_id_status", "read_from_file"},
                                    {"userdefault_id_status", "just_generated"},
                                    {"new_app_version", "1.1"},
                                    {"document_directory_creation_timestamp", nullptr}}));
    payload.oldAppVersion = "1.0";
    payload.oldBundleVersion = "9";
    payload.documentDirectoryCreationTimestamp = 3.5;
    data = payload.data();
    EXPECT_EQ(data.at("old_app_version"), JSONValue("1.0"));
    EXPECT_EQ(data.at("old_bundle_version"), JSONValue("9"));
    EXPECT_EQ(data.at("document_directory_creation_timestamp"), JSONValue(3.5));
}

TEST(EventPayloads, UserActionsAlwaysCarryTheirSevenKeys) {
    const UserActionPayload background{"tap", {{"button", JSONValue("ok")}}, std::nullopt, std::nullopt, modelIdB, modelIdA, true,
                                       modelIdA, 1};
    // Both absent session values appear as null, so the dictionary has seven keys even for a
    // background event without a session.
    EXPECT_EQ(background.data(),
              (JSONDictionary{{"action_kind", "tap"},
                              {"action_info", JSONValue::object({{"button", JSONValue("ok")}})},
                              {"seconds_from_session_start", nullptr},
                              {"session_id", nullptr},
                              {"process_id", "00000000-0000-0000-0000-00000000000B"},
                              {"last_foreground_session_id", "123E4567-E89B-12D3-A456-426614174000"},
                              {"is_background_event", true}}));
}

TEST(EventPayloads, MergeOrdersOfCustomEventsAndSessionEnds) {
    const CustomEventPayload custom{{{"session_id", JSONValue("mine")}, {"kept", JSONValue(1)}}, modelIdA, 1, std::nullopt, 2.5};
    // The event's own info also has a session_id, and the payload's field wins even when it is
    // absent: "mine" becomes null, while "kept" passes through.
    const JSONDictionary expected{{"session_id", nullptr}, {"kept", 1}, {"seconds_from_session_start", 2.5}};
    EXPECT_EQ(custom.data(), expected);

    // The extra info collides on two keys and loses both: duration 99 gives way to 7.0 and subtype
    // x to session_end. Only screen, which has no fixed counterpart, survives.
    const SessionEndPayload end{modelIdA, true, 7.0, {{"duration", JSONValue(99)}, {"subtype", JSONValue("x")}, {"screen", JSONValue("home")}}, modelIdB, 9};
    EXPECT_EQ(end.data(), (JSONDictionary{{"subtype", "session_end"},
                                          {"session_start_id", "123E4567-E89B-12D3-A456-426614174000"},
                                          {"crashed", true},
                                          {"duration", 7.0},
                                          {"screen", "home"}}));
    EXPECT_EQ((SessionStartPayload{modelIdA, 3}.data()), (JSONDictionary{{"subtype", "session_start"}}));
}

TEST(EventPayloads, DebugEventsKeepAbsentFieldsAsNullsAndTheLineAsAnInteger) {
    const DebugEventPayload payload{Severity::warning, "m", "c", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    {}, "f.cpp", "fn", 12, modelIdA, 1};
    const auto data = payload.data();
    // One key for each of the eleven arguments before the id, absent ones included.
    EXPECT_EQ(data.size(), 11u);
    for (const char* key : {"domain", "code", "type", "description"}) EXPECT_TRUE(data.at(key).isNull()) << key;
    EXPECT_EQ(data.at("severity"), JSONValue("Warning"));
    EXPECT_EQ(data.at("line").kind(), JSONValue::Kind::int_);

    const auto event = DebugEvent(payload, User{}).storedEvent("znt");
    EXPECT_EQ(event.type, EventType::debugEvent());
    EXPECT_EQ(event.id, "123E4567-E89B-12D3-A456-426614174000");
    EXPECT_EQ(event.requestTimestamp, std::nullopt);
    EXPECT_EQ(event.data, data);
}

TEST(Severity, ValuesWireNamesAndOrder) {
    EXPECT_EQ(severity(5), std::nullopt);
    EXPECT_EQ(severity(-1), std::nullopt);
    EXPECT_EQ(severity(2), Severity::warning);
    std::vector<std::string_view> names;
    // The views are compared after the loop, so wireName must return text that outlives the call.
    for (auto s : severityAllCases) names.push_back(wireName(s));
    EXPECT_EQ(names, (std::vector<std::string_view>{"Debug", "Notice", "Warning", "Error", "Critical"}));
}

}  // namespace
}  // namespace nimbl
