// The picker's pages of months and years over the allowed range, read in
// pinned time zones.
#include <gtest/gtest.h>

#include "QuorvoStatistics/CalendarPickerViewModel.hpp"
#include "StatisticsTestSupport.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using quorvo::sdk::CalendarType;
using quorvo::sdk::DateRange;

namespace {

class PickerModelTest : public ::testing::Test {
protected:
    platform::test::World world;
    std::shared_ptr<ScriptedUsageService> service = std::make_shared<ScriptedUsageService>();
    CalendarPickerViewModel model{service};

    void allow(platform::Date start, platform::Date end) {
        service->calendarDateRange().accept(DateRange{start, end, CalendarType::yearly});
    }
    static std::string enabled(const std::vector<quorvo::sdk::CalendarData>& page) {
        std::string out;
        for (const auto& d : page) out += d.enabled ? '+' : '-';
        return out;
    }
};

TEST_F(PickerModelTest, YearPagesCoverTheRangeInTwelves) {
    pinZoneAndLocale(world, "UTC");
    struct Case {
        int from, to;
        std::vector<std::string> headers;
        std::string lastPage;
    };
    for (const auto& c : std::vector<Case>{
             {2014, 2026, {"2014", "2026"}, "+-----------"},
             {2014, 2025, {"2014"}, "++++++++++++"},
             {2020, 2020, {"2020"}, "+-----------"},
         }) {
        allow(local(c.from, 3, 4), local(c.to, 6, 1));
        const auto pages = model.yearlySections();
        ASSERT_EQ(pages.size(), c.headers.size()) << c.from << "-" << c.to;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].front().title, c.headers[i]);
            EXPECT_EQ(pages[i].size(), 12u);
        }
        EXPECT_EQ(enabled(pages.back()), c.lastPage) << c.from << "-" << c.to;
    }
    const auto year = model.yearlyCalendarData().front();
    EXPECT_EQ(year.headerTitle, "2020");
    EXPECT_EQ(year.firstDay, local(2020, 1, 1, 0));
    EXPECT_EQ(year.lastDay, local(2020, 12, 31, 23, 59, 59));
}

TEST_F(PickerModelTest, MonthsOfEachYearWithTheirNamesAndBounds) {
    pinZoneAndLocale(world, "Europe/Berlin");
    allow(local(2024, 5, 10), local(2025, 3, 20));
    const auto pages = model.monthlySections();
    ASSERT_EQ(pages.size(), 2u);
    // May 2024 begins before the range starts on the 10th: disabled; March
    // 2025 began before the range ends: enabled; later months not.
    EXPECT_EQ(enabled(pages[0]), "-----+++++++");
    EXPECT_EQ(enabled(pages[1]), "+++---------");
    const auto& march = pages[1][2];
    EXPECT_EQ(march.title, "Mar");
    EXPECT_EQ(march.headerTitle, "March");
    EXPECT_EQ(march.year, 2025);
    EXPECT_EQ(march.firstDay, local(2025, 3, 1, 0));
    // The last second of March, across the change to summer time.
    EXPECT_EQ(march.lastDay, local(2025, 3, 31, 23, 59, 59));
}

// The statistics begin at 00:00 UTC on 1 January 2014: east of UTC the
// first local instant of January lies before that.
TEST_F(PickerModelTest, January2014DependsOnTheTimeZone) {
    for (const auto& [zone, january] : std::vector<std::pair<std::string, bool>>{
             {"Asia/Tokyo", false}, {"Europe/Berlin", false}, {"UTC", true}, {"America/New_York", true}}) {
        pinZoneAndLocale(world, zone);
        allow(platform::Date::withTimeIntervalSince1970(DateRange::statisticsStartSince1970), local(2014, 6, 15));
        // West of UTC the range begins in December 2013: a page for 2013 comes first.
        const auto months = model.monthlyCalendarData();
        const std::size_t at = zone == "America/New_York" ? 12 : 0;
        ASSERT_EQ(months.size(), at + 12) << zone;
        EXPECT_EQ(months[at].year, 2014);
        EXPECT_EQ(months[at].enabled, january) << zone;
        EXPECT_TRUE(months[at + 5].enabled) << zone;
        EXPECT_FALSE(months[at + 6].enabled) << zone;
    }
}

}  // namespace
