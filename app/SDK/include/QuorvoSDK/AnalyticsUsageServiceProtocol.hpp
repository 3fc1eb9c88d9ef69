#pragma once
// What the usage-statistics screens see of the usage-statistics service:
// the shared period state (three value holders that always have a value,
// hand it to each new subscriber and pass on every new one) and the two
// operations.
#include <functional>
#include <vector>

#include "QuorvoSDK/AnalyticsCall.hpp"
#include "QuorvoSDK/AnalyticsChartType.hpp"
#include "QuorvoSDK/CalendarType.hpp"
#include "QuorvoSDK/ChartData.hpp"
#include "QuorvoSDK/DateRange.hpp"
#include "QuorvoSDK/Request.hpp"
#include "platform/rx/BehaviorRelay.hpp"

namespace quorvo::sdk {

class AnalyticsUsageServiceProtocol {
public:
    using CallsCallback = std::function<void(std::vector<AnalyticsCall>)>;

    virtual ~AnalyticsUsageServiceProtocol() = default;

    /// The period whose statistics are shown.
    virtual const platform::rx::BehaviorRelay<DateRange>& onSelectedDateRange() const = 0;
    /// The kind of period chosen in the picker.
    virtual const platform::rx::BehaviorRelay<CalendarType>& selectedCalendarType() const = 0;
    /// The bounds within which the picker offers periods.
    virtual const platform::rx::BehaviorRelay<DateRange>& calendarDateRange() const = 0;

    /// All of the user's calls with their durations and transcription marks.
    /// Exactly one callback runs: `onFailure` before returning when no URL
    /// can be made, otherwise later, on the main thread.
    virtual void fetchCalls(CallsCallback onSuccess, Request::CancelledCallback onCancelled,
                            Request::FailureCallback onFailure) const = 0;

    /// The points of one usage chart, ordered by bucket number, gaps filled
    /// with zero; empty for no calls.
    virtual std::vector<ChartData> chartData(AnalyticsChartType chartType, CalendarType calendarType,
                                             const std::vector<AnalyticsCall>& calls) const = 0;
};

}  // namespace quorvo::sdk
