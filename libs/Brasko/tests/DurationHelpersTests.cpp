/*
 * Exercises the conversion of seconds into clock texts and spelled-out durations, and the timing
 * of a block of code. Durations are split into hours, minutes and seconds; the trimmed variants
 * drop leading zero components and the spelled ones add units with singular or plural forms. The
 * measuring tests replace the source of the current time, so elapsed values are exact.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Brasko/DurationHelpers.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using Texts = std::vector<std::string>;

TEST(ClockText, SixtyFiveSeconds) {
    // 65 seconds split into 0 hours, 1 minute and 5 seconds. Minutes and seconds are padded to two
    // digits, hours are not.
    EXPECT_EQ(clockText(65), "0:01:05");
    EXPECT_EQ(clockComponents(65), (Texts{"0", "01", "05"}));
    EXPECT_EQ(trimmedClockText(65), "01:05");
    EXPECT_EQ(trimmedClockComponents(65), (Texts{"01", "05"}));
    EXPECT_EQ(minutesSecondsText(65), "01:05");
    EXPECT_EQ(longDurationText(65), "0 hours, 1 minute, 5 seconds");
    EXPECT_EQ(trimmedLongDurationText(65), "1 minute, 5 seconds");
    EXPECT_EQ(trimmedShortDurationText(65), "1 min 5 secs");
}

TEST(ClockText, ZeroAndLongDurations) {
    EXPECT_EQ(clockText(0), "0:00:00");
    // With each component zero, trimming still leaves a single 0 so that the text shows something.
    EXPECT_EQ(trimmedClockText(0), "0");
    EXPECT_EQ(trimmedLongDurationText(0), "0 seconds");
    EXPECT_EQ(trimmedShortDurationText(0), "0 secs");

    // Two hours: "hs" for the abbreviated hour unit; hours dropped by the
    // minutes-seconds text whatever their value.
    EXPECT_EQ(clockText(7201), "2:00:01");
    EXPECT_EQ(trimmedClockText(7201), "2:00:01");
    // Only leading zeros are trimmed: 7201 is 2 hours, 0 minutes and 1 second, and the zero
    // minutes stay because the hours before them are not zero.
    EXPECT_EQ(trimmedShortDurationText(7201), "2 hs 0 mins 1 sec");
    EXPECT_EQ(trimmedLongDurationText(3661), "1 hour, 1 minute, 1 second");
    EXPECT_EQ(minutesSecondsText(7201), "00:01");
    EXPECT_EQ(trimmedClockText(600), "10:00");
}

TEST(ClockText, FormatterGivesNothingForNonFiniteDurations) {
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(clockText(infinity), "");
    EXPECT_EQ(clockComponents(infinity), (Texts{""}));
    EXPECT_EQ(trimmedClockText(infinity), "");  // an empty first component stops the trimming
    EXPECT_EQ(minutesSecondsText(infinity), "");
    // The spelled form counts an unreadable component as 0, so it still produces a text for an
    // infinite duration.
    EXPECT_EQ(longDurationText(infinity), "0 seconds");
}

TEST(SpelledDurations, ComponentRules) {
    EXPECT_EQ(trimmingLeadingZeroComponents({"00", "0", "07"}), (Texts{"07"}));
    EXPECT_EQ(trimmingLeadingZeroComponents({"x", "0"}), (Texts{"x", "0"}));  // unreadable: non-zero
    EXPECT_EQ(trimmingLeadingZeroComponents({"", "0"}), (Texts{"", "0"}));
    // The component function itself may trim everything away and return an empty list.
    EXPECT_EQ(trimmingLeadingZeroComponents({"0", "00"}), Texts{});
    // At most three components, counted from the last; unreadable ones are 0.
    EXPECT_EQ(longDurationText(Texts{"9", "1", "x", "01"}), "1 hour, 0 minutes, 1 second");
    // Two components are taken as minutes and seconds. Signs are read, and -1 takes the plural
    // since only 1 is singular.
    EXPECT_EQ(shortDurationText(Texts{"+3", "-1"}), "3 mins -1 secs");
    EXPECT_EQ(shortDurationText(Texts{}), "");
}

TEST(Dates, SecondsSince1970) {
    EXPECT_DOUBLE_EQ(dateSince1970(86400).timeIntervalSince1970(), 86400);
    // The reference date is the start of 2001 in UTC, 978307200 seconds after the start of 1970.
    EXPECT_DOUBLE_EQ(dateSince1970(0).timeIntervalSinceReferenceDate(), -978307200);
}

TEST(MeasureDuration, ReadsTheWallClockAroundTheBlock) {
    platform::test::World world;
    platform::Date now = platform::Date::withTimeIntervalSince1970(1000);
    // The provider captures now by reference, so a block moves the clock simply by assigning to
    // it. Without this the differences would depend on real time.
    platform::Date::setNowProvider([&now] { return now; });

    EXPECT_DOUBLE_EQ(measureDuration([&] { now = now.addingTimeInterval(2.5); }), 2.5);
    // A block that returns a value gives back a pair of value and elapsed seconds, while the void
    // block above gives the seconds alone.
    const auto [value, elapsed] = measureDuration([&] {
        now = now.addingTimeInterval(0.25);
        return std::string("done");
    });
    EXPECT_EQ(value, "done");
    EXPECT_DOUBLE_EQ(elapsed, 0.25);
    // An exception from the block passes through to the caller unchanged.
    EXPECT_THROW(measureDuration([] { throw std::runtime_error("failed"); }), std::runtime_error);
}

}  // namespace
}  // namespace brasko
