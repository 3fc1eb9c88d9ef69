#include "StatisticsInterfaceFiles.hpp"

#include <memory>
#include <vector>

#include "QuorvoStatistics/AnalyticsChartView.hpp"
#include "QuorvoStatistics/FilterSelectionView.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/Font.hpp"

namespace quorvo::statistics {

using namespace platform::ui;

namespace {

constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

std::vector<std::shared_ptr<View>> analyticsChartView(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 343, 154});
    auto title = ui::addChild<Label>(*content, {12, 10, 319, 18}, AutoresizingMask::flexibleWidth);
    title->setFont(Font::systemFont(14, FontWeight::semibold));
    title->setTextColor(Color::white());
    auto chart = ui::addChild<platform::charts::LineChartView>(*content, {4, 32, 335, 118}, flexibleSize);
    // The button covers the whole card: a tap anywhere asks for the calls.
    auto button = ui::addChild<Button>(*content, {0, 0, 343, 154}, flexibleSize);
    if (auto* o = dynamic_cast<AnalyticsChartView*>(owner)) {
        o->titleLabel = title;
        o->chartView = chart;
        o->selectButton = button;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> filterSelectionView(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 160, 33});
    auto container = ui::addChild<View>(*content, {0, 0, 160, 33}, flexibleSize);
    container->setBackgroundColor(ui::colorFromHex("323232"));
    container->layer().setCornerRadius(16.5);
    auto label = ui::addChild<Label>(*container, {12, 0, 136, 33}, flexibleSize);
    label->setFont(Font::systemFont(15, FontWeight::medium));
    label->setTextColor(Color::white());
    auto button = ui::addChild<Button>(*content, {0, 0, 160, 33}, flexibleSize);
    if (auto* o = dynamic_cast<FilterSelectionView*>(owner)) {
        o->containerView = container;
        o->dateLabel = label;
        o->selectButton = button;
    }
    return {content};
}

}  // namespace

void registerStatisticsInterfaceFiles() {
    ui::registerInterfaceFileIfAbsent("AnalyticsChartView", analyticsChartView);
    ui::registerInterfaceFileIfAbsent("FilterSelectionView", filterSelectionView);
}

}  // namespace quorvo::statistics
