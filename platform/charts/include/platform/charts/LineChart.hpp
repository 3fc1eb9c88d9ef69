#pragma once
// The line chart of the charting library (its `LineChartView` and the types
// that feed it), headless: what a program gives it is kept as given, the
// labels it would draw are computed as the library does (from the axis
// range, the label count and whether that count is forced, through the
// axis's label source), and `render` draws the line, the circles and the
// fill below the line into an image. The view's dump line lists its points.
//
//   auto chart = std::make_shared<LineChartView>();
//   auto set = std::make_shared<LineChartDataSet>(entries, std::nullopt);
//   chart->xAxis.valueFormatter = formatter;   // held weakly
//   chart->setData(std::make_shared<LineChartData>(set));
//
// Main thread only, like every view.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/View.hpp"

namespace platform::charts {

struct ChartDataEntry {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartDataEntry&, const ChartDataEntry&) = default;
};

/// A source of axis labels (`AxisValueFormatter`).
class AxisValueFormatter {
public:
    virtual ~AxisValueFormatter() = default;
    virtual std::string stringForValue(double value) = 0;
};

/// A linear gradient: colours at evenly spread (or given) stops, drawn at an
/// angle in degrees (270 runs from the top down).
struct LinearGradientFill {
    std::vector<ui::Color> colors;
    std::vector<double> locations;
    double angle = 0;
};

class LineChartDataSet {
public:
    LineChartDataSet(std::vector<ChartDataEntry> entries, std::optional<std::string> label)
        : entries(std::move(entries)), label(std::move(label)) {}

    std::vector<ChartDataEntry> entries;
    std::optional<std::string> label;
    double lineWidth = 1;
    double circleRadius = 8;
    std::vector<ui::Color> colors{ui::Color(140.0 / 255, 234.0 / 255, 1)};
    std::vector<ui::Color> circleColors{ui::Color(140.0 / 255, 234.0 / 255, 1)};
    bool drawFilledEnabled = false;
    std::optional<LinearGradientFill> fill;
};

class LineChartData {
public:
    LineChartData() = default;
    explicit LineChartData(std::shared_ptr<LineChartDataSet> dataSet) { dataSets.push_back(std::move(dataSet)); }

    std::vector<std::shared_ptr<LineChartDataSet>> dataSets;
    /// Writes the values drawn at the points (none: the number as is).
    std::function<std::string(double)> valueFormatter;

    std::size_t entryCount() const;
};

enum class XAxisLabelPosition { top, bottom, bothSided, topInside, bottomInside };

class AxisBase {
public:
    bool enabled = true;
    ui::Font labelFont = ui::Font::systemFont(10);
    ui::Color labelTextColor = ui::Color::black();
    bool drawGridLinesEnabled = true;
    bool drawAxisLineEnabled = true;
    double axisLineWidth = 0.5;
    double xOffset = 5;
    /// Held weakly; without one the labels are the numbers.
    std::weak_ptr<AxisValueFormatter> valueFormatter;

    int labelCount() const noexcept { return labelCount_; }
    bool isForceLabelsEnabled() const noexcept { return forceLabels_; }
    /// `setLabelCount(_:force:)`: 2 to 25 labels; forced, exactly that many
    /// evenly spread over the range, else about that many at round steps.
    void setLabelCount(int count, bool force);

    /// The values that carry labels over [minimum, maximum].
    std::vector<double> labelValues(double minimum, double maximum) const;
    /// The label of a value, through the label source.
    std::string label(double value) const;

private:
    int labelCount_ = 6;
    bool forceLabels_ = false;
};

class XAxis : public AxisBase {
public:
    XAxisLabelPosition labelPosition = XAxisLabelPosition::top;
};

class YAxis : public AxisBase {
public:
    bool drawZeroLineEnabled = false;
};

struct Legend {
    bool enabled = true;
};

class LineChartView : public ui::View {
public:
    LineChartView();

    XAxis xAxis;
    YAxis leftAxis;
    YAxis rightAxis;
    Legend legend;

    std::shared_ptr<LineChartData> data() const { return data_; }
    /// Replaces the data and redraws.
    void setData(std::shared_ptr<LineChartData> data);
    /// How many times the chart was drawn anew.
    int redraws() const noexcept { return redraws_; }

    /// The x-axis labels drawn for the data (none without points).
    std::vector<std::string> xAxisLabels() const;
    /// The labels of the right (value) axis, when it is on.
    std::vector<std::string> rightAxisLabels() const;
    /// The chart drawn at its size: fill, line and circles of every data set.
    ui::Image render() const;

    std::string dumpClassName() const override { return "LineChartView"; }
    void appendDumpDetails(std::string& out) const override;

private:
    struct Bounds {
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    };
    std::optional<Bounds> dataBounds() const;

    std::shared_ptr<LineChartData> data_;
    int redraws_ = 0;
};

}  // namespace platform::charts
