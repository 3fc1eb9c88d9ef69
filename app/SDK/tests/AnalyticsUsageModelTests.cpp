// The call statistics model: the two written forms of "created", the call
// and reply records on the wire, and what makes a reply undecodable.
#include <gtest/gtest.h>

#include <cmath>

#include "QuorvoSDK/AnalyticsCall.hpp"
#include "QuorvoSDK/AnalyticsData.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using namespace quorvo::sdk;

namespace {

// Turns JSON replies into AnalyticsData and back, and checks both directions against fixed texts
// and instants. Replies go through decodeReply, which installs the statistics date strategy, so
// "created" is read there as text. The encoding test uses a plain encoder and decoder, which write
// and read the same field as a number. The tests share no state, so they can run in any order.
platform::Date at1970(double seconds) { return platform::Date::withTimeIntervalSince1970(seconds); }

AnalyticsData decodeReply(std::string_view json) {
    platform::JSONDecoder decoder;
    // The strategy must be set before decode, because a plain decoder takes "created" as a number
    // of seconds since the reference date.
    decoder.dateDecodingStrategy = statisticsDateDecoding();
    return decoder.decode<AnalyticsData>(json);
}

std::string replyWithCall(const std::string& members) { return R"({"stats":[{)" + members + "}]}"; }

}  // namespace

TEST(StatisticsDateTest, ReadsMillisecondsWithAZoneOrWholeSecondsInUTC) {
    // The expected values are the local time less its offset: 10:20:30 at +01:00 is 3600 s before
    // 1614853230, and an offset of +01:00:30 takes off 3630 s, giving 1614849600.
    const std::pair<const char*, double> accepted[] = {
        {"2021-03-04T10:20:30.123+01:00", 1614849630.123},
        {"2021-03-04T10:20:30.123Z", 1614853230.123},
        {"2021-03-04T10:20:30.123-05:30", 1614853230.123 + 5.5 * 3600},
        {"2021-03-04T10:20:30.000+01:00:30", 1614849600.0},
        {"2021-03-04T10:20:30Z", 1614853230.0},
    };
    for (const auto& [text, expected] : accepted) {
        SCOPED_TRACE(text);
        auto date = parseStatisticsDate(text);
        ASSERT_TRUE(date);
        // Doubles near 1.6e9 are about 2.4e-7 apart, so a fraction such as .123 is compared with a
        // tolerance instead of exactly.
        EXPECT_NEAR(date->timeIntervalSince1970(), expected, 1e-6);
    }
    for (const char* text : {"2021-03-04T10:20:30+01:00", "2021-03-04 10:20:30.123Z", "2021-03-04T10:20:30.123",
                             "2021-03-04", "", "2021-03-04T10:20:30Zjunk"}) {
        EXPECT_FALSE(parseStatisticsDate(text)) << text;
    }
}

TEST(StatisticsDateTest, AnUnreadableCreatedIsDataCorruptedWithTheText) {
    try {
        decodeReply(replyWithCall(R"("id":"a","created":"2021-03-04T10:20:30+01:00","duration":1)"));
        FAIL() << "decoded";
    } catch (const platform::DecodingError& error) {
        EXPECT_EQ(error.kind(), platform::DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.debugDescriptionText(), "Invalid date: 2021-03-04T10:20:30+01:00");
    }
    // A number is refused under this strategy, though the plain decoder accepts one.
    EXPECT_THROW(decodeReply(replyWithCall(R"("id":"a","created":1614853230,"duration":1)")),
                 platform::DecodingError);
}

TEST(AnalyticsCallTest, ReadsOptionalFieldsOnlyUnderTheirKeysAndKeepsTheReplyOrder) {
    auto data = decodeReply(R"({"total":2,"stats":[
        {"id":"a","created":"2021-03-04T10:20:30Z","duration":12.5,"meeting_id":null,"label":"not this key"},
        {"id":"b","created":"2021-03-04T10:20:30.500Z","duration":3,"meeting_id":"m1","user_label":"Dana",
         "transcription_id":"t1","extra":[1]}]})");
    ASSERT_EQ(data.stats.size(), 2u);
    const auto& a = data.stats[0];
    // The initializer order differs from the JSON: meeting id, user label and transcription id
    // come before the duration. A null member and an unknown key both leave an optional field
    // absent.
    EXPECT_EQ(a, (AnalyticsCall{"a", at1970(1614853230), std::nullopt, std::nullopt, std::nullopt, 12.5}));
    EXPECT_FALSE(a.isMeeting());
    EXPECT_FALSE(a.isTranscribed());
    const auto& b = data.stats[1];
    EXPECT_EQ(b, (AnalyticsCall{"b", at1970(1614853230.5), "m1", "Dana", "t1", 3}));
    EXPECT_TRUE(b.isMeeting());
    EXPECT_TRUE(b.isTranscribed());

    EXPECT_TRUE(decodeReply(R"({"stats":[]})").stats.empty());
}

TEST(AnalyticsCallTest, AMissingOrMistypedFieldFailsTheWholeReply) {
    const char* created = R"("created":"2021-03-04T10:20:30Z")";
    // Optional does not mean lenient: a user_label of 5 fails the reply, where a missing one reads
    // as absent.
    const std::string bodies[] = {
        R"({"calls":[]})",
        R"({"stats":null})",
        R"({"stats":{}})",
        replyWithCall(std::string(R"("id":"a",)") + created),
        replyWithCall(std::string(R"("id":"a","duration":"12",)") + created),
        replyWithCall(std::string(R"("duration":1,)") + created),
        replyWithCall(std::string(R"("id":7,"duration":1,)") + created),
        replyWithCall(R"("id":"a","duration":1)"),
        replyWithCall(std::string(R"("id":"a","duration":1,"user_label":5,)") + created),
        "[]",
    };
    for (const auto& body : bodies) {
        EXPECT_THROW(decodeReply(body), platform::Error) << body;
    }
}

TEST(AnalyticsCallTest, WritesTheKeysInCodingOrderAndLeavesAbsentOnesOut) {
    AnalyticsCall call{"a", platform::Date::withTimeIntervalSinceReferenceDate(10), std::nullopt, "Dana",
                       std::nullopt, 1.5};
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(call), R"({"id":"a","created":10.0,"duration":1.5,"user_label":"Dana"})");
    call.meetingId = "m";
    call.transcriptionId = "t";
    const auto text = platform::JSONEncoder{}.encodeToString(AnalyticsData{{call}});
    EXPECT_EQ(text, R"({"stats":[{"id":"a","created":10.0,"duration":1.5,"meeting_id":"m","user_label":"Dana",)"
                    R"("transcription_id":"t"}]})");
    // This round trip needs the plain decoder: the date was written as the number 10.0, which
    // decodeReply would refuse.
    EXPECT_EQ(platform::JSONDecoder{}.decode<AnalyticsData>(std::string_view(text)), AnalyticsData{{call}});
}
