#pragma once
// The usage-statistics service: fetches the user's call statistics
// (GET "/v3/stat/call/", API v3, session required; no period is sent, the
// screens filter the whole history) and keeps the period state the
// statistics screen and the period picker share. Created once per run
// through ServiceFactory. Errors it makes have the domain
// "QuorvoSDK.RecordingsService". Used on the main thread.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/AnalyticsUsageServiceProtocol.hpp"
#include "QuorvoSDK/Service.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"

namespace quorvo::sdk {

class AnalyticsUsageService : public Service, public AnalyticsUsageServiceProtocol {
public:
    static constexpr std::string_view errorOwner = "RecordingsService";
    static constexpr std::string_view statisticsPath = "/v3/stat/call/";
    static constexpr std::string_view fetchFailedMessage = "Couldn't fetch the lists";
    static constexpr std::string_view undecodableMessage = "The response from the API could not be JSON decoded";

    /// Starts with the yearly kind, the current calendar year selected and
    /// the bounds from 2014-01-01 UTC to now; sends nothing.
    explicit AnalyticsUsageService(std::weak_ptr<SDKContext> root);

    const platform::rx::BehaviorRelay<DateRange>& onSelectedDateRange() const override { return selectedDateRange_; }
    const platform::rx::BehaviorRelay<CalendarType>& selectedCalendarType() const override {
        return selectedCalendarType_;
    }
    const platform::rx::BehaviorRelay<DateRange>& calendarDateRange() const override { return calendarDateRange_; }

    void fetchCalls(CallsCallback onSuccess, Request::CancelledCallback onCancelled,
                    Request::FailureCallback onFailure) const override;

    std::vector<ChartData> chartData(AnalyticsChartType chartType, CalendarType calendarType,
                                     const std::vector<AnalyticsCall>& calls) const override;

    /// The current calendar year with the selected kind of period.
    DateRange currentYearRange() const;

    /// An error of domain "QuorvoSDK.RecordingsService" with the message as
    /// localised description.
    static platform::Error makeError(long code, std::string message);

    /// The reply handling: the calls of a 200 reply, or the error to report.
    static std::expected<std::vector<AnalyticsCall>, platform::Error> parseReply(int status,
                                                                               const platform::Data& body);

private:
    platform::rx::BehaviorRelay<CalendarType> selectedCalendarType_;
    platform::rx::BehaviorRelay<DateRange> selectedDateRange_;
    platform::rx::BehaviorRelay<DateRange> calendarDateRange_;
};

}  // namespace quorvo::sdk
