// The debug event and its queued record: construction with the category
// check, the call-site entries, and the stored and upload JSON forms.
#include <gtest/gtest.h>

#include "Tinglet/Categories.hpp"
#include "Tinglet/DebugEvent.hpp"
#include "Tinglet/DebugEventWithMetadata.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace tinglet {
namespace {

using brasko::JSONValue;
using Severity = DebugEvent::Severity;

// Contains hexadecimal letters, so the tests can tell upper case from lower case. The text is a
// valid UUID, so the optional is dereferenced directly.
const platform::UUID fixedID = *platform::UUID::fromString("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

// The fraction .25 is exact in binary, which lets the tests compare the time and its JSON text
// without a tolerance.
DebugEventWithMetadata record(const DebugEvent& event) {
    return DebugEventWithMetadata(event, fixedID, platform::Date::withTimeIntervalSince1970(1700000000.25),
                                  CallSite{"Sources/App.swift", "run()", 42});
}

// Keeps just the fault lines, so console output at other levels does not disturb the counts.
std::vector<std::string> faultTexts(const platform::console::Capture& capture) {
    std::vector<std::string> texts;
    for (const auto& line : capture.lines()) {
        if (line.level == platform::console::Level::fault) texts.push_back(line.text);
    }
    return texts;
}

// One fault line covers the whole event and lists the offenders in their given order. The list is
// not reduced: "a/b" is passed twice and named twice, while "plain" does not appear.
TEST(DebugEvent, CategoryCheckNamesEveryOffenderOnceInOrderAndKeepsTheEvent) {
    platform::console::Capture capture;
    DebugEvent event(Severity::error, {"a/b", "plain", "50%", "x\ny", "a/b"}, "d", "7", {{"k", 1}});

    const auto faults = faultTexts(capture);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0],
              "The following categories contain invalid characters ([\"/\", \"\\n\", \"*\", \"%\"]): "
              "[\"a/b\", \"50%\", \"x\\ny\", \"a/b\"]");
    // The check reports but does not repair: the event keeps its categories exactly as given.
    EXPECT_EQ(event.categories, (std::vector<std::string>{"a/b", "plain", "50%", "x\ny", "a/b"}));
    EXPECT_EQ(event.description, "d");
    EXPECT_EQ(event.errorCode, "7");
}

// The check works on whole user-visible characters, not on bytes or code points. A forbidden sign
// that is joined with a neighbour, such as a line feed after a carriage return or "/" with a
// combining mark, counts as a different character and passes.
TEST(DebugEvent, CategoryCheckComparesWholeCharacters) {
    const struct {
        const char* category;
        bool offends;
    } cases[] = {
        {"a\r\nb", false},                 // the line feed is part of one "\r\n" character
        {"a\nb", true},
        {"a\r\n\nb", true},               // a lone line feed after the pair
        {"a/\u0338b", false},               // "/" with a combining long solidus overlay
        {"*\u0301", false},                 // "*" with a combining acute accent
        {"\u00e9t\u00e9/hiver", true},     // a plain "/" among other non-ASCII characters
        {"caf\u00e9%", true},
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", false},  // an emoji with a skin tone modifier
    };
    for (const auto& c : cases) {
        // A new capture for each case, so its count starts at zero.
        platform::console::Capture capture;
        DebugEvent event(Severity::info, {c.category});
        EXPECT_EQ(faultTexts(capture).size(), c.offends ? 1u : 0u) << c.category;
        // The function behind the check is called directly too, so it and the constructor must
        // agree on every case.
        EXPECT_EQ(invalidCategories({c.category}).size(), c.offends ? 1u : 0u) << c.category;
    }
}

// An empty list and an empty category name are both accepted.
TEST(DebugEvent, CleanCategoriesAndReadingDrawNoDiagnostic) {
    platform::console::Capture capture;
    DebugEvent empty(Severity::info, std::vector<std::string>{});
    DebugEvent blank(Severity::info, {""});
    DebugEvent plain(Severity::info, {"xy"});
    // "a/b" would draw a fault when constructed, yet decoding stays silent, so reading stored
    // events back does not report them again.
    auto read = platform::JSONDecoder().decode<DebugEvent>(
        std::string_view(R"({"severity":"info","categories":["a/b"],"info":{}})"));
    EXPECT_EQ(read.categories, std::vector<std::string>{"a/b"});
    EXPECT_TRUE(faultTexts(capture).empty());
}

// The root contributes "tinglet_meta" and each step adds one name, so three steps give four
// categories.
TEST(DebugEvent, PathFormUsesThePathsCategories) {
    auto path = rootCategoriesPath()
                    .step(&Categories::network)
                    .step(&Categories::Network::setup)
                    .step(&Categories::Setup::failed);
    DebugEvent event(Severity::error, path);
    EXPECT_EQ(event.categories, (std::vector<std::string>{"tinglet_meta", "network", "setup", "failed"}));
}

// Absent optionals leave no key in the JSON, so an absent description and an empty one stay
// distinct after a round trip.
TEST(DebugEvent, StoredFormRoundTripsAndOmitsAbsentKeys) {
    DebugEvent absent(Severity::warning, {"a"}, std::nullopt, std::nullopt, {});
    const std::string text = platform::JSONEncoder().encodeToString(absent);
    EXPECT_EQ(text, R"({"severity":"warning","categories":["a"],"info":{}})");
    EXPECT_EQ(platform::JSONDecoder().decode<DebugEvent>(std::string_view(text)), absent);

    // An empty description must be written out and come back as a present, empty text; nested info
    // values must survive as well.
    DebugEvent emptyDescription(Severity::critical, {"a", "b"}, "", "E1",
                                {{"nested", JSONValue::object({{"innerKey", 1}})}, {"list", JSONValue{1, "x"}}});
    const std::string full = platform::JSONEncoder().encodeToString(emptyDescription);
    EXPECT_NE(full.find(R"("description":"")"), std::string::npos);
    auto back = platform::JSONDecoder().decode<DebugEvent>(std::string_view(full));
    EXPECT_EQ(back, emptyDescription);
    ASSERT_TRUE(back.description);
    EXPECT_EQ(*back.description, "");

    // Reading is more lenient than writing: an explicit null counts as absent, and the unknown key
    // "x" is ignored.
    auto nulls = platform::JSONDecoder().decode<DebugEvent>(
        std::string_view(R"({"severity":"info","categories":[],"info":{},"description":null,"errorCode":null,"x":1})"));
    EXPECT_FALSE(nulls.description);
    EXPECT_FALSE(nulls.errorCode);
}

// Separates the ways a record can be bad: an unknown severity name is corrupt data, a missing
// required key is not found, and a string where a list belongs is a type mismatch.
TEST(DebugEvent, ReadingFailsWithTheSpecificError) {
    struct Case {
        const char* json;
        platform::DecodingError::Kind kind;
    };
    const Case cases[] = {
        {R"({"severity":"fatal","categories":[],"info":{}})", platform::DecodingError::Kind::dataCorrupted},
        {R"({"categories":[],"info":{}})", platform::DecodingError::Kind::keyNotFound},
        {R"({"severity":"info","info":{}})", platform::DecodingError::Kind::keyNotFound},
        {R"({"severity":"info","categories":[]})", platform::DecodingError::Kind::keyNotFound},
        {R"({"severity":"info","categories":"a","info":{}})", platform::DecodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            platform::JSONDecoder().decode<DebugEvent>(std::string_view(c.json));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

// Entries for file, function and line come from the call site and win over the event's own: its
// "line" of 7 becomes the text "42", a string and not a number. Unrelated entries such as "other"
// are left alone.
TEST(DebugEventWithMetadata, CallSiteEntriesReplaceTheEventsOwn) {
    DebugEvent event(Severity::info, {"c"}, std::nullopt, std::nullopt,
                     {{"line", 7}, {"file", "mine"}, {"other", true}});
    auto queued = record(event);
    EXPECT_EQ(queued.info.at("line"), JSONValue::string("42"));
    EXPECT_EQ(queued.info.at("file"), JSONValue::string("Sources/App.swift"));
    EXPECT_EQ(queued.info.at("function"), JSONValue::string("run()"));
    EXPECT_EQ(queued.info.at("other"), JSONValue(true));
    EXPECT_EQ(queued.createdAt, 1700000000.25);
    EXPECT_EQ(queued.id, fixedID);
}

// IDs are written in upper case but read in either case. The error code is absent here, so its key
// must not appear.
TEST(DebugEventWithMetadata, StoredFormRoundTripsAndReadsLowerCaseIDs) {
    auto queued = record(DebugEvent(Severity::error, {"a"}, "d", std::nullopt, {}));
    const std::string text = platform::JSONEncoder().encodeToString(queued);
    EXPECT_NE(text.find(R"("id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9")"), std::string::npos);
    EXPECT_NE(text.find(R"("createdAt":1700000000.25)"), std::string::npos);
    EXPECT_EQ(text.find("errorCode"), std::string::npos);
    EXPECT_EQ(platform::JSONDecoder().decode<DebugEventWithMetadata>(std::string_view(text)), queued);

    std::string lower = text;
    // Lowers just the first eight characters, which gives an ID of mixed case that must still
    // equal the original.
    lower.replace(lower.find("0A1B2C3D"), 8, "0a1b2c3d");
    EXPECT_EQ(platform::JSONDecoder().decode<DebugEventWithMetadata>(std::string_view(lower)), queued);

    auto later = queued;
    // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so adding 1e-6 really changes the
    // value, and equality must notice it.
    later.createdAt += 1e-6;
    EXPECT_NE(later, queued);
    // Category order counts for equality: b, a differs from a, b.
    auto reordered = queued;
    reordered.categories = {"b", "a"};
    auto ordered = queued;
    ordered.categories = {"a", "b"};
    EXPECT_NE(reordered, ordered);
}

// In turn a malformed ID, a missing ID and a missing creation time; there is no fallback for them.
TEST(DebugEventWithMetadata, BadStoredRecordsFail) {
    const char* cases[] = {
        R"({"id":"not-a-uuid","severity":"info","categories":[],"info":{},"createdAt":1})",
        R"({"severity":"info","categories":[],"info":{},"createdAt":1})",
        R"({"id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","severity":"info","categories":[],"info":{}})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(platform::JSONDecoder().decode<DebugEventWithMetadata>(std::string_view(json)),
                     platform::DecodingError);
    }
}

// The upload form differs from the stored one: the record's own keys turn into snake case, so
// errorCode becomes error_code, but keys inside info belong to the caller and stay as written,
// also when nested. The info entry named "errorCode" checks that the two are told apart.
TEST(DebugEventWithMetadata, UploadFormIsSnakeCaseSortedAndPrettyWithInfoKeysAsTheyAre) {
    auto queued = record(DebugEvent(Severity::info, {"a"}, "d", "E",
                                    {{"errorCode", "kept"}, {"nestedMap", JSONValue::object({{"innerCamel", 1}})}}));
    const std::string text = requestEncoder().encodeToString(queued);
    for (const char* key : {"\"categories\"", "\"created_at\"", "\"description\"", "\"error_code\"", "\"id\"",
                            "\"info\"", "\"severity\""}) {
        EXPECT_NE(text.find(key), std::string::npos) << key;
    }
    EXPECT_NE(text.find("\"errorCode\" : \"kept\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"innerCamel\""), std::string::npos);
    EXPECT_NE(text.find("\"nestedMap\""), std::string::npos);
    EXPECT_EQ(text.find("createdAt"), std::string::npos);
    // A line feed in the text shows that the output is spread over lines.
    EXPECT_NE(text.find('\n'), std::string::npos);
    // Positions in the text stand for key order: categories before created_at, and info before
    // severity.
    EXPECT_LT(text.find("\"categories\""), text.find("\"created_at\""));
    EXPECT_LT(text.find("\"info\""), text.find("\"severity\""));
}

}  // namespace
}  // namespace tinglet
