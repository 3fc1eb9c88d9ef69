/*
 * Keeps the calls of the last successful load and derives the screen's figures from them.
 * loadCalls reports start, success and failure through subjects, and the listeners then ask for
 * the figures. Nothing derived is stored: each request reads the calls, the tab's type and the
 * service's selection again, so after a change a refresh event is enough.
 */
#include "QuorvoStatistics/AnalyticsUsageViewModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "QuorvoLocalization/DateHelpers.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "platform/foundation/Calendar.hpp"

namespace quorvo::statistics {

namespace {

using platform::Calendar;
using platform::CalendarComponent;
using platform::Date;
using sdk::AnalyticsCall;
using sdk::CalendarType;

constexpr const char* noValue = "-";
// With one call on each of five days no day stands out, and mostActive shows dashes.
constexpr std::int64_t minimumCallsOfABucket = 2;

/// The last second of the local day holding the date: the start of the day
/// from its year, month and day, one day on, one second back.
std::optional<Date> lastSecondOfDay(const Calendar& calendar, Date date) {
    auto parts = calendar.dateComponents({CalendarComponent::year, CalendarComponent::month, CalendarComponent::day},
                                         date);
    auto start = calendar.date(parts);
    if (!start) return std::nullopt;
    // For 14:30 on 5 March the start is 00:00 that day, the next start 00:00 on 6 March and the
    // result 23:59:59 on 5 March. A calendar day is added, not 86,400 seconds, because days with a
    // clock change are shorter or longer.
    auto next = calendar.dateByAdding(CalendarComponent::day, 1, *start);
    if (!next) return std::nullopt;
    return next->addingTimeInterval(-1);
}

/// The key with the most calls among buckets of at least two calls.
template <class Key>
std::optional<std::pair<Key, std::int64_t>> busiest(const std::map<Key, std::int64_t>& buckets) {
    std::optional<std::pair<Key, std::int64_t>> best;
    for (const auto& [key, count] : buckets) {
        if (count < minimumCallsOfABucket) continue;
        // The strict comparison gives a tie to the first key in map order: with counts 3, 5 and 5
        // the second wins.
        if (!best || count > best->second) best = {key, count};
    }
    return best;
}

}  // namespace

AnalyticsUsageViewModel::AnalyticsUsageViewModel(std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> service)
    : analyticsService(std::move(service)) {}

void AnalyticsUsageViewModel::loadCalls() {
    onStartedActivity.onNext({});
    // Needs a view model owned by a shared_ptr; otherwise the weak pointer is empty and every
    // reply is dropped.
    std::weak_ptr<AnalyticsUsageViewModel> weak = weak_from_this();
    analyticsService->fetchCalls(
        [weak](std::vector<AnalyticsCall> loaded) {
            auto self = weak.lock();
            if (!self) return;
            // Stored before the event, because listeners read the calls while handling it.
            self->calls = std::move(loaded);
            self->onRefreshData.onNext({});
        },
        [weak] {
            if (auto self = weak.lock()) self->onError.onNext(ui::localized("error.request_cancelled"));
        },
        [weak](const platform::Error& error, bool) {
            if (auto self = weak.lock()) self->onError.onNext(error.localizedDescription());
        });
}

std::vector<AnalyticsCall> AnalyticsUsageViewModel::filteredCalls() const {
    const auto range = analyticsService->onSelectedDateRange().value();
    const bool transcribedOnly = type == AnalyticsViewType::transcribed;
    std::vector<AnalyticsCall> out;
    for (const auto& call : calls) {
        // The start belongs to the range and the end does not, so a call on the border of two
        // adjoining ranges counts once.
        if (call.created < range.startDate || !(call.created < range.endDate)) continue;
        if (transcribedOnly && !call.isTranscribed()) continue;
        out.push_back(call);
    }
    return out;
}

std::vector<AnalyticsCall> AnalyticsUsageViewModel::transcribedCalls() const {
    std::vector<AnalyticsCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [](const AnalyticsCall& call) { return call.isTranscribed(); });
    return out;
}

// Adds up seconds and divides once: two calls of 90 seconds give 3 minutes, where rounding each
// would give 2.
std::int64_t AnalyticsUsageViewModel::totalMinutes() const {
    std::int64_t seconds = 0;
    for (const auto& call : filteredCalls()) {
        const auto whole = sdk::wholeSeconds(call.duration);
        // On overflow the builtin leaves a wrapped sum, which is replaced by the limit in the
        // direction of the added value.
        if (__builtin_add_overflow(seconds, whole, &seconds)) {
            seconds = whole > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        }
    }
    return seconds / 60;
}

MostActive AnalyticsUsageViewModel::mostActive() const {
    const MostActive none{noValue, noValue, 0};
    const auto source = type == AnalyticsViewType::all ? calls : transcribedCalls();
    const Calendar calendar = Calendar::current();
    switch (analyticsService->selectedCalendarType().value()) {
        case CalendarType::weekly: {
            std::map<Date, std::int64_t> buckets;
            for (const auto& call : source) {
                // Calls of one day share its last second as key, and both texts are formatted from
                // it.
                if (auto key = lastSecondOfDay(calendar, call.created)) ++buckets[*key];
            }
            auto best = busiest(buckets);
            if (!best) return none;
            return {ui::formatted(best->first, ui::DateFormatTemplate::weekday),
                    ui::formatted(best->first, ui::DateFormatTemplate::dottedDate), best->second};
        }
        case CalendarType::monthly: {
            std::map<std::string, std::int64_t> buckets;
            // The formatted text is both key and title, so calls with the same text fall together.
            for (const auto& call : source) ++buckets[ui::formatted(call.created, ui::DateFormatTemplate::monthYear)];
            auto best = busiest(buckets);
            if (!best) return none;
            return {best->first, "", best->second};
        }
        case CalendarType::yearly: {
            std::map<int, std::int64_t> buckets;
            for (const auto& call : source) ++buckets[calendar.component(CalendarComponent::year, call.created)];
            auto best = busiest(buckets);
            if (!best) return none;
            return {std::to_string(best->first), "", best->second};
        }
    }
    return none;
}

void AnalyticsUsageViewModel::showCallsList() {
    // Does nothing until a handler is set.
    if (onShowCallsList) onShowCallsList(filteredCalls(), type, analyticsService->onSelectedDateRange().value());
}

}  // namespace quorvo::statistics
