// Timing of failable operations: the in-memory registry and the token kind.
#include <gtest/gtest.h>

#include "Tinglet/ErrorInfo.hpp"
#include "Tinglet/FailableOperations.hpp"

namespace tinglet {
namespace {

using brasko::JSONValue;
using Severity = DebugEvent::Severity;

const CallSite operationSite{"F.swift", "g()", 1};

// The provider's closure captures this Clock and reads `now` on each call, so assigning `now`
// moves time for trackers already built from it. The Clock must therefore stay in place for as
// long as they are used.
struct Clock {
    double now = 100;
    zntchronel::TimeProvider provider() {
        return zntchronel::TimeProvider{[this] { return platform::Date::withTimeIntervalSince1970(now); },
                                        [] { return platform::Calendar::current(); }};
    }
};

class InMemory : public ::testing::Test {
protected:
    FailableOperations operations =
        FailableOperations::live([this](const DebugEvent& e, const CallSite&) { events.push_back(e); },
                                 TimingCache::live(clock.provider()));
    // The event brings its own failable_operation_id, "theirs", so the tests can see that the id
    // passed to the tracker replaces it: events[0] reports "A".
    DebugEvent op{Severity::info, {"lib", "op"}, "d", std::nullopt, {{"failable_operation_id", "theirs"}}};
    Clock clock;
    std::vector<DebugEvent> events;
};

// Two operations under one key start at 100 and 101 and all the ends come at 105. The first end
// takes the oldest start (105 - 100 = 5.0) and the second takes the next (105 - 101 = 4.0),
// whether it is a completion or a cancellation.
TEST_F(InMemory, StartsAndEndsMatchFirstInFirstOut) {
    operations.trackStarted(op, "A", operationSite);
    clock.now = 101;
    operations.trackStarted(op, "A", operationSite);
    clock.now = 105;
    operations.trackCompleted(op, "A", operationSite);
    operations.trackCanceled(op, "A", operationSite);
    operations.trackCompleted(op, "A", operationSite);

    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].categories, (std::vector<std::string>{"lib", "op", "started"}));
    // A start counts itself, so the first reports 1 and the second 2.
    EXPECT_EQ(events[0].info.at("failable_operation_concurrent_count"), JSONValue(1));
    EXPECT_EQ(events[0].info.at("failable_operation_id"), JSONValue("A"));
    EXPECT_EQ(events[1].info.at("failable_operation_concurrent_count"), JSONValue(2));

    EXPECT_EQ(events[2].categories.back(), "completed");
    // An end reports the count before its own start is removed, so the three ends give 2, 1 and 0.
    EXPECT_EQ(events[2].info.at("failable_operation_concurrent_count"), JSONValue(2));
    EXPECT_EQ(events[2].info.at("failable_operation_duration"), JSONValue(5.0));
    EXPECT_EQ(events[3].categories.back(), "canceled");
    EXPECT_EQ(events[3].info.at("failable_operation_concurrent_count"), JSONValue(1));
    EXPECT_EQ(events[3].info.at("failable_operation_duration"), JSONValue(4.0));
    EXPECT_EQ(events[4].info.at("failable_operation_concurrent_count"), JSONValue(0));
    // With no start left to match, the end is still tracked, but its duration is null rather than
    // zero.
    EXPECT_EQ(events[4].info.at("failable_operation_duration"), JSONValue::null());
}

// Five calls give events 0 to 4: start "A", end "B", start without id, end with "", end without
// id. Only the last end has a matching start.
TEST_F(InMemory, KeysDifferByIdAndAnAbsentIdIsNotTheEmptyText) {
    operations.trackStarted(op, "A", operationSite);
    operations.trackCompleted(op, "B", operationSite);
    operations.trackStarted(op, std::nullopt, operationSite);
    operations.trackCompleted(op, "", operationSite);
    operations.trackCompleted(op, std::nullopt, operationSite);
    EXPECT_EQ(events[1].info.at("failable_operation_concurrent_count"), JSONValue(0));
    EXPECT_EQ(events[3].info.at("failable_operation_concurrent_count"), JSONValue(0));
    EXPECT_EQ(events[3].info.at("failable_operation_id"), JSONValue(""));
    // A count of 1 shows that the end with the empty text before it did not use up the start
    // without an id.
    EXPECT_EQ(events[4].info.at("failable_operation_concurrent_count"), JSONValue(1));
    EXPECT_EQ(events[4].info.at("failable_operation_id"), JSONValue::null());
}

// Neither failure has a start, yet both are tracked. The error's localized description replaces
// the event's "d" and its code becomes the text "42"; a null exception pointer keeps "d" and
// leaves the code unset.
TEST_F(InMemory, FailedTakesDescriptionAndCodeFromTheError) {
    operations.trackFailed(op, "A", std::make_exception_ptr(platform::Error("D", 42, {{"NSLocalizedDescription", "went wrong"}})),
                           operationSite);
    operations.trackFailed(op, "A", nullptr, operationSite);
    EXPECT_EQ(events[0].categories.back(), "failed");
    EXPECT_EQ(events[0].description, "went wrong");
    EXPECT_EQ(events[0].errorCode, "42");
    EXPECT_EQ(events[1].description, "d");
    EXPECT_FALSE(events[1].errorCode);
}

class Tokens : public ::testing::Test {
protected:
    // Each call builds a new instance, so the tests pass nothing from start to end through the
    // tracker itself; the token has to carry it. The instances share only the fixture's id
    // counter, clock and event list. The counter is raised before use, so the first id is "id-1".
    ManualFailableOperations operations() {
        return ManualFailableOperations::live([this](const DebugEvent& e, const CallSite&) { events.push_back(e); },
                                              {}, [this] { return "id-" + std::to_string(++ids); }, clock.provider());
    }
    Clock clock;
    int ids = 0;
    std::vector<DebugEvent> events;
};

TEST_F(Tokens, TheTokenCarriesStartTimeAndEventAcrossScopes) {
    // A later pullback goes inside the earlier one: "A", then "B", then the event's own
    // categories.
    auto started = operations().pullback({"A"}).pullback({"B"});
    const std::string token = started.trackStarted(DebugEvent(Severity::warning, {"op"}), operationSite);
    EXPECT_EQ(events[0].categories, (std::vector<std::string>{"A", "B", "op", "started"}));
    EXPECT_EQ(events[0].info.at("failable_operation_id"), JSONValue("id-1"));
    EXPECT_FALSE(events[0].info.contains("failable_operation_duration"));

    auto stored = platform::Data::fromBase64(token);
    ASSERT_TRUE(stored);
    // The token is base64 over JSON. Its start time counts seconds from 2001-01-01, the Foundation
    // reference date: 100 - 978307200 = -978307100. The stored event already has the scopes "A"
    // and "B" but not "started", so an end can append its own last category.
    EXPECT_EQ(std::string(stored->view()),
              std::string(R"({"id":"id-1","startTime":-978307100.0)") +
                  R"(,"debugEvent":{"severity":"warning","categories":["A","B","op"],"info":{}}})");

    clock.now = 102.5;
    // This instance has another scope and never saw the start. The categories still come from the
    // token, without "other", and the duration is 102.5 - 100 = 2.5.
    operations().pullback({"other"}).trackFailed(token, std::make_exception_ptr(platform::Error("D", 3)), operationSite);
    EXPECT_EQ(events[1].categories, (std::vector<std::string>{"A", "B", "op", "failed"}));
    EXPECT_EQ(events[1].info.at("failable_operation_duration"), JSONValue(2.5));
    EXPECT_EQ(events[1].info.at("failable_operation_id"), JSONValue("id-1"));
    EXPECT_EQ(events[1].errorCode, "3");
}

TEST_F(Tokens, UnreadableTokensFailWithTheirDescriptionsAndTrackNothing) {
    try {
        operations().trackCompleted("not base64!", operationSite);
        // FAIL() records the failure and returns from the test; it is reached only if the call
        // above did not throw.
        FAIL();
    } catch (const ManualFailableOperations::Error& error) {
        EXPECT_EQ(error.localizedDescription(), "Cannot decode base64 string: not base64!");
    }
    // This is valid base64 holding valid JSON, but without the token's fields, so it passes the
    // first decoding step and fails in the second.
    const std::string notMetadata = platform::Data::fromString("{\"x\":1}").base64EncodedString();
    try {
        operations().trackCanceled(notMetadata, operationSite);
        FAIL();
    } catch (const ManualFailableOperations::Error& error) {
        EXPECT_EQ(error.kind(), ManualFailableOperations::Error::Kind::cannotDecodeJson);
        // rfind with position 0 can match only at the start, so this checks the prefix and leaves
        // the decoder's own wording open.
        EXPECT_EQ(error.localizedDescription().rfind("Cannot decode JSON: ", 0), 0u);
    }
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tinglet
