/*
 * Fetches the call history and turns it into chart points. fetchCalls sends the request and passes
 * the reply to parseReply, which gives either the calls or an error for the matching callback.
 * chartData works apart from the network: it groups calls by weekday, day of the month or month,
 * fills the gaps with zeros and returns the points in bucket order. The selected calendar type and
 * the date ranges are set up in the constructor.
 */
#include "QuorvoSDK/AnalyticsUsageService.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "Decoding.hpp"
#include "QuorvoSDK/AnalyticsData.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoLocalization/DateHelpers.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/URLComponents.hpp"

namespace quorvo::sdk {

namespace {

using platform::Calendar;
using platform::CalendarComponent;

CalendarComponent bucketComponent(CalendarType calendarType) {
    switch (calendarType) {
        case CalendarType::weekly: return CalendarComponent::weekday;
        case CalendarType::monthly: return CalendarComponent::day;
        case CalendarType::yearly: return CalendarComponent::month;
    }
    // Reached only for a value outside the enumerators. It is then grouped by month, but
    // lastBucket gives 0, so no empty buckets are added.
    return CalendarComponent::month;
}

/// The last bucket number of the kind's full range; for a month, the number
/// of days of the month of the earliest call.
std::int64_t lastBucket(CalendarType calendarType, const std::vector<AnalyticsCall>& calls, const Calendar& calendar) {
    switch (calendarType) {
        case CalendarType::weekly: return 7;
        case CalendarType::yearly: return 12;
        case CalendarType::monthly: {
            // Needs at least one call, because the result is dereferenced below; chartData returns
            // early for an empty list. With the earliest call on 10 February 2024 the result is
            // 29.
            const auto earliest = std::min_element(calls.begin(), calls.end(), [](const auto& a, const auto& b) {
                return a.created < b.created;
            });
            const auto monthEnd = ui::endOfPeriod(earliest->created, CalendarComponent::month);
            return calendar.component(CalendarComponent::day, monthEnd);
        }
    }
    return 0;
}

/// The bucket number of instants, with the local days (or months) already
/// seen kept as half-open intervals, so that a history of many calls asks
/// the calendar once per day (or month) rather than once per call.
class BucketLookup {
public:
    BucketLookup(const Calendar& calendar, CalendarType calendarType)
        : calendar_(calendar),
          component_(bucketComponent(calendarType)),
          // The bucket is the same over a whole local day (weekday, day of
          // the month) or a whole local month (month).
          span_(calendarType == CalendarType::yearly ? CalendarComponent::month : CalendarComponent::day) {}

    // Looks in the last interval used, then in the sorted list, and asks the calendar only when
    // both miss. Calls that follow each other within one day are thus answered by the first test.
    std::int64_t operator()(platform::Date date) {
        const double t = date.timeIntervalSinceReferenceDate();
        if (last_ && t >= last_->start && t < last_->end) return last_->bucket;
        // Finds the first interval that starts after t, so only the one before it can contain t.
        // With [0, 100) and [200, 300), t = 250 lands in the second, while t = 150 is past the end
        // of the first and misses.
        auto it = std::upper_bound(known_.begin(), known_.end(), t,
                                   [](double value, const Known& k) { return value < k.start; });
        if (it != known_.begin() && t < std::prev(it)->end) {
            last_ = *std::prev(it);
            return last_->bucket;
        }
        const std::int64_t bucket = calendar_.component(component_, date);
        auto interval = calendar_.dateInterval(span_, date);
        // Without a usable interval the bucket is still returned, but nothing is remembered for
        // later dates.
        if (!interval || interval->duration <= 0) return bucket;
        const double start = interval->start.timeIntervalSinceReferenceDate();
        last_ = Known{start, start + interval->duration, bucket};
        // Inserting at this position keeps the list sorted by start, which the binary search
        // relies on. last_ holds a copy, so it stays valid when the vector grows.
        known_.insert(std::upper_bound(known_.begin(), known_.end(), start,
                                       [](double value, const Known& k) { return value < k.start; }),
                      *last_);
        return bucket;
    }

private:
    struct Known {
        double start = 0;
        double end = 0;
        std::int64_t bucket = 0;
    };
    // Held by reference, so the calendar must outlive the lookup; chartData declares it first for
    // that reason.
    const Calendar& calendar_;
    CalendarComponent component_;
    CalendarComponent span_;
    std::vector<Known> known_;
    std::optional<Known> last_;
};

}  // namespace

// The two ranges read selectedCalendarType_ while they are initialised. Members are initialised in
// the order of their declaration in the class, so it has to be declared ahead of them.
AnalyticsUsageService::AnalyticsUsageService(std::weak_ptr<SDKContext> root)
    : Service(std::move(root)),
      selectedCalendarType_(CalendarType::yearly),
      selectedDateRange_(currentYearRange()),
      calendarDateRange_([this] {
          auto bounds = DateRange::statisticsBounds(platform::Date::now());
          bounds.calendarType = selectedCalendarType_.value();
          return bounds;
      }()) {}

DateRange AnalyticsUsageService::currentYearRange() const {
    return DateRange::currentYear(selectedCalendarType_.value(), platform::Date::now());
}

platform::Error AnalyticsUsageService::makeError(long code, std::string message) {
    return makeSDKError(errorOwner, code, std::move(message));
}

void AnalyticsUsageService::fetchCalls(CallsCallback onSuccess, Request::CancelledCallback onCancelled,
                                       Request::FailureCallback onFailure) const {
    // Holds onFailure by reference, which is enough because it is used only during this call. The
    // reply callback below can run later and takes its own copy, so onFailure must not be moved
    // away.
    auto fail = [&onFailure](std::string_view message) {
        if (onFailure) onFailure(makeError(0, std::string(message)), false);
    };
    auto url = apiURL(statisticsPath);
    if (!url) return fail(unableToCreateURLMessage);
    auto components = platform::URLComponents::make(*url, true);
    if (!components) return fail(unableToCreateURLComponentsMessage);
    auto statisticsURL = components->url();
    if (!statisticsURL) return fail(unableToCreateURLComponentsMessage);

    auto request = Request::make(std::move(*statisticsURL), Request::Method::Get);
    request->requiresSession = true;
    request->includeSession = true;
    request->apiVersion = Request::APIVersion::v3;
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& body) {
        auto result = parseReply(status, body);
        if (result) {
            if (onSuccess) onSuccess(std::move(*result));
        } else if (onFailure) {
            onFailure(result.error(), false);
        }
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request)) fail(unableToCreateURLMessage);
}

// A refused request keeps its HTTP status as the error code, while a body that cannot be decoded
// gives code 0.
std::expected<std::vector<AnalyticsCall>, platform::Error> AnalyticsUsageService::parseReply(
    int status, const platform::Data& body) {
    if (status != 200) return std::unexpected(makeError(status, std::string(fetchFailedMessage)));
    platform::JSONDecoder decoder;
    // Must be set before decoding, or "created" would not be read in the statistics date forms.
    decoder.dateDecodingStrategy = statisticsDateDecoding();
    auto data = decoded<AnalyticsData>(body, std::move(decoder));
    if (!data) return std::unexpected(makeError(0, std::string(undecodableMessage)));
    return std::move(data->stats);
}

// Two calls in March of 30.6 and 45.5 seconds give, for a yearly chart, bucket 3 with count 2 or
// 76 seconds, and zeros for the other eleven months. Seconds are summed before the fraction is
// dropped; cutting each call first would give 75. Only the component number is the key, so March
// of two different years shares one bucket, and the caller has to pass calls of a single period.
std::vector<ChartData> AnalyticsUsageService::chartData(AnalyticsChartType chartType, CalendarType calendarType,
                                                        const std::vector<AnalyticsCall>& calls) const {
    if (calls.empty()) return {};
    const Calendar calendar = Calendar::current();
    BucketLookup bucketOf(calendar, calendarType);

    struct Bucket {
        std::int64_t count = 0;
        double seconds = 0;
    };
    std::map<std::int64_t, Bucket> buckets;
    for (const auto& call : calls) {
        auto& bucket = buckets[bucketOf(call.created)];
        ++bucket.count;
        bucket.seconds += call.duration;
    }
    const auto last = lastBucket(calendarType, calls, calendar);
    // Adds a zero bucket only where none exists, leaving the sums untouched. The map keeps its
    // keys sorted, so the points come out in ascending order.
    for (std::int64_t x = 1; x <= last; ++x) buckets.try_emplace(x);

    std::vector<ChartData> points;
    points.reserve(buckets.size());
    for (const auto& [x, bucket] : buckets) {
        points.push_back(
            {x, chartType == AnalyticsChartType::calls ? bucket.count : wholeSeconds(bucket.seconds)});
    }
    return points;
}

}  // namespace quorvo::sdk
