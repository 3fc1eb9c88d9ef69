#pragma once
// The model of the period picker: the pages of selectable months and years
// within the usage-statistics service's allowed range. A month is enabled
// when its first local instant is within the range; a year when it lies in
// the years the range touches. Pages are twelve entries each: the months of
// one year, or twelve years.
//
//   CalendarPickerViewModel model(sdk::ServiceFactory::analyticsUsageService());
//   grid->configure(CalendarType::monthly, model.monthlySections(), ...);
//
// Dates are read in the current calendar and time zone. Main thread only.
#include <memory>
#include <vector>

#include "QuorvoSDK/AnalyticsUsageServiceProtocol.hpp"
#include "QuorvoSDK/CalendarData.hpp"
#include "QuorvoUI/BaseViewModel.hpp"

namespace quorvo::statistics {

class CalendarPickerViewModel : public ui::BaseViewModel {
public:
    explicit CalendarPickerViewModel(std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> analyticsUsageService);

    std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> analyticsUsageService;

    /// One page per year of the allowed range, January to December.
    std::vector<std::vector<sdk::CalendarData>> monthlySections() const;
    /// Pages of twelve years from the range's first year, enough to reach its last.
    std::vector<std::vector<sdk::CalendarData>> yearlySections() const;
    std::vector<sdk::CalendarData> monthlyCalendarData() const;
    std::vector<sdk::CalendarData> yearlyCalendarData() const;
};

}  // namespace quorvo::statistics
