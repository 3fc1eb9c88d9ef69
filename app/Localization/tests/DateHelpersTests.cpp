/*
 * Checks the date helpers against fixed expected texts on a simulated device whose zone and locale
 * the tests set. The fixture starts its tests in New York with US English; local builds the input
 * dates, and text turns results into comparable strings. The chosen dates include 10 March 2024, a
 * Sunday of 23 hours, and days on both sides of a new year. The time-text test needs no dates, so
 * it stands outside the fixture with a world of its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "QuorvoLocalization/DateHelpers.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::ui::test {
namespace {

using platform::Calendar;
using platform::CalendarComponent;
using platform::Date;

class DateHelpersTest : public ::testing::Test {
protected:
    // SetUp writes zone and locale before each test, so a test may switch the locale and leave it
    // switched.
    platform::test::World world;

    void SetUp() override {
        // A zone with a daylight-saving change on Sunday 10 March 2024.
        world.updateProfile([](auto& p) {
            p.timeZoneIdentifier = "America/New_York";
            p.localeIdentifier = "en_US";
        });
    }

    /// A local time in the device's zone.
    static Date local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        platform::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = day;
        c.hour = hour;
        c.minute = minute;
        c.second = second;
        // The components carry no zone, so the current calendar reads them in the profile's zone.
        // The dereference requires fields that form a date.
        return *Calendar::current().date(c);
    }

    // A missing date becomes "none", so it shows up as a text mismatch instead of a dereference of
    // nothing.
    static std::string text(std::optional<Date> date) {
        if (!date) return "none";
        platform::DateFormatter f;
        // A fixed locale keeps the expected "Mon" and "Sun" valid while the helpers themselves run
        // under de_DE.
        f.setLocale(platform::Locale("en_US_POSIX"));
        f.setDateFormat("yyyy-MM-dd HH:mm:ss EEE");
        return f.string(*date);
    }
};

TEST_F(DateHelpersTest, FixedPatternsInTheUsersLocale) {
    const Date date = local(2024, 3, 5, 15, 7, 9);
    EXPECT_EQ(formatted(date, DateFormatTemplate::dottedDate), "03.05.2024");
    EXPECT_EQ(formatted(date, DateFormatTemplate::slashedDate), "03/05/2024");
    EXPECT_EQ(formatted(date, DateFormatTemplate::time), "3:07 PM");
    EXPECT_EQ(formatted(date, DateFormatTemplate::dateTime), "03/05/2024 03:07 PM");
    EXPECT_EQ(formatted(date, DateFormatTemplate::mediumDate), "Mar 5, 2024");
    EXPECT_EQ(formatted(date, DateFormatTemplate::monthDay), "Mar 5");
    EXPECT_EQ(formatted(date, DateFormatTemplate::weekday), "Tuesday");
    EXPECT_EQ(formatted(date, DateFormatTemplate::monthName), "March");
    EXPECT_EQ(formatted(date, DateFormatTemplate::year), "2024");
    EXPECT_EQ(formatted(date, DateFormatTemplate::monthYear), "March 2024");
    // 5 March lies before the clock change, so the offset is still the winter one, -0500.
    EXPECT_EQ(formatted(date, DateFormatTemplate::iso8601), "2024-03-05T15:07:09-0500");
    // The calendar year, not the week-based one.
    EXPECT_EQ(formatted(local(2024, 12, 30, 8), DateFormatTemplate::iso8601), "2024-12-30T08:00:00-0500");

    // The date stays the same; only the locale differs, which shows that the words follow the
    // user's language at the next call.
    world.updateProfile([](auto& p) { p.localeIdentifier = "de_DE"; });
    EXPECT_EQ(formatted(date, DateFormatTemplate::weekday), "Dienstag");
    EXPECT_EQ(formatted(date, DateFormatTemplate::monthName), "März");
}

TEST_F(DateHelpersTest, TheLastSecondOfAPeriod) {
    // First, middle and last day of a leap February must all give the same end.
    for (int day : {1, 14, 29}) {
        EXPECT_EQ(text(endOfPeriod(local(2024, 2, day, 10), CalendarComponent::month)), "2024-02-29 23:59:59 Thu");
    }
    EXPECT_EQ(text(endOfPeriod(local(2023, 2, 10), CalendarComponent::month)), "2023-02-28 23:59:59 Tue");
    // This day has only 23 hours: midnight plus 86,400 seconds would be 01:00 on the 11th, so the
    // expected text holds only if the end is found by the calendar.
    EXPECT_EQ(text(endOfPeriod(local(2024, 3, 10, 1), CalendarComponent::day)), "2024-03-10 23:59:59 Sun");
    EXPECT_EQ(text(endOfPeriod(local(2024, 7, 4), CalendarComponent::year)), "2024-12-31 23:59:59 Tue");
}

TEST_F(DateHelpersTest, MondayToSundayWeeks) {
    struct Case {
        Date date;
        const char* start;
        const char* end;
    };
    // Both edges are covered: Sunday 10 March at 00:00 and at 18:30 still belongs to the week
    // begun on the 4th, while Monday 11 March at 00:00 opens the next. The dates are built once,
    // before the loop changes the region, and keep their meaning because the zone does not change.
    const Case cases[] = {
        {local(2024, 3, 6, 15), "2024-03-04 00:00:00 Mon", "2024-03-10 23:59:59 Sun"},
        {local(2024, 3, 4, 0), "2024-03-04 00:00:00 Mon", "2024-03-10 23:59:59 Sun"},
        {local(2024, 3, 10, 0), "2024-03-04 00:00:00 Mon", "2024-03-10 23:59:59 Sun"},
        {local(2024, 3, 10, 18, 30), "2024-03-04 00:00:00 Mon", "2024-03-10 23:59:59 Sun"},
        {local(2024, 3, 11, 0), "2024-03-11 00:00:00 Mon", "2024-03-17 23:59:59 Sun"},
        // A week across the new year, found from any of its days.
        {local(2024, 12, 30, 9), "2024-12-30 00:00:00 Mon", "2025-01-05 23:59:59 Sun"},
        {local(2024, 12, 31, 23, 59), "2024-12-30 00:00:00 Mon", "2025-01-05 23:59:59 Sun"},
        {local(2025, 1, 1, 12), "2024-12-30 00:00:00 Mon", "2025-01-05 23:59:59 Sun"},
        {local(2025, 1, 5, 23), "2024-12-30 00:00:00 Mon", "2025-01-05 23:59:59 Sun"},
        {local(2025, 1, 6, 0), "2025-01-06 00:00:00 Mon", "2025-01-12 23:59:59 Sun"},
    };
    // The same weeks whichever day the region's weeks begin on (Sunday in
    // the US, Monday in the UK and in Germany).
    for (const char* region : {"en_US", "en_GB", "de_DE"}) {
        // The same cases run once per region, so a failure has to name the region as well as the
        // date.
        SCOPED_TRACE(region);
        world.updateProfile([region](auto& p) { p.localeIdentifier = region; });
        for (const auto& c : cases) {
            EXPECT_EQ(text(startOfWeek(c.date)), c.start) << text(c.date);
            EXPECT_EQ(text(endOfWeek(c.date)), c.end) << text(c.date);
        }
    }
}

TEST(PositionalTimeText, MinutesAndSecondsPaddedAndHoursFromAnHourOn) {
    platform::test::World world;
    // 3599 and 3600 stand on either side of the switch to hours, 0.01 shows that a fraction adds
    // no second, and 36000 that a two-digit hour gets no further zero. NAN fails the hour
    // comparison, takes the minutes branch and ends as the empty text.
    for (auto [seconds, text] : {std::pair{0.0, "00:00"}, {7.0, "00:07"}, {0.01, "00:00"}, {3599.0, "59:59"},
                                 {3600.0, "01:00:00"}, {36000.0, "10:00:00"}, {NAN, ""}}) {
        EXPECT_EQ(positionalTimeText(seconds), text) << seconds;
    }
}

}  // namespace
}  // namespace quorvo::ui::test
