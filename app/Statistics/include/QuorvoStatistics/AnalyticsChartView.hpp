#pragma once
// One chart card of the statistics screen: how the calls or the minutes of
// the selected week, month or year add up, as a line chart under a title,
// with a button whose taps are reported on `onTapped`. The card turns the
// service's points into running totals (minutes from seconds), keeps every
// fifth day of a month, and labels the x axis with weekday names, days or
// month names. Its content ("AnalyticsChartView") is an interface file of
// this module. Main thread only.
//
//   chart->setData(service.chartData(calls, weekly, points), CalendarType::weekly,
//                  AnalyticsViewType::all, AnalyticsChartType::calls);
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/AnalyticsChartType.hpp"
#include "QuorvoSDK/CalendarType.hpp"
#include "QuorvoSDK/ChartData.hpp"
#include "QuorvoStatistics/AnalyticsViewType.hpp"
#include "QuorvoStatistics/YAxisValueFormatter.hpp"
#include "platform/charts/LineChart.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::statistics {

class AnalyticsChartView : public platform::ui::View, public platform::charts::AxisValueFormatter {
public:
    /// Days of a month kept: the 1st, 6th, 11th, ... (every fifth).
    static constexpr std::size_t monthlyStep = 5;
    static constexpr int monthlyLabelCount = 7;

    AnalyticsChartView();
    explicit AnalyticsChartView(platform::ui::Rect frame);

    std::weak_ptr<platform::charts::LineChartView> chartView;
    std::weak_ptr<platform::ui::Label> titleLabel;
    std::weak_ptr<platform::ui::Button> selectButton;
    platform::rx::DisposeBag disposeBag;
    /// One event per tap of the select button.
    platform::rx::PublishSubject<platform::rx::Unit> onTapped;
    std::shared_ptr<YAxisValueFormatter> yAxisValueFormatter = std::make_shared<YAxisValueFormatter>();
    std::optional<sdk::CalendarType> calendarType;
    sdk::AnalyticsChartType chartType = sdk::AnalyticsChartType::calls;

    /// Replaces what the chart shows with the points (ordered by bucket).
    void setData(const std::vector<sdk::ChartData>& points, sdk::CalendarType calendarType,
                 AnalyticsViewType viewType, sdk::AnalyticsChartType chartType);

    /// The x-axis label of a value: its nearest whole number (halves away
    /// from zero) as a short weekday name, a day or a short month name.
    std::string xAxisLabel(double value) const;
    std::string stringForValue(double value) override { return xAxisLabel(value); }

    // The chart's model, as pure steps.
    /// Running totals; for minutes, whole minutes of the seconds so far.
    static std::vector<sdk::ChartData> cumulativePoints(const std::vector<sdk::ChartData>& points,
                                                        sdk::AnalyticsChartType chartType);
    /// Points 0, 5, 10, ... renumbered 1, 6, 11, ...
    static std::vector<sdk::ChartData> monthlySamples(const std::vector<sdk::ChartData>& points);
    /// What the chart draws for the service's points.
    static std::vector<sdk::ChartData> chartModel(const std::vector<sdk::ChartData>& points,
                                                  sdk::CalendarType calendarType, sdk::AnalyticsChartType chartType);
    /// The localisation key of the title.
    static std::string_view titleKey(AnalyticsViewType viewType, sdk::AnalyticsChartType chartType);
    /// "35C759" for the transcribed view, "2C98F0" otherwise.
    static std::string_view accentColorHex(AnalyticsViewType viewType);

private:
    void setupChart();
};

}  // namespace quorvo::statistics
