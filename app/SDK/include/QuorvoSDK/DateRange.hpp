#pragma once
// A statistics period: from its first instant to its last whole second in
// the user's current calendar and time zone, and its kind. Coded under
// "startDate", "endDate" (the coder's own date setting) and "calendarType"
// (its raw integer), all required. Equal when all three fields are.
#include <string>
#include <string_view>

#include "QuorvoSDK/CalendarType.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Date.hpp"

namespace quorvo::sdk {

struct DateRange {
    static constexpr std::string_view codingTypeName = "DateRange";
    /// The first instant the statistics offer: 2014-01-01 00:00:00 UTC.
    static constexpr double statisticsStartSince1970 = 1388534400;

    platform::Date startDate;
    platform::Date endDate;
    CalendarType calendarType = CalendarType::yearly;

    /// The display text: "Mar 4-Mar 10 2024" (weekly), "March 2024"
    /// (monthly), "2024" (yearly), in the user's locale and time zone. The
    /// year is always that of `startDate`.
    std::string title() const;

    /// The calendar year holding `now`, from its first instant to its last
    /// second, with the given kind.
    static DateRange currentYear(CalendarType calendarType, platform::Date now);
    /// The bounds within which periods may be picked: from 2014-01-01
    /// 00:00:00 UTC to `now`, yearly.
    static DateRange statisticsBounds(platform::Date now);

    void encode(platform::Encoder& encoder) const;
    static DateRange decode(platform::Decoder& decoder);

    friend bool operator==(const DateRange&, const DateRange&) = default;
};

}  // namespace quorvo::sdk
