// The usage chart card: running totals, monthly sampling, titles, accent
// colours and the axis labels, checked point by point on its line chart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "QuorvoStatistics/AnalyticsChartView.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using quorvo::sdk::AnalyticsChartType;
using quorvo::sdk::CalendarType;
using quorvo::sdk::ChartData;

namespace {

// Numbers the values from 1, as days and months are counted: {0, 3} becomes the points (1, 0) and
// (2, 3).
std::vector<ChartData> points(std::vector<std::int64_t> ys) {
    std::vector<ChartData> out;
    for (std::size_t i = 0; i < ys.size(); ++i) out.push_back({static_cast<std::int64_t>(i + 1), ys[i]});
    return out;
}

// Gives each test a new card in the design size of its content. The tests compare what the line
// chart holds after setData, not what was passed in.
class ChartViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        card = std::make_shared<AnalyticsChartView>(platform::ui::Rect{0, 0, 343, 154});
    }
    // Returns the points after summing and sampling. The at(0) throws if the chart has no data
    // set, so a test cannot mistake that for an empty one.
    std::vector<std::pair<double, double>> drawn() const {
        std::vector<std::pair<double, double>> out;
        auto chart = card->chartView.lock();
        for (const auto& e : chart->data()->dataSets.at(0)->entries) out.emplace_back(e.x, e.y);
        return out;
    }

    platform::test::World world;
    std::shared_ptr<AnalyticsChartView> card;
};

}  // namespace

TEST_F(ChartViewTest, WeeklyCallsAddUpAndTakeTheWeekdayNames) {
    card->setData(points({0, 3, 0, 0, 0, 1, 0}), CalendarType::weekly, AnalyticsViewType::all,
                  AnalyticsChartType::calls);
    // Each point is the total so far: 3 calls on day 2 lift the line to 3, where it stays until
    // the one call of day 6 makes it 4.
    EXPECT_EQ(drawn(), (std::vector<std::pair<double, double>>{{1, 0}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 4}, {7, 4}}));
    std::vector<std::string> labels;
    for (int x = 1; x <= 7; ++x) labels.push_back(card->xAxisLabel(x));
    EXPECT_EQ(labels, (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    // 2.5 becomes 3, the third weekday.
    EXPECT_EQ(card->xAxisLabel(2.5), "Tue");  // halves away from zero
    // Past the seven names the label is empty; the lookup does not wrap round to Sunday.
    EXPECT_EQ(card->xAxisLabel(8), "");
    EXPECT_EQ(card->chartView.lock()->xAxisLabels().front(), "Sun");
}

TEST_F(ChartViewTest, YearlyMinutesAreWholeMinutesOfTheSecondsSoFar) {
    // The values are seconds, summed before they are divided: 30 gives 0 minutes, 70 gives 1 and
    // 170 gives 2. Dividing each month first would give only 0 + 0 + 1 = 1.
    card->setData(points({30, 40, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}), CalendarType::yearly, AnalyticsViewType::all,
                  AnalyticsChartType::minutes);
    const auto d = drawn();
    ASSERT_EQ(d.size(), 12u);
    EXPECT_EQ(d[0].second, 0);
    EXPECT_EQ(d[1].second, 1);
    for (std::size_t i = 2; i < 12; ++i) EXPECT_EQ(d[i].second, 2) << i;
    EXPECT_EQ(card->xAxisLabel(1), "Jan");
    EXPECT_EQ(card->xAxisLabel(12), "Dec");
}

TEST_F(ChartViewTest, MonthsKeepEveryFifthDayAndForceSevenLabels) {
    std::vector<std::int64_t> ones(31, 1);
    card->setData(points(ones), CalendarType::monthly, AnalyticsViewType::all, AnalyticsChartType::calls);
    // With one call a day the total equals the day's number, so each kept point shows both that
    // its day was sampled and that the skipped days were still added.
    EXPECT_EQ(drawn(),
              (std::vector<std::pair<double, double>>{{1, 1}, {6, 6}, {11, 11}, {16, 16}, {21, 21}, {26, 26}, {31, 31}}));
    auto chart = card->chartView.lock();
    // Seven labels match the seven points kept from 31 days. Forcing them puts the labels on those
    // days instead of on steps that the axis picks itself.
    EXPECT_EQ(chart->xAxis.labelCount(), 7);
    EXPECT_TRUE(chart->xAxis.isForceLabelsEnabled());
    EXPECT_EQ(chart->xAxisLabels(), (std::vector<std::string>{"1", "6", "11", "16", "21", "26", "31"}));

    card->setData(points(std::vector<std::int64_t>(28, 2)), CalendarType::monthly, AnalyticsViewType::all,
                  AnalyticsChartType::calls);
    // In 28 days the last day kept is 26, which leaves six points. Its total is 26 x 2 = 52; days
    // 27 and 28 are not drawn.
    ASSERT_EQ(drawn().size(), 6u);
    EXPECT_EQ(drawn().back(), (std::pair<double, double>{26, 52}));
    // The seven-label setting stays for later kinds of data.
    card->setData(points({1, 1, 1}), CalendarType::weekly, AnalyticsViewType::all, AnalyticsChartType::calls);
    EXPECT_TRUE(chart->xAxis.isForceLabelsEnabled());
}

TEST_F(ChartViewTest, TitleAndAccentFollowTheViewAndTheQuantity) {
    struct Case {
        AnalyticsViewType view;
        AnalyticsChartType chart;
        const char* title;
        const char* accent;
    };
    for (const auto& c : std::vector<Case>{
             {AnalyticsViewType::transcribed, AnalyticsChartType::minutes, "MINUTES TRANSCRIBED", "35C759"},
             {AnalyticsViewType::transcribed, AnalyticsChartType::calls, "Transcribed calls", "35C759"},
             {AnalyticsViewType::all, AnalyticsChartType::minutes, "MINUTES RECORDED", "2C98F0"},
             {AnalyticsViewType::all, AnalyticsChartType::calls, "Recorded calls", "2C98F0"},
         }) {
        // Without points the card still gets its title and a styled, empty data set, so the
        // colours can be checked without any drawing.
        card->setData({}, CalendarType::yearly, c.view, c.chart);
        EXPECT_EQ(card->titleLabel.lock()->text(), c.title);
        const auto& set = *card->chartView.lock()->data()->dataSets.at(0);
        EXPECT_TRUE(set.entries.empty());
        // The accent follows the view and not the quantity: both transcribed cases share one
        // colour, both cases for all calls the other.
        const auto accent = quorvo::ui::colorFromHex(c.accent);
        EXPECT_EQ(set.colors.at(0), accent);
        EXPECT_EQ(set.circleColors.at(0), accent);
        // Guards the access through `fill` below, which would be undefined for an empty optional.
        ASSERT_TRUE(set.fill.has_value());
        // The fill is the accent colour at falling opacity, 0.8, 0.5 and 0, so it fades out
        // completely.
        EXPECT_EQ(set.fill->colors,
                  (std::vector<platform::ui::Color>{accent.withAlphaComponent(0.8), accent.withAlphaComponent(0.5),
                                                    accent.withAlphaComponent(0)}));
        EXPECT_EQ(set.fill->angle, 270);
        EXPECT_EQ(set.lineWidth, 2);
        EXPECT_EQ(set.circleRadius, 4);
        EXPECT_FALSE(card->chartView.lock()->legend.enabled);
    }
}

TEST_F(ChartViewTest, ValueLabelsRoundHalfToEvenAndTheAxesAreSetUp) {
    EXPECT_EQ(card->yAxisValueFormatter->label(3.0), "3");
    EXPECT_EQ(card->yAxisValueFormatter->label(2.4), "2");
    // 2.5 goes down and 3.5 goes up, each to its even neighbour. The x axis rounds differently:
    // there 2.5 becomes 3.
    EXPECT_EQ(card->yAxisValueFormatter->label(2.5), "2");
    EXPECT_EQ(card->yAxisValueFormatter->label(3.5), "4");
    auto chart = card->chartView.lock();
    EXPECT_FALSE(chart->leftAxis.enabled);
    EXPECT_EQ(chart->rightAxis.labelCount(), 2);
    EXPECT_FALSE(chart->rightAxis.isForceLabelsEnabled());
    EXPECT_EQ(chart->rightAxis.xOffset, 3);
    EXPECT_EQ(chart->xAxis.labelPosition, platform::charts::XAxisLabelPosition::bottom);
    card->setData(points({1, 1}), CalendarType::weekly, AnalyticsViewType::all, AnalyticsChartType::calls);
    // The totals are only 1 and 2, a range so small that axis steps could fall on fractions; even
    // then no label may show a decimal point.
    for (const auto& label : chart->rightAxisLabels()) EXPECT_EQ(label.find('.'), std::string::npos) << label;
}

TEST_F(ChartViewTest, TheChartIsDrawnInTheAccentColour) {
    // A small card keeps the drawing quick.
    card = std::make_shared<AnalyticsChartView>(platform::ui::Rect{0, 0, 160, 100});
    // The layout has to be done before render(), so that the chart has its size in the smaller
    // card.
    card->layoutIfNeeded();
    card->setData(points({0, 3, 0, 0, 0, 1, 0}), CalendarType::weekly, AnalyticsViewType::transcribed,
                  AnalyticsChartType::calls);
    const auto image = card->chartView.lock()->render();
    const auto* bitmap = image.bitmap();
    ASSERT_NE(bitmap, nullptr);
    // Where the image is given a path, it is written there to be looked at.
    if (const char* path = std::getenv("QUORVO_STATISTICS_CHART_PNG")) {
        auto png = image.pngData();
        ASSERT_TRUE(png.has_value());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                     static_cast<std::streamsize>(png->size()));
    }
    // Only exact, fully opaque matches count. Pixels blended at the edges of the line are left
    // out, so the limit below asks for a visible line and not for an exact area.
    int accentPixels = 0;
    // Four bytes make a pixel; the condition i + 3 < size keeps the last read inside the buffer.
    for (std::size_t i = 0; i + 3 < bitmap->rgba.size(); i += 4) {
        // "35C759": red 0x35, green 0xC7, blue 0x59 at full opacity.
        if (bitmap->rgba[i + 3] == 255 && bitmap->rgba[i] == 0x35 && bitmap->rgba[i + 1] == 0xC7 &&
            bitmap->rgba[i + 2] == 0x59) {
            ++accentPixels;
        }
    }
    EXPECT_GT(accentPixels, 30);
}
