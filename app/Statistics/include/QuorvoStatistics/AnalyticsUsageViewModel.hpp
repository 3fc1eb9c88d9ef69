#pragma once
// The view model of the statistics screen: loads the user's whole call
// history through the usage-statistics service and derives, on every read,
// what the screen shows for the service's selected period and the view type:
// the calls of the period, their minutes and the most active day, month or
// year. It holds no period of its own (the service's value holders do) and
// carries the screen's two navigation requests to whoever presents.
//
// Main thread only. The callbacks it gives the service hold it weakly, so a
// reply that arrives after the screen has gone is dropped.
//
//   auto model = std::make_shared<AnalyticsUsageViewModel>(sdk::ServiceFactory::analyticsUsageService());
//   model->onRefreshData.subscribe([&](auto) { redraw(); }).disposed(bag);
//   model->loadCalls();
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoSDK/AnalyticsCall.hpp"
#include "QuorvoSDK/AnalyticsUsageServiceProtocol.hpp"
#include "QuorvoSDK/DateRange.hpp"
#include "QuorvoStatistics/AnalyticsViewType.hpp"
#include "QuorvoUI/BaseViewModel.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::statistics {

/// The busiest day, month or year: ("-", "-", 0) when no bucket has two calls.
struct MostActive {
    std::string title;
    std::string dateText;
    std::int64_t callCount = 0;

    friend bool operator==(const MostActive&, const MostActive&) = default;
};

class AnalyticsUsageViewModel : public ui::BaseViewModel,
                                public std::enable_shared_from_this<AnalyticsUsageViewModel> {
public:
    using ShowCallsList = std::function<void(std::vector<sdk::AnalyticsCall>, AnalyticsViewType, sdk::DateRange)>;

    explicit AnalyticsUsageViewModel(std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> analyticsService);

    /// The screen asks for the period picker.
    platform::rx::PublishSubject<platform::rx::Unit> onShowCalendarPicker;
    /// Set by the presenter; `showCallsList` calls it.
    ShowCallsList onShowCallsList;
    /// After each successful load (and from the screen after a view switch).
    platform::rx::PublishSubject<platform::rx::Unit> onRefreshData;
    /// Every call of the last successful load, in the service's order.
    std::vector<sdk::AnalyticsCall> calls;
    AnalyticsViewType type = AnalyticsViewType::all;
    std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> analyticsService;

    /// Emits onStartedActivity and fetches; a success replaces `calls` and
    /// emits onRefreshData, a failure or cancellation emits onError (the
    /// error's description, or "error.request_cancelled").
    void loadCalls();

    /// The calls created within [start, end) of the selected period, only the
    /// transcribed ones in the transcribed view.
    std::vector<sdk::AnalyticsCall> filteredCalls() const;
    /// Every transcribed call, whatever its date.
    std::vector<sdk::AnalyticsCall> transcribedCalls() const;
    /// The whole seconds of `filteredCalls` summed, divided by 60.
    std::int64_t totalMinutes() const;
    /// The busiest bucket of the selected kind of period among all loaded
    /// calls (transcribed ones in the transcribed view).
    MostActive mostActive() const;
    /// Hands `filteredCalls`, the view type and the selected period to
    /// onShowCallsList, when set.
    void showCallsList();
};

}  // namespace quorvo::statistics
