/*
 * Turns data sets of x/y entries into axis label texts, a drawn image and a line of dump text.
 * setData stores the data and marks the view for redrawing; the label, drawing and dump methods
 * read that shared data when they are called. Labels and drawing both start from dataBounds, so
 * the label values and the drawn points refer to the same padded range. render paints fills, lines
 * and circles but no label texts; those come from xAxisLabels and rightAxisLabels.
 */
#include "platform/charts/LineChart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/GraphicsImageRenderer.hpp"

namespace platform::charts {

namespace {

// Forced labels divide the range by the count less one, so a count below two must not get through.
constexpr int minimumLabels = 2;
constexpr int maximumLabels = 25;
/// Share of the value range kept free above and below the points.
constexpr double valueSpace = 0.1;
constexpr double plotInset = 10;

/// The number rounded to its first significant digit (the library's
/// `roundToNextSignificant`).
double roundToNextSignificant(double number) {
    // Zero has no logarithm, so it is answered before log10 is taken.
    if (!std::isfinite(number) || number == 0) return 0;
    // For 1.83 the logarithm is 0.26, so digits is 1, magnitude is 1 and the result is 2. For
    // 0.183 digits is 0, magnitude is 10 and the result is 0.2.
    const double digits = std::ceil(std::log10(std::fabs(number)));
    const double magnitude = std::pow(10.0, 1 - digits);
    return std::round(number * magnitude) / magnitude;
}

// %g keeps six significant digits and drops trailing zeros, so 2.0 becomes "2".
std::string plainNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::size_t LineChartData::entryCount() const {
    std::size_t count = 0;
    for (const auto& set : dataSets) count += set ? set->entries.size() : 0;
    return count;
}

void AxisBase::setLabelCount(int count, bool force) {
    labelCount_ = std::clamp(count, minimumLabels, maximumLabels);
    forceLabels_ = force;
}

// Forced counts split the range evenly and include both ends. Free counts treat the count as a
// target: the values are multiples of a rounded step that lie inside the range, so there may be
// more or fewer of them than asked for.
std::vector<double> AxisBase::labelValues(double minimum, double maximum) const {
    const double range = std::fabs(maximum - minimum);
    // An infinite or NaN range gives no labels, since no step could be worked out from it.
    if (!std::isfinite(range)) return {};
    if (range <= 0) return {minimum};
    std::vector<double> values;
    if (forceLabels_) {
        const double step = range / (labelCount_ - 1);
        for (int i = 0; i < labelCount_; ++i) values.push_back(minimum + i * step);
        return values;
    }
    // For 1 to 12 with a count of 6, 11 / 6 = 1.83 rounds to a step of 2, and the labels run 2, 4,
    // 6, 8, 10, 12.
    double interval = roundToNextSignificant(range / labelCount_);
    const double magnitude = std::pow(10.0, std::floor(std::log10(interval)));
    if (static_cast<int>(interval / magnitude) > 5) interval = std::floor(10 * magnitude);
    const double first = std::ceil(minimum / interval) * interval;
    // The limit is moved up to the next double, so that the last multiple still passes the
    // comparison when it differs by that smallest step.
    const double last = std::nextafter(std::floor(maximum / interval) * interval, std::numeric_limits<double>::max());
    // Rounding up a small negative quotient gives negative zero, which would print as "-0"; the
    // test replaces it with plain zero.
    for (double v = first; v <= last; v += interval) values.push_back(v == 0 ? 0 : v);
    return values;
}

std::string AxisBase::label(double value) const {
    // The axis does not own its formatter. Once the last owner lets go of it, lock gives null and
    // the labels fall back to plain numbers.
    if (auto formatter = valueFormatter.lock()) return formatter->stringForValue(value);
    return plainNumber(value);
}

LineChartView::LineChartView() {
    xAxis.labelTextColor = ui::Color::black();
    rightAxis.labelTextColor = ui::Color::black();
}

// Null is accepted and leaves the chart without bounds, labels or drawing.
void LineChartView::setData(std::shared_ptr<LineChartData> data) {
    data_ = std::move(data);
    ++redraws_;
    setNeedsDisplay();
}

// The x range is exact, while the y range is widened, so the y span is not zero for ordinary
// finite values. No value is returned without entries, which callers must check.
std::optional<LineChartView::Bounds> LineChartView::dataBounds() const {
    if (!data_ || data_->entryCount() == 0) return std::nullopt;
    // The limits start reversed so that the first entry replaces them. The entry check above makes
    // sure there is one.
    Bounds b{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
             std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (const auto& set : data_->dataSets) {
        if (!set) continue;
        for (const auto& e : set->entries) {
            b.xMin = std::min(b.xMin, e.x), b.xMax = std::max(b.xMax, e.x);
            b.yMin = std::min(b.yMin, e.y), b.yMax = std::max(b.yMax, e.y);
        }
    }
    if (b.yMax == b.yMin && b.yMin == 0) {
        // A flat line of zeros (nothing counted yet) lies on the plot's
        // floor, with nothing filled under it, not at mid-height.
        b.yMax += 1;
        return b;
    }
    // Values from 0 to 10 get the range -1 to 11. A flat line at 5 gets 4 to 6 and so lies at
    // mid-height.
    const double space = b.yMax > b.yMin ? (b.yMax - b.yMin) * valueSpace : 1;
    b.yMin -= space, b.yMax += space;
    return b;
}

std::vector<std::string> LineChartView::xAxisLabels() const {
    auto b = dataBounds();
    if (!b || !xAxis.enabled) return {};
    std::vector<std::string> labels;
    for (double v : xAxis.labelValues(b->xMin, b->xMax)) labels.push_back(xAxis.label(v));
    return labels;
}

std::vector<std::string> LineChartView::rightAxisLabels() const {
    auto b = dataBounds();
    if (!b || !rightAxis.enabled) return {};
    std::vector<std::string> labels;
    for (double v : rightAxis.labelValues(b->yMin, b->yMax)) labels.push_back(rightAxis.label(v));
    return labels;
}

ui::Image LineChartView::render() const {
    const auto size = bounds().size;
    ui::GraphicsImageRenderer renderer(size, {1, false});
    return renderer.image([&](ui::GraphicsImageRendererContext& context) {
        auto b = dataBounds();
        if (!b) return;
        // A view smaller than its two insets still gets a plot of one unit, not a negative one.
        const double width = std::max(1.0, size.width - 2 * plotInset);
        const double height = std::max(1.0, size.height - 2 * plotInset);
        // With a single x value the span would be zero; 1 avoids the division by zero and puts the
        // points at the left edge.
        const double xSpan = b->xMax > b->xMin ? b->xMax - b->xMin : 1;
        const double ySpan = b->yMax - b->yMin;
        // The y axis is turned over, because image rows grow downwards. In a 120 by 60 view with x
        // from 1 to 3 and y from -1 to 11, the entry (2, 5) lands at (60, 30).
        auto at = [&](const ChartDataEntry& e) {
            return ui::Point{plotInset + (e.x - b->xMin) / xSpan * width,
                             plotInset + (b->yMax - e.y) / ySpan * height};
        };
        for (const auto& set : data_->dataSets) {
            if (!set || set->entries.empty()) continue;
            const auto lineColor = set->colors.empty() ? ui::Color::black() : set->colors.front();
            if (set->drawFilledEnabled) {
                // The gradient's stops as bands from the line down to the bottom.
                const auto& stops = set->fill ? set->fill->colors : std::vector<ui::Color>{lineColor.withAlphaComponent(0.3)};
                ui::BezierPath area;
                // The outline starts on the plot's floor below the first entry, follows the
                // entries in stored order and returns to the floor below the last.
                area.move({at(set->entries.front()).x, plotInset + height});
                for (const auto& e : set->entries) area.addLine(at(e));
                area.addLine({at(set->entries.back()).x, plotInset + height});
                area.close();
                // The stops count through their average alpha: alphas of 0 and 0.5 fill the area
                // in the line's colour at 0.25.
                double alpha = 0;
                for (const auto& stop : stops) alpha += stop.alpha;
                context.fill(area, lineColor.withAlphaComponent(stops.empty() ? 0 : alpha / stops.size()));
            }
            ui::BezierPath line;
            line.move(at(set->entries.front()));
            for (const auto& e : set->entries) line.addLine(at(e));
            context.stroke(line, lineColor, {set->lineWidth, ui::LineCap::round, ui::LineJoin::round, 10});
            const auto circleColor = set->circleColors.empty() ? lineColor : set->circleColors.front();
            // Circles come after the line so that they cover it.
            for (const auto& e : set->entries) {
                const auto p = at(e);
                const double r = set->circleRadius;
                context.fill(ui::BezierPath::ovalIn({{p.x - r, p.y - r}, {2 * r, 2 * r}}), circleColor);
            }
        }
    });
}

void LineChartView::appendDumpDetails(std::string& out) const {
    View::appendDumpDetails(out);
    // No data leaves the points out altogether, while data without entries still prints empty
    // brackets.
    if (!data_) return;
    out += " points=[";
    bool first = true;
    for (const auto& set : data_->dataSets) {
        if (!set) continue;
        for (const auto& e : set->entries) {
            if (!first) out += ' ';
            first = false;
            out += plainNumber(e.x) + ":" + plainNumber(e.y);
        }
    }
    out += "]";
}

}  // namespace platform::charts
