// The legacy recording record: JSON in both directions, equality by id and
// the debug description.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "QuorvoSDK/RecordingObject.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using namespace quorvo::sdk;
using nlohmann::json;

namespace {

// Both helpers use ISO 8601 dates, so what one writes the other can read. With differing
// strategies the round trip below would fail on "created".
platform::JSONDecoder isoDecoder() {
    platform::JSONDecoder decoder;
    decoder.dateDecodingStrategy = platform::DateDecodingStrategy::iso8601();
    return decoder;
}

std::string encodedText(const RecordingObject& object) {
    platform::JSONEncoder encoder;
    encoder.dateEncodingStrategy = platform::DateEncodingStrategy::iso8601();
    return encoder.encodeToString(object);
}

// A record with every key set, shared by the tests below. The label contains quotes so that
// escaping is exercised, and some flags are false so that a present false is not mistaken for a
// missing value.
const json full{{"acknowledged", true},
                {"audioURL", "https://a.invalid/r.mp3"},
                {"created", "2026-12-01T10:00:00Z"},
                {"duration", 3.0},
                {"hasTranscription", false},
                {"id", "r1"},
                {"isAudioProcessing", false},
                {"isTranscriptionProcessing", true},
                {"label", "Say \"hi\""},
                {"publicURL", "https://a.invalid/p"}};

}  // namespace

TEST(LegacyRecording, AnEmptyObjectDecodesToNothingAndEncodesToAnEmptyObject) {
    const auto object = isoDecoder().decode<RecordingObject>("{}");
    // Each field is tested for presence, not for its value: a flag decoded as false would count as
    // present and fail this check.
    EXPECT_FALSE(object.acknowledged || object.audioURL || object.created || object.duration ||
                 object.hasTranscription || object.id || object.isAudioProcessing ||
                 object.isTranscriptionProcessing || object.label || object.publicURL);
    EXPECT_EQ(encodedText(object), "{}");
    // An explicit null reads the same as a missing key.
    const auto nulls = isoDecoder().decode<RecordingObject>(R"({"id":null,"audioURL":null,"duration":null})");
    EXPECT_FALSE(nulls.id || nulls.audioURL || nulls.duration);
}

TEST(LegacyRecording, EveryFieldRoundTripsUnderItsKey) {
    const auto object = isoDecoder().decode<RecordingObject>(full.dump());
    EXPECT_EQ(object.acknowledged, true);
    EXPECT_EQ(object.audioURL->absoluteString(), "https://a.invalid/r.mp3");
    // 1796119200 is 2026-12-01T10:00:00Z in seconds since 1970: 1796083200 for midnight plus 36000
    // for ten hours.
    EXPECT_EQ(object.created, platform::Date::withTimeIntervalSince1970(1796119200));
    EXPECT_EQ(object.duration, 3.0);
    EXPECT_EQ(object.isTranscriptionProcessing, true);
    EXPECT_EQ(object.publicURL->absoluteString(), "https://a.invalid/p");
    // Compares parsed JSON, so key order and number formatting do not matter. It also covers the
    // fields not checked one by one above.
    EXPECT_EQ(json::parse(encodedText(object)), full);
}

TEST(LegacyRecording, AValueOfTheWrongTypeFailsTheDecoding) {
    for (const auto& [key, value] : std::vector<std::pair<std::string, json>>{
             {"duration", "3"}, {"id", 4}, {"acknowledged", "yes"}, {"audioURL", 5}, {"created", "soon"}}) {
        // Starts from the full valid record and spoils one key, so the throw can only come from
        // that key. "soon" is a string as expected, but not a date.
        json object = full;
        object[key] = value;
        EXPECT_THROW(isoDecoder().decode<RecordingObject>(object.dump()), platform::DecodingError) << key;
    }
}

TEST(LegacyRecording, EqualityLooksAtTheIdentifierAlone) {
    RecordingObject a, b;
    // Two records without an id are equal.
    EXPECT_EQ(a, b);
    a.label = "one";
    b.label = "two";
    a.id = "x";
    // An id on one side only makes them unequal; once both have "x" they are equal again, although
    // their labels differ.
    EXPECT_NE(a, b);
    b.id = "x";
    EXPECT_EQ(a, b);
}

TEST(LegacyRecording, TheDescriptionListsEveryFieldInOrder) {
    // Strings are quoted and escaped, while URLs and dates are printed bare, the date in UTC.
    EXPECT_EQ(isoDecoder().decode<RecordingObject>(full.dump()).description(),
              "***** QuorvoSDK.RecordingObject *****\n{\n"
              "    acknowledged: Optional(true)\n"
              "    audioURL: Optional(https://a.invalid/r.mp3)\n"
              "    created: Optional(2026-12-01 10:00:00 +0000)\n"
              "    duration: Optional(3.0)\n"
              "    hasTranscription: Optional(false)\n"
              "    id: Optional(\"r1\")\n"
              "    isAudioProcessing: Optional(false)\n"
              "    isTranscriptionProcessing: Optional(true)\n"
              "    label: Optional(\"Say \\\"hi\\\"\")\n"
              "    publicURL: Optional(https://a.invalid/p)\n"
              "}");
    // A missing field keeps its line and prints nil.
    EXPECT_NE(RecordingObject{}.description().find("    audioURL: nil\n"), std::string::npos);
}
