/*
 * Draws one usage card: a title, a line chart of running totals and a button over the whole.
 * Construction loads the interface file and styles the axes; setData() then turns the points into
 * totals, thins them out for a month, and hands the chart a new data set. The card is also the
 * formatter of its own x axis, so the calendar type stored by setData() decides how the positions
 * are labeled. The outlets are weak and locked at each use, so a missing one is skipped.
 */
#include "QuorvoStatistics/AnalyticsChartView.hpp"

#include <cmath>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/NibContent.hpp"
#include "StatisticsInterfaceFiles.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/NumberFormatter.hpp"
#include "platform/uikit/Control.hpp"

namespace quorvo::statistics {

using sdk::AnalyticsChartType;
using sdk::CalendarType;
using sdk::ChartData;
namespace charts = platform::charts;

namespace {

constexpr double lineWidth = 2;
constexpr double circleRadius = 4;
constexpr double gradientAngle = 270;
constexpr double rightAxisFontSize = 11;
constexpr int rightAxisLabelCount = 2;
constexpr double rightAxisLabelOffset = 3;

/// The symbol at position number - 1, or "" outside the list.
std::string symbolAt(const std::vector<std::string>& symbols, long long number) {
    // Numbers count from 1: with seven symbols, 1 gives the first and 7 the last, while 0 and 8
    // give an empty string.
    if (number < 1 || number > static_cast<long long>(symbols.size())) return {};
    return symbols[static_cast<std::size_t>(number - 1)];
}

}  // namespace

AnalyticsChartView::AnalyticsChartView() : AnalyticsChartView(platform::ui::Rect{}) {}

AnalyticsChartView::AnalyticsChartView(platform::ui::Rect frame) : View(frame) { setupChart(); }

// The interface files must be registered before the content is loaded, and the loading must come
// before the outlets are locked, since it is what connects them. The x axis formatter isn't set
// here: this runs in the constructor, where shared_from_this() can't be used yet.
void AnalyticsChartView::setupChart() {
    registerStatisticsInterfaceFiles();
    ui::loadContentFromNib(*this);
    auto chart = chartView.lock();
    if (chart) {
        chart->leftAxis.enabled = false;
        chart->xAxis.labelPosition = charts::XAxisLabelPosition::bottom;
        chart->xAxis.axisLineWidth = 0;
        chart->xAxis.drawGridLinesEnabled = false;
        auto& right = chart->rightAxis;
        right.labelFont = platform::ui::Font::systemFont(rightAxisFontSize);
        right.setLabelCount(rightAxisLabelCount, false);
        right.labelTextColor = platform::ui::Color::white();
        right.xOffset = rightAxisLabelOffset;
        right.drawGridLinesEnabled = false;
        right.drawZeroLineEnabled = false;
        right.axisLineWidth = 0;
        right.valueFormatter = yAxisValueFormatter;
    }
    if (auto button = selectButton.lock()) {
        // The closure captures the subject and not the view, so the button holds no reference back
        // to its card.
        auto tapped = onTapped;
        button->addTarget([tapped](platform::ui::Control&) { tapped.onNext({}); },
                          platform::ui::ControlEvent::touchUpInside);
    }
}

// Each output value is the sum of all points so far. For calls it is that sum; for minutes it is
// divided by 60. Values of 90, 45 and 30 add up to 90, 135 and 165 and give 1, 2 and 2 minutes.
// Dividing the sum and not each point keeps the remainders, which would otherwise give 1, 1 and 1
// minute.
std::vector<ChartData> AnalyticsChartView::cumulativePoints(const std::vector<ChartData>& points,
                                                            AnalyticsChartType chartType) {
    std::vector<ChartData> out;
    out.reserve(points.size());
    std::int64_t sum = 0;
    for (const auto& point : points) {
        // On overflow the builtin stores the wrapped result in sum, so it is replaced by the
        // nearest limit. The sign of the added value tells which limit was crossed.
        if (__builtin_add_overflow(sum, point.yValue, &sum)) {
            sum = point.yValue > 0 ? INT64_MAX : INT64_MIN;
        }
        out.push_back({point.xValue, chartType == AnalyticsChartType::calls ? sum : sum / 60});
    }
    return out;
}

// Keeps the first point and each one monthlyStep further on. The x value is the position counted
// from 1, not the point's own xValue: a step of 5 would give 1, 6, 11 and so on. The step must be
// positive or the loop would not end.
std::vector<ChartData> AnalyticsChartView::monthlySamples(const std::vector<ChartData>& points) {
    std::vector<ChartData> out;
    for (std::size_t i = 0; i < points.size(); i += monthlyStep) {
        out.push_back({static_cast<std::int64_t>(i + 1), points[i].yValue});
    }
    return out;
}

// The totals are built before sampling, so the days that are skipped still count in the later
// samples. Sampling first would leave their amounts out.
std::vector<ChartData> AnalyticsChartView::chartModel(const std::vector<ChartData>& points,
                                                      CalendarType calendarType, AnalyticsChartType chartType) {
    auto totals = cumulativePoints(points, chartType);
    return calendarType == CalendarType::monthly ? monthlySamples(totals) : totals;
}

std::string_view AnalyticsChartView::titleKey(AnalyticsViewType viewType, AnalyticsChartType chartType) {
    const bool minutes = chartType == AnalyticsChartType::minutes;
    if (viewType == AnalyticsViewType::transcribed) {
        return minutes ? "text.minutes_transcribed" : "text.transcribed_calls";
    }
    return minutes ? "text.minutes_recorded" : "text.recorded_calls";
}

std::string_view AnalyticsChartView::accentColorHex(AnalyticsViewType viewType) {
    return viewType == AnalyticsViewType::transcribed ? "35C759" : "2C98F0";
}

// The view must already be owned by a shared pointer when this is called, because
// shared_from_this() throws otherwise. The calendar type is stored before the chart gets its data,
// as xAxisLabel() reads it when the axis asks for labels.
void AnalyticsChartView::setData(const std::vector<ChartData>& points, CalendarType kind, AnalyticsViewType viewType,
                                 AnalyticsChartType quantity) {
    calendarType = kind;
    chartType = quantity;
    const auto model = chartModel(points, kind, quantity);
    auto chart = chartView.lock();
    if (chart) {
        // The card labels its own x axis (held weakly by the chart).
        chart->xAxis.valueFormatter = std::static_pointer_cast<charts::AxisValueFormatter>(
            std::static_pointer_cast<AnalyticsChartView>(shared_from_this()));
        // The true forces exactly this number of labels, spread evenly over the axis, so they can
        // fall between two days; xAxisLabel() rounds them.
        if (kind == CalendarType::monthly) chart->xAxis.setLabelCount(monthlyLabelCount, true);
    }
    const auto titleText = ui::localized(titleKey(viewType, quantity));
    if (auto title = titleLabel.lock()) title->setText(titleText);
    // The clear button over the card says what it opens: the card's calls.
    if (auto button = selectButton.lock()) button->setAccessibilityLabel(titleText);

    std::vector<charts::ChartDataEntry> entries;
    entries.reserve(model.size());
    for (const auto& point : model) {
        entries.push_back({static_cast<double>(point.xValue), static_cast<double>(point.yValue)});
    }
    auto set = std::make_shared<charts::LineChartDataSet>(std::move(entries), std::nullopt);
    const auto accent = ui::colorFromHex(accentColorHex(viewType));
    set->lineWidth = lineWidth;
    set->circleRadius = circleRadius;
    set->circleColors = {accent};
    set->colors = {accent};
    set->drawFilledEnabled = true;
    // Colors and positions pair up by index: 0.8 opacity at the start, 0.5 halfway and fully
    // transparent at the end.
    set->fill = charts::LinearGradientFill{
        {accent.withAlphaComponent(0.8), accent.withAlphaComponent(0.5), accent.withAlphaComponent(0)},
        {0, 0.5, 1},
        gradientAngle};
    auto data = std::make_shared<charts::LineChartData>(set);
    auto values = std::make_shared<platform::NumberFormatter>();
    values->setNumberStyle(platform::NumberFormatter::Style::none);
    // The closure shares ownership of the number formatter, which therefore lives as long as the
    // chart data that uses it.
    data->valueFormatter = [values](double value) { return values->string(value); };
    if (chart) {
        chart->legend.enabled = false;
        chart->setData(data);
    }
}

// Turns an axis position into a label, so 3.0 gives the third weekday symbol for a week, "3" for a
// month and the third month symbol for a year.
std::string AnalyticsChartView::xAxisLabel(double value) const {
    const double rounded = std::round(value);  // halves away from zero
    // This check has to come before the cast, because converting a NaN, an infinity or a number
    // too large for the integer type is undefined behavior.
    if (!std::isfinite(rounded) || std::fabs(rounded) > 1e9) return {};
    const auto number = static_cast<long long>(rounded);
    // Until setData() has stored a calendar type, the bare number is shown.
    if (!calendarType) return std::to_string(number);
    switch (*calendarType) {
        case CalendarType::weekly: return symbolAt(platform::DateFormatter().shortWeekdaySymbols(), number);
        case CalendarType::monthly: return std::to_string(number);
        case CalendarType::yearly: return symbolAt(platform::DateFormatter().shortMonthSymbols(), number);
    }
    return {};
}

}  // namespace quorvo::statistics
