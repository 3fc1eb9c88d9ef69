#pragma once
// What the statistics tests share: a usage-statistics service whose fetch
// the test answers, calls made at local times, and the pinned zone and locale.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoSDK/AnalyticsUsageServiceProtocol.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"

namespace quorvo::statistics::test {

/// The real service's period state and chart points; the fetch is held
/// until the test answers it.
class ScriptedUsageService : public sdk::AnalyticsUsageServiceProtocol {
public:
    ScriptedUsageService() : real_(std::weak_ptr<sdk::SDKContext>()) {}

    const platform::rx::BehaviorRelay<sdk::DateRange>& onSelectedDateRange() const override {
        return real_.onSelectedDateRange();
    }
    const platform::rx::BehaviorRelay<sdk::CalendarType>& selectedCalendarType() const override {
        return real_.selectedCalendarType();
    }
    const platform::rx::BehaviorRelay<sdk::DateRange>& calendarDateRange() const override {
        return real_.calendarDateRange();
    }
    void fetchCalls(CallsCallback onSuccess, sdk::Request::CancelledCallback onCancelled,
                    sdk::Request::FailureCallback onFailure) const override {
        ++fetches;
        success = std::move(onSuccess);
        cancelled = std::move(onCancelled);
        failure = std::move(onFailure);
    }
    std::vector<sdk::ChartData> chartData(sdk::AnalyticsChartType chartType, sdk::CalendarType calendarType,
                                          const std::vector<sdk::AnalyticsCall>& calls) const override {
        return real_.chartData(chartType, calendarType, calls);
    }

    /// Selects a period as the picker does: its kind, then the range.
    void select(sdk::CalendarType kind, platform::Date start, platform::Date end) const {
        real_.selectedCalendarType().accept(kind);
        real_.onSelectedDateRange().accept(sdk::DateRange{start, end, kind});
    }

    mutable int fetches = 0;
    mutable CallsCallback success;
    mutable sdk::Request::CancelledCallback cancelled;
    mutable sdk::Request::FailureCallback failure;

private:
    sdk::AnalyticsUsageService real_;
};

/// What the audit finds on the visible screen, one line each.
inline std::vector<std::string> auditLines(const platform::ui::test::Driver& driver) {
    std::vector<std::string> lines;
    for (const auto& finding : driver.audit()) lines.push_back(finding.description());
    return lines;
}

/// Pins the zone and locale every date of the statistics is read in.
inline void pinZoneAndLocale(platform::test::World& world, const std::string& zone = "Europe/Berlin",
                             const std::string& locale = "en_US") {
    world.updateProfile([&](platform::DeviceProfile& p) {
        p.timeZoneIdentifier = zone;
        p.localeIdentifier = locale;
    });
}

/// The instant of a local time in the current calendar.
inline platform::Date local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    platform::DateComponents parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    return *platform::Calendar::current().date(parts);
}

inline sdk::AnalyticsCall call(std::string id, platform::Date created, double duration = 60,
                               std::optional<std::string> transcription = std::nullopt,
                               std::optional<std::string> label = std::nullopt,
                               std::optional<std::string> meeting = std::nullopt) {
    return {std::move(id), created, std::move(meeting), std::move(label), std::move(transcription), duration};
}

}  // namespace quorvo::statistics::test
