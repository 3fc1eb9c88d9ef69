/*
 * Checks calendar arithmetic against instants given as seconds since 1970. The fixture fixes the
 * device's locale and time zone, because Calendar::current() depends on them; tests that need
 * other rules build a calendar and set UTC themselves. The cases centre on the awkward spots:
 * short months, a 23-hour day, week numbering at a year's start and days relative to now.
 */
#include <gtest/gtest.h>

#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Calendar.hpp"

using namespace platform;
using C = CalendarComponent;

namespace {

Date at(double since1970) { return Date::withTimeIntervalSince1970(since1970); }

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        updateDeviceProfile([](auto& p) {
            p.localeIdentifier = "en_US";
            p.timeZoneIdentifier = "Europe/Berlin";
        });
    }
    // Runs the registered reset hooks so that state changed by one test does not reach the next.
    void TearDown() override { runResetHooks(); }
};

TEST_F(CalendarTest, ComponentsInTheDeviceTimeZone) {
    Calendar cal = Calendar::current();
    Date d = at(1614834367.25);  // 2021-03-04 05:06:07.25 UTC = 06:06:07 in Berlin, a Thursday
    auto c = cal.dateComponents({C::year, C::month, C::day, C::hour, C::minute, C::second, C::weekday, C::nanosecond},
                                d);
    EXPECT_EQ(c.year, 2021);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 4);
    EXPECT_EQ(c.hour, 6);
    // Weekdays count from Sunday as 1, so Thursday is 5.
    EXPECT_EQ(c.weekday, 5);
    // The quarter second of the input: 0.25 s is 250000000 ns.
    EXPECT_EQ(c.nanosecond, 250000000);
    EXPECT_EQ(cal.component(C::quarter, d), 1);
    DateComponents back;
    back.year = 2021;
    back.month = 3;
    back.day = 4;
    back.hour = 6;
    back.minute = 6;
    back.second = 7;
    // No nanosecond was set, so the way back gives the whole second, without the .25.
    EXPECT_EQ(cal.date(back)->timeIntervalSince1970(), 1614834367.0);
    back.timeZone = TimeZone::utc();
    // The same wall time read as UTC lies an hour later, because Berlin is at UTC+1 in early
    // March.
    EXPECT_EQ(cal.date(back)->timeIntervalSince1970(), 1614834367.0 + 3600);
}

TEST_F(CalendarTest, ArithmeticPinsToTheEndOfMonthAndKeepsWallTimeAcrossDST) {
    Calendar cal = Calendar::current();
    DateComponents jan31;
    jan31.year = 2021;
    jan31.month = 1;
    jan31.day = 31;
    Date d = *cal.date(jan31);
    // February 2021 has no 31st, so the day is pinned to the 28th instead of running over into
    // March.
    EXPECT_EQ(cal.component(C::day, *cal.dateByAdding(C::month, 1, d)), 28);
    // 2021-03-28 is 23 hours long in Berlin: a day later is the same wall time.
    DateComponents before;
    before.year = 2021;
    before.month = 3;
    before.day = 27;
    before.hour = 12;
    Date a = *cal.date(before);
    Date b = *cal.dateByAdding(C::day, 1, a);
    // Noon to noon across the change to summer time: the clock skips one hour, so only 23 pass.
    EXPECT_EQ(b.timeIntervalSince(a), 23 * 3600);
    EXPECT_EQ(cal.component(C::hour, b), 12);
    auto day = *cal.dateInterval(C::day, b);
    EXPECT_EQ(day.duration, 23 * 3600);
    EXPECT_EQ(cal.startOfDay(b), day.start);
    // 28 hours after noon on the 27th is 17:00 on the 28th, which makes one whole day and a rest
    // in hours.
    EXPECT_EQ(cal.dateComponents({C::day, C::hour}, a, b.addingTimeInterval(3600 * 5)).day, 1);
}

TEST_F(CalendarTest, RangesWeeksAndIntervals) {
    Calendar cal(Calendar::Identifier::gregorian);
    cal.setTimeZone(TimeZone::utc());
    // 2000 is divisible by 400 and therefore a leap year, unlike other century years.
    EXPECT_EQ(cal.range(C::day, C::month, at(951782400))->count(), 29);  // February 2000
    EXPECT_EQ(cal.range(C::day, C::month, at(1614834367))->count(), 31);
    EXPECT_EQ(cal.range(C::hour, C::day, at(0)), (Calendar::Range{0, 24}));
    auto month = *cal.dateInterval(C::month, at(1614834367));
    EXPECT_EQ(month.start.timeIntervalSince1970(), 1614556800.0);  // 2021-03-01
    EXPECT_EQ(month.duration, 31 * 86400);
    // Weeks start on Sunday in en_US and on Monday in ISO 8601.
    auto usWeek = *cal.dateInterval(C::weekOfYear, at(1614834367));
    // The week's first day is weekday 1, Sunday, although the calendar runs in UTC: the rule comes
    // from the locale.
    EXPECT_EQ(cal.component(C::weekday, usWeek.start), 1);
    Calendar iso(Calendar::Identifier::iso8601);
    iso.setTimeZone(TimeZone::utc());
    EXPECT_EQ(iso.firstWeekday(), 2);
    auto isoWeek = *iso.dateInterval(C::weekOfYear, at(1614834367));
    EXPECT_EQ(iso.component(C::weekday, isoWeek.start), 2);
    // 2021-01-01 belongs to ISO week 53 of 2020.
    EXPECT_EQ(iso.component(C::weekOfYear, at(1609459200)), 53);
    // That Friday shares its week with Thursday 31 December, and ISO 8601 gives a week to the year
    // of its Thursday. The plain year would be 2021.
    EXPECT_EQ(iso.component(C::yearForWeekOfYear, at(1609459200)), 2020);
    // Counted from Monday as 1, unlike the weekday component, which is 5 for the same day.
    EXPECT_EQ(iso.ordinality(C::day, C::weekOfYear, at(1614834367)), 4);  // Thursday
}

TEST_F(CalendarTest, RelativeDaysFollowTheInstalledClock) {
    // Fixes "now" at 06:06:07 in Berlin on 4 March 2021, so the checks do not depend on the day
    // they run.
    Date::setNowProvider([] { return at(1614834367); });
    Calendar cal = Calendar::current();
    // An hour earlier is 05:06:07, still the same day in Berlin.
    EXPECT_TRUE(cal.isDateInToday(at(1614834367 - 3600)));
    EXPECT_TRUE(cal.isDateInYesterday(at(1614834367 - 86400)));
    EXPECT_TRUE(cal.isDateInTomorrow(at(1614834367 + 86400)));
    EXPECT_FALSE(cal.isDateInWeekend(at(1614834367)));
    // The list starts with Sunday, so weekday 1 is found at index 0; the texts follow the en_US
    // locale set by the fixture.
    EXPECT_EQ(cal.shortWeekdaySymbols().front(), "Sun");
    EXPECT_EQ(cal.monthSymbols().size(), 12U);
}

}  // namespace
