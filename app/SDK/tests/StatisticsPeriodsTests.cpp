// Statistics periods: the kind of period and its raw value, the range's
// wire form, equality and display title, and the two standard periods,
// computed in the device's calendar, time zone and locale.
#include <gtest/gtest.h>

#include "QuorvoSDK/CalendarType.hpp"
#include "QuorvoSDK/DateRange.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::sdk;
using platform::Date;

namespace {

Date at1970(double seconds) { return Date::withTimeIntervalSince1970(seconds); }

class StatisticsPeriodsTest : public ::testing::Test {
protected:
    // Changes the device profile in place, so a test can switch zone or locale between two checks.
    // The locale falls back to "en_US" unless it is given.
    void use(const char* timeZone, const char* locale = "en_US") {
        world.updateProfile([&](platform::DeviceProfile& p) {
            p.timeZoneIdentifier = timeZone;
            p.localeIdentifier = locale;
        });
    }

    platform::test::World world;
};

}  // namespace

// Tries the values just outside both ends, -1 and 3, which must give no kind instead of the
// nearest one.
TEST(CalendarTypeTest, OnlyZeroOneAndTwoAreKinds) {
    const std::pair<std::int64_t, std::optional<CalendarType>> cases[] = {
        {-1, std::nullopt}, {0, CalendarType::weekly}, {1, CalendarType::monthly}, {2, CalendarType::yearly},
        {3, std::nullopt}};
    for (const auto& [raw, kind] : cases) EXPECT_EQ(calendarTypeFromRawValue(raw), kind) << raw;
    EXPECT_EQ(platform::rawValue(CalendarType::yearly), 2);
}

TEST(DateRangeTest, CodesItsKindAsANumberAndComparesAllFields) {
    // Dates are coded as seconds since the reference date, so these are written as 100.0 and
    // 200.0.
    const DateRange range{Date::withTimeIntervalSinceReferenceDate(100), Date::withTimeIntervalSinceReferenceDate(200),
                          CalendarType::monthly};
    const auto text = platform::JSONEncoder{}.encodeToString(range);
    EXPECT_EQ(text, R"({"startDate":100.0,"endDate":200.0,"calendarType":1})");
    EXPECT_EQ(platform::JSONDecoder{}.decode<DateRange>(std::string_view(text)), range);

    // One fault per text: a number that is no kind, a kind given by name, and a missing end date.
    // None may be replaced by a default.
    for (const char* bad : {R"({"startDate":100,"endDate":200,"calendarType":3})",
                            R"({"startDate":100,"endDate":200,"calendarType":"monthly"})",
                            R"({"startDate":100,"calendarType":1})"}) {
        EXPECT_THROW(platform::JSONDecoder{}.decode<DateRange>(std::string_view(bad)), platform::Error) << bad;
    }

    // Each copy differs from the range in a single field, so an equality that skipped the kind or
    // the end date would be caught.
    auto other = range;
    other.calendarType = CalendarType::weekly;
    EXPECT_NE(other, range);
    other = range;
    other.endDate = other.endDate.addingTimeInterval(1);
    EXPECT_NE(other, range);
}

TEST_F(StatisticsPeriodsTest, TitlesUseTheLocalCalendarAndTheYearOfTheStart) {
    use("UTC");
    struct Case {
        DateRange range;
        const char* title;
    };
    // The ends are inclusive. The first row runs from 2023-01-01 00:00:00 to 2023-12-31 23:59:59
    // UTC. The last week ends on 5 January 2025 but is titled 2024, the year it starts in.
    const Case cases[] = {
        {{at1970(1672531200), at1970(1704067199), CalendarType::yearly}, "2023"},
        {{at1970(1706745600), at1970(1709251199), CalendarType::monthly}, "February 2024"},
        {{at1970(1709510400), at1970(1710115199), CalendarType::weekly}, "Mar 4-Mar 10 2024"},
        {{at1970(1735516800), at1970(1736121599), CalendarType::weekly}, "Dec 30-Jan 5 2024"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.range.title(), c.title);

    // 2024-01-01 03:00 UTC is still New Year's Eve in Los Angeles.
    use("America/Los_Angeles");
    EXPECT_EQ((DateRange{at1970(1704078000), at1970(1704078000), CalendarType::yearly}).title(), "2023");
    // The same February as above: only the locale differs, and with it the name of the month.
    use("UTC", "de_DE");
    EXPECT_EQ((DateRange{at1970(1706745600), at1970(1709251199), CalendarType::monthly}).title(), "Februar 2024");
}

TEST_F(StatisticsPeriodsTest, TheCurrentYearRunsFromLocalNewYearToItsLastSecond) {
    struct Case {
        const char* zone;
        double now;
        double start;
        double nextYear;
    };
    // The instants follow the zone's offset. New Year 2024 is 1704067200 in UTC, 18000 seconds (5
    // hours) later in New York and 32400 seconds (9 hours) earlier in Tokyo.
    const Case cases[] = {
        {"UTC", 1718452800, 1704067200, 1735689600},
        {"America/New_York", 1718452800, 1704085200, 1735707600},
        {"Asia/Tokyo", 1718452800, 1704034800, 1735657200},
        // At local midnight of 1 January the new year has begun...
        {"America/New_York", 1735707600, 1735707600, 1767243600},
        // ...one second earlier it has not.
        {"America/New_York", 1735707599, 1704085200, 1735707600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.now));
        use(c.zone);
        const auto range = DateRange::currentYear(CalendarType::monthly, at1970(c.now));
        EXPECT_EQ(range.startDate, at1970(c.start));
        // The end is the last second of the year, not the first of the next one.
        EXPECT_EQ(range.endDate, at1970(c.nextYear - 1));
        // The kind is passed through as given; the range covers the whole year even when the kind
        // is monthly.
        EXPECT_EQ(range.calendarType, CalendarType::monthly);
    }
}

// The start, 1388534400, is 2014-01-01 00:00 UTC. In Los Angeles, 8 hours behind, that is still
// 16:00 on 31 December 2013, so the local date is expected to look a day early. The end is the
// given moment itself, not rounded to the end of a day or year.
TEST_F(StatisticsPeriodsTest, TheBoundsStartAtTheFixedInstantWhateverTheZone) {
    use("America/Los_Angeles");
    const auto now = at1970(1718452800);
    const auto bounds = DateRange::statisticsBounds(now);
    EXPECT_EQ(bounds, (DateRange{at1970(1388534400), now, CalendarType::yearly}));
    const auto local = platform::Calendar::current().dateComponents(
        {platform::CalendarComponent::year, platform::CalendarComponent::month, platform::CalendarComponent::day},
        bounds.startDate);
    EXPECT_EQ(local.year, 2013);
    EXPECT_EQ(local.month, 12);
    EXPECT_EQ(local.day, 31);
}
