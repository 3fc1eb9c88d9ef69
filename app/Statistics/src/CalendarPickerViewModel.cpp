/*
 * Builds the month and year lists of the calendar picker from the date range that the analytics
 * usage service reports. Each list is made flat first, then cut into pages of twelve by the
 * section methods. Periods outside the range stay in the list but are disabled, which keeps the
 * pages full. Nothing is cached, so a changed range shows at the next call.
 */
#include "QuorvoStatistics/CalendarPickerViewModel.hpp"

#include "QuorvoLocalization/DateHelpers.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/DateFormatter.hpp"

namespace quorvo::statistics {

using platform::CalendarComponent;
using sdk::CalendarData;

namespace {

/// The first local instant of a year, or of a month of it.
std::optional<platform::Date> firstInstant(int year, std::optional<int> month) {
    auto calendar = platform::Calendar::current();
    calendar.setTimeZone(platform::TimeZone::current());
    platform::DateComponents parts;
    parts.year = year;
    parts.month = month;
    return calendar.date(parts);
}

platform::Date startOf(platform::Date date, CalendarComponent unit) {
    // Without an interval from the calendar the date itself is returned, so callers need no null
    // check.
    if (auto interval = platform::Calendar::current().dateInterval(unit, date)) return interval->start;
    return date;
}

// Makes full pages of twelve and drops an incomplete tail: 24 entries give two pages, 30 also give
// two, and 11 give none.
std::vector<std::vector<CalendarData>> pages(const std::vector<CalendarData>& flat) {
    std::vector<std::vector<CalendarData>> out;
    for (std::size_t at = 0; at + 12 <= flat.size(); at += 12)
        out.emplace_back(flat.begin() + long(at), flat.begin() + long(at + 12));
    return out;
}

}  // namespace

CalendarPickerViewModel::CalendarPickerViewModel(std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> service)
    : analyticsUsageService(std::move(service)) {}

std::vector<CalendarData> CalendarPickerViewModel::monthlyCalendarData() const {
    const auto range = analyticsUsageService->calendarDateRange().value();
    const auto calendar = platform::Calendar::current();
    const int startYear = calendar.component(CalendarComponent::year, range.startDate);
    const int endYear = calendar.component(CalendarComponent::year, range.endDate);
    const platform::DateFormatter formatter;
    const auto shortNames = formatter.shortMonthSymbols();
    const auto names = formatter.monthSymbols();
    std::vector<CalendarData> out;
    // The start year runs even if the range ends in an earlier year: 2023 to 2021 yields 2023
    // alone.
    for (int year = startYear; year == startYear || year <= endYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const auto first = firstInstant(year, month);
            if (!first) continue;
            CalendarData data;
            data.firstDay = startOf(*first, CalendarComponent::month);
            data.lastDay = ui::endOfPeriod(*first, CalendarComponent::month);
            // Months count from 1 and the symbols from 0, so March reads index 2; a short array
            // gives an empty title.
            data.title = std::size_t(month - 1) < shortNames.size() ? shortNames[std::size_t(month - 1)] : "";
            data.headerTitle = std::size_t(month - 1) < names.size() ? names[std::size_t(month - 1)] : "";
            data.year = year;
            data.enabled = !(*first < range.startDate) && *first < range.endDate;
            out.push_back(std::move(data));
        }
    }
    return out;
}

std::vector<CalendarData> CalendarPickerViewModel::yearlyCalendarData() const {
    const auto range = analyticsUsageService->calendarDateRange().value();
    const auto calendar = platform::Calendar::current();
    const int startYear = calendar.component(CalendarComponent::year, range.startDate);
    const int endYear = calendar.component(CalendarComponent::year, range.endDate);
    const int span = endYear - startYear;
    // Rounds up to whole pages: 2021 to 2023 is a span of 2 and gives one page, 2010 to 2022 is a
    // span of 12, thus 13 years, and gives two.
    const int pageCount = span < 0 ? 1 : span / 12 + 1;
    // The bounds are widened to whole years, so a range that starts in June 2021 still enables
    // 2021.
    const platform::Date earliest = startOf(range.startDate, CalendarComponent::year);
    const platform::Date latest = ui::endOfPeriod(range.endDate, CalendarComponent::year);
    std::vector<CalendarData> out;
    for (int year = startYear; year < startYear + 12 * pageCount; ++year) {
        const auto first = firstInstant(year, std::nullopt);
        if (!first) continue;
        CalendarData data;
        data.firstDay = startOf(*first, CalendarComponent::year);
        data.lastDay = ui::endOfPeriod(*first, CalendarComponent::year);
        data.title = data.headerTitle = std::to_string(year);
        data.year = year;
        data.enabled = !(data.firstDay < earliest) && data.firstDay < latest;
        out.push_back(std::move(data));
    }
    return out;
}

std::vector<std::vector<CalendarData>> CalendarPickerViewModel::monthlySections() const {
    return pages(monthlyCalendarData());
}

std::vector<std::vector<CalendarData>> CalendarPickerViewModel::yearlySections() const {
    return pages(yearlyCalendarData());
}

}  // namespace quorvo::statistics
