// The headless line chart: its axis labels as the library lays them out,
// the label sources, the dump of its points and the drawing.
#include <gtest/gtest.h>

#include <array>

#include "platform/charts/LineChart.hpp"
#include "platform/testing/World.hpp"

using namespace platform::charts;
namespace ui = platform::ui;

namespace {

// Its "x" prefix and doubled number tell formatter labels apart from the plain fallback: 2 becomes
// "x4".
class Doubled : public AxisValueFormatter {
public:
    std::string stringForValue(double value) override { return "x" + std::to_string(static_cast<int>(value * 2)); }
};

std::shared_ptr<LineChartData> line(std::vector<ChartDataEntry> entries) {
    return std::make_shared<LineChartData>(std::make_shared<LineChartDataSet>(std::move(entries), std::nullopt));
}

}  // namespace

TEST(ChartAxis, ForcedCountsSpreadEvenlyAndFreeCountsTakeRoundSteps) {
    AxisBase axis;
    // Seven labels leave six gaps, so the step is 30 / 6 = 5.
    axis.setLabelCount(7, true);
    EXPECT_EQ(axis.labelValues(1, 31), (std::vector<double>{1, 6, 11, 16, 21, 26, 31}));
    axis.setLabelCount(6, false);
    EXPECT_EQ(axis.labelValues(1, 12), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    // 4.8 / 2 = 2.4 rounds to a step of 2. Three multiples fit inside the range, which shows that
    // a free count is not a strict limit.
    axis.setLabelCount(2, false);
    EXPECT_EQ(axis.labelValues(-0.4, 4.4), (std::vector<double>{0, 2, 4}));
    axis.setLabelCount(40, true);  // at most 25
    EXPECT_EQ(axis.labelCount(), 25);
    // Equal ends give one label, even though 25 are forced at this point.
    EXPECT_EQ(axis.labelValues(3, 3), (std::vector<double>{3}));
}

TEST(LineChart, LabelsComeFromTheSourceWhileItLivesAndTheDumpListsThePoints) {
    platform::test::World world;
    auto chart = std::make_shared<LineChartView>();
    EXPECT_TRUE(chart->xAxisLabels().empty());
    auto source = std::make_shared<Doubled>();
    chart->xAxis.valueFormatter = source;
    // Three forced labels over x from 1 to 3 fall on 1, 2 and 3, which the formatter then doubles.
    chart->xAxis.setLabelCount(3, true);
    chart->setData(line({{1, 0}, {2, 3}, {3, 4}}));
    // Only setData adds to the count; setting the formatter and the label count above does not.
    EXPECT_EQ(chart->redraws(), 1);
    EXPECT_EQ(chart->xAxisLabels(), (std::vector<std::string>{"x2", "x4", "x6"}));
    // This drops the test's own reference. The axis holds a weak one, so the next labels must be
    // plain numbers.
    source.reset();
    EXPECT_EQ(chart->xAxisLabels(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_NE(chart->dumpLine().find("points=[1:0 2:3 3:4]"), std::string::npos) << chart->dumpLine();
    chart->rightAxis.enabled = false;
    EXPECT_TRUE(chart->rightAxisLabels().empty());
}

TEST(LineChart, DrawsTheLineInItsColourAcrossThePlot) {
    platform::test::World world;
    auto chart = std::make_shared<LineChartView>();
    // The inset of 10 leaves a plot of 100 by 40. With y widened to -1 to 11, the three points
    // land near (10, 46.7), (60, 30) and (110, 13.3).
    chart->setFrame({{0, 0}, {120, 60}});
    auto data = line({{1, 0}, {2, 5}, {3, 10}});
    data->dataSets[0]->colors = {ui::Color(1, 0, 0)};
    data->dataSets[0]->circleColors = {ui::Color(0, 0, 1)};
    data->dataSets[0]->circleRadius = 2;
    data->dataSets[0]->lineWidth = 3;
    chart->setData(data);
    const auto image = chart->render();
    const auto* bitmap = image.bitmap();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width, 120);
    // Pixels are four bytes each, row after row, with alpha last.
    auto pixel = [&](int x, int y) {
        const auto* p = &bitmap->rgba[(static_cast<std::size_t>(y) * bitmap->width + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // The middle point (60, 30) is a blue circle; halfway to it the line is red.
    EXPECT_EQ(pixel(60, 30)[2], 255);
    // The middle of the first segment is near (35, 38.3), well away from the circles of radius 2.
    EXPECT_GT(pixel(35, 38)[0], 200);
    // Row 5 lies above the plot's top edge at 10, so its alpha stays zero.
    EXPECT_EQ(pixel(60, 5)[3], 0);  // nothing above the line
}

// Nothing counted yet: the flat line lies on the plot's floor and nothing is
// filled under it.
TEST(LineChart, AFlatLineOfZerosLiesOnTheFloorWithNothingFilled) {
    platform::test::World world;
    auto chart = std::make_shared<LineChartView>();
    chart->setFrame({{0, 0}, {120, 60}});
    auto data = line({{1, 0}, {2, 0}, {3, 0}});
    data->dataSets[0]->colors = {ui::Color(1, 0, 0)};
    data->dataSets[0]->drawFilledEnabled = true;
    // Circles of no size keep the count of painted pixels to the line and its fill.
    data->dataSets[0]->circleRadius = 0;
    chart->setData(data);
    const auto image = chart->render();
    const auto* bitmap = image.bitmap();
    ASSERT_NE(bitmap, nullptr);
    int painted = 0, lowest = -1;
    for (int y = 0; y < bitmap->height; ++y) {
        for (int x = 0; x < bitmap->width; ++x) {
            // The fourth byte is the alpha; zero means that nothing was painted there.
            if (bitmap->rgba[(static_cast<std::size_t>(y) * bitmap->width + x) * 4 + 3] == 0) continue;
            ++painted;
            // Rows are visited from top to bottom, so the last assignment holds the lowest painted
            // row.
            lowest = y;
        }
    }
    // Zeros get the range 0 to 1, so the line lies at y = 50, below the limit of 45.
    EXPECT_GT(lowest, bitmap->height * 3 / 4) << "the line lies low";
    // The limit is 960 pixels, which leaves room for a line about 100 wide and several pixels
    // thick.
    EXPECT_LT(painted, bitmap->width * 8) << "a line, not a filled area";

    // A flat line of a value counted is no line of zeros: it stands above the
    // floor, with its area filled under it.
    auto counted = line({{1, 5}, {2, 5}, {3, 5}});
    counted->dataSets[0]->colors = {ui::Color(1, 0, 0)};
    counted->dataSets[0]->drawFilledEnabled = true;
    counted->dataSets[0]->circleRadius = 0;
    chart->setData(counted);
    const auto filledImage = chart->render();
    const auto* filled = filledImage.bitmap();
    ASSERT_NE(filled, nullptr);
    int filledPainted = 0;
    // Starting at 3 and stepping by 4 visits just the alpha bytes.
    for (std::size_t i = 3; i < filled->rgba.size(); i += 4) filledPainted += filled->rgba[i] != 0;
    // Fives get the range 4 to 6, so the area reaches from y = 30 to 50: about 100 by 20, or 2000
    // pixels, against a limit of 960.
    EXPECT_GT(filledPainted, filled->width * 8) << "the area under a counted line is filled";
}
