/*
 * Builds the view trees of the statistics views in code and registers each factory under the name
 * it is loaded by. Factories for views that load their own content receive that view as the owner,
 * build a plain content view and store its parts in the owner's outlets. The cell, page and header
 * factories ignore the owner and return a new object whose outlets are already connected. The
 * order of adding children matters, because a later sibling lies in front of an earlier one.
 * Frames are design sizes; the resizing masks adapt them to the real bounds.
 */
#include "StatisticsInterfaceFiles.hpp"

#include <memory>
#include <vector>

#include "QuorvoStatistics/AnalyticsChartView.hpp"
#include "QuorvoStatistics/CalendarCollectionViewCell.hpp"
#include "QuorvoStatistics/CalendarHeaderCollectionReusableView.hpp"
#include "QuorvoStatistics/CalendarHeaderView.hpp"
#include "QuorvoStatistics/CalendarView.hpp"
#include "QuorvoStatistics/CalendarWeeklyView.hpp"
#include "QuorvoStatistics/FilterSelectionView.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/TextAlignment.hpp"

namespace quorvo::statistics {

using namespace platform::ui;

namespace {

// Width and height take up a change of the parent's size while the margins stay. The chart below,
// 335 wide at x 4 in a 343-point card, keeps 4 points on each side at other widths too.
constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

// The highlight behind a selected day, month or year: a blue dark enough for
// the white number on it to read (4.9:1).
constexpr const char* highlightColor = "1A6FD6";

std::vector<std::shared_ptr<View>> analyticsChartView(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 343, 154});
    // Only the width follows the card. The title keeps its top and its height of 18, so extra card
    // height goes to the chart, which starts at 32, just under the title's end at 28.
    auto title = ui::addChild<Label>(*content, {12, 10, 319, 18}, AutoresizingMask::flexibleWidth);
    title->setFont(Font::systemFont(14, FontWeight::semibold));
    title->setTextColor(Color::white());
    auto chart = ui::addChild<platform::charts::LineChartView>(*content, {4, 32, 335, 118}, flexibleSize);
    // The button covers the whole card: a tap anywhere asks for the calls.
    auto button = ui::addChild<Button>(*content, {0, 0, 343, 154}, flexibleSize);
    // With no owner, or one of another type, the cast gives null: the content is still returned,
    // but no outlet is set.
    if (auto* o = dynamic_cast<AnalyticsChartView*>(owner)) {
        o->titleLabel = title;
        o->chartView = chart;
        o->selectButton = button;
    }
    // The title and chart outlets are weak, so the view tree returned here is what keeps those
    // views alive; the caller has to hold it.
    return {content};
}

std::vector<std::shared_ptr<View>> filterSelectionView(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 160, 33});
    auto container = ui::addChild<View>(*content, {0, 0, 160, 33}, flexibleSize);
    container->setBackgroundColor(ui::colorFromHex("323232"));
    // Half of the 33-point height, so that both ends are half circles. The radius does not follow
    // the flexible height, so a bar of another height needs another value.
    container->layer().setCornerRadius(16.5);
    auto label = ui::addChild<Label>(*container, {12, 0, 136, 33}, flexibleSize);
    label->setFont(Font::systemFont(15, FontWeight::medium));
    label->setTextColor(Color::white());
    // Added to the content after the container, so it lies in front of the label and takes the
    // taps over the whole bar.
    auto button = ui::addChild<Button>(*content, {0, 0, 160, 33}, flexibleSize);
    if (auto* o = dynamic_cast<FilterSelectionView*>(owner)) {
        o->containerView = container;
        o->dateLabel = label;
        o->selectButton = button;
    }
    return {content};
}

// A page arrow: the catalogue's chevron drawn in the button's tint.
std::shared_ptr<Button> arrowButton(View& parent, Rect frame, unsigned mask, const char* image, std::string id) {
    auto button = ui::addChild<Button>(parent, frame, mask);
    // Template rendering drops the image's own colours in favour of the tint set below. If no
    // image has this name, the button is still returned, with its tint and identifier but no
    // picture.
    if (auto chevron = Image::named(image))
        button->setImage(chevron->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    button->setTintColor(Color::white());
    button->setAccessibilityIdentifier(std::move(id));
    return button;
}

// The size stays fixed and the four margins share any extra space. The 36 x 36 highlight in the 50
// x 40 day cell has 7 points left and right and 2 above and below, so it stays centred when the
// cell grows.
constexpr unsigned centred = AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                            AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin;

// The day cell: the round selection view behind the day's number, both centred.
std::vector<std::shared_ptr<View>> calendarCollectionViewCell(Responder*) {
    auto cell = std::make_shared<CalendarCollectionViewCell>(Rect{0, 0, 50, 40});
    auto selected = ui::addChild<View>(cell->contentView(), {7, 2, 36, 36}, centred);
    selected->setBackgroundColor(ui::colorFromHex(highlightColor));
    // Hidden from the start, so a new cell shows no highlight until other code reveals it through
    // the outlet.
    selected->setHidden(true);
    auto label = ui::addChild<Label>(cell->contentView(), {0, 0, 50, 40}, flexibleSize);
    label->textAlignment = TextAlignment::center;
    label->setFont(Font::systemFont(16, FontWeight::regular));
    label->setTextColor(Color::white());
    cell->selectedView = selected;
    cell->dateLabel = label;
    return {cell};
}

std::vector<std::shared_ptr<View>> calendarHeaderView(Responder*) {
    auto header = std::make_shared<CalendarHeaderView>(Rect{0, 0, 350, 90});
    // Centred between the screen's month arrows, which lie over the header's ends.
    auto title = ui::addChild<Label>(*header, {60, 20, 230, 30}, AutoresizingMask::flexibleWidth);
    title->textAlignment = TextAlignment::center;
    title->setFont(Font::systemFont(20, FontWeight::semibold));
    title->setTextColor(Color::white());
    title->setAccessibilityIdentifier("CalendarMonthTitle");
    header->monthTitle = title;
    return {header};
}

// The month header with arrows: back, the title centred, next.
std::vector<std::shared_ptr<View>> calendarHeaderCollectionReusableView(Responder*) {
    auto header = std::make_shared<CalendarHeaderCollectionReusableView>(Rect{0, 0, 350, 90});
    // The flexible right margin pins this arrow 8 points from the left edge. The next arrow
    // mirrors it with a flexible left margin, since 350 - 298 - 44 is also 8.
    auto back = arrowButton(*header, {8, 20, 44, 44}, AutoresizingMask::flexibleRightMargin, "Icon.Back",
                            "CalendarHeaderBackButton");
    // Leaves 60 points free on each side (350 - 60 - 230 = 60), so the title, from 60 to 290,
    // clears the arrows, which end at 52 and start at 298.
    auto title = ui::addChild<Label>(*header, {60, 20, 230, 44}, AutoresizingMask::flexibleWidth);
    title->textAlignment = TextAlignment::center;
    title->setFont(Font::systemFont(18, FontWeight::semibold));
    title->setTextColor(Color::white());
    title->setAccessibilityIdentifier("CalendarHeaderMonthTitle");
    auto next = arrowButton(*header, {298, 20, 44, 44}, AutoresizingMask::flexibleLeftMargin, "Icon.ArrowRight",
                            "CalendarHeaderNextButton");
    header->backButton = back;
    header->monthTitle = title;
    header->nextButton = next;
    return {header};
}

// The month and year grid: the selection's title over the pages.
std::vector<std::shared_ptr<View>> calendarView(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 350, 330});
    auto title = ui::addChild<Label>(*content, {16, 0, 318, 30}, AutoresizingMask::flexibleWidth);
    title->setFont(Font::systemFont(17, FontWeight::semibold));
    title->setTextColor(Color::white());
    title->setAccessibilityIdentifier("CalendarViewTitle");
    // The collection takes its layout at construction, so it is made by hand here, and its mask
    // and parent are set separately instead of through addChild.
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->scrollDirection = CollectionViewScrollDirection::horizontal;
    // Starts 10 points under the 30-point title and takes the rest of the content: 40 + 290 = 330.
    // With the flexible size, the pages absorb any change in height.
    auto pages = std::make_shared<CollectionView>(Rect{0, 40, 350, 290}, layout);
    pages->autoresizingMask = flexibleSize;
    pages->showsHorizontalScrollIndicator = false;
    // Keeps the platform from adding safe-area insets, which would shift the pages inside the
    // collection.
    pages->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    pages->setAccessibilityIdentifier("CalendarViewPages");
    content->addSubview(pages);
    if (auto* o = dynamic_cast<CalendarView*>(owner)) {
        o->headerTitleLabel = title;
        o->collectionView = pages;
    }
    return {content};
}

// One page: the inner collection of twelve periods fills the cell.
std::vector<std::shared_ptr<View>> calendarSectionCell(Responder*) {
    auto page = std::make_shared<CalendarSectionCell>(Rect{0, 0, 350, 290});
    // This layout keeps its default direction, unlike the outer one in calendarView, which is set
    // to scroll horizontally from page to page.
    auto inner = std::make_shared<CollectionView>(Rect{0, 0, 350, 290}, std::make_shared<CollectionViewFlowLayout>());
    inner->autoresizingMask = flexibleSize;
    inner->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    page->contentView().addSubview(inner);
    page->collectionView = inner;
    // Called last, when the inner collection is already in the page and connected to its outlet,
    // so setup finds a complete page.
    page->setup();
    return {page};
}

std::vector<std::shared_ptr<View>> calendarCell(Responder*) {
    auto cell = std::make_shared<CalendarCell>(Rect{0, 0, 80, 70});
    // Keeps a border of 8 points on each side when the cell resizes (8 + 64 + 8 = 80 and 8 + 54 +
    // 8 = 70), so the highlights of neighbouring cells do not touch.
    auto selected = ui::addChild<View>(cell->contentView(), {8, 8, 64, 54}, flexibleSize);
    selected->setBackgroundColor(ui::colorFromHex(highlightColor));
    selected->layer().setCornerRadius(10);
    selected->setHidden(true);
    // No text colour is set here, unlike in calendarCollectionViewCell, so the label has its
    // default colour until other code sets one.
    auto label = ui::addChild<Label>(cell->contentView(), {0, 0, 80, 70}, flexibleSize);
    label->textAlignment = TextAlignment::center;
    label->setFont(Font::systemFont(17, FontWeight::medium));
    cell->selectedView = selected;
    cell->monthLabel = label;
    return {cell};
}

// The same arrangement as the reusable month header in a lower bar: the 44-point arrows have 8
// points above and below them in 60. Its title goes to the outlet `yearLabel`, not `monthTitle`.
std::vector<std::shared_ptr<View>> calendarHeader(Responder*) {
    auto header = std::make_shared<CalendarHeader>(Rect{0, 0, 350, 60});
    auto back = arrowButton(*header, {8, 8, 44, 44}, AutoresizingMask::flexibleRightMargin, "Icon.Back",
                            "CalendarPageBackButton");
    auto title = ui::addChild<Label>(*header, {60, 8, 230, 44}, AutoresizingMask::flexibleWidth);
    title->textAlignment = TextAlignment::center;
    title->setFont(Font::systemFont(18, FontWeight::semibold));
    title->setTextColor(Color::white());
    title->setAccessibilityIdentifier("CalendarPageTitle");
    auto next = arrowButton(*header, {298, 8, 44, 44}, AutoresizingMask::flexibleLeftMargin, "Icon.ArrowRight",
                            "CalendarPageNextButton");
    header->backButton = back;
    header->yearLabel = title;
    header->nextButton = next;
    return {header};
}

// The week selector: the selected week's text over the month grid.
std::vector<std::shared_ptr<View>> calendarWeeklyView(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 350, 390});
    auto label = ui::addChild<Label>(*content, {16, 0, 318, 30}, AutoresizingMask::flexibleWidth);
    label->setFont(Font::systemFont(17, FontWeight::semibold));
    label->setTextColor(Color::white());
    label->setAccessibilityIdentifier("CalendarWeeklySelectedWeek");
    // Built from a frame alone, without the layout argument that the collections of the other
    // views get here. It fills the content under the label: 40 + 350 = 390.
    auto grid = std::make_shared<CalendarGridView>(Rect{0, 40, 350, 350});
    grid->autoresizingMask = flexibleSize;
    grid->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    grid->setAccessibilityIdentifier("CalendarWeeklyGrid");
    content->addSubview(grid);
    if (auto* o = dynamic_cast<CalendarWeeklyView*>(owner)) {
        o->selectedDateLabel = label;
        o->calendarCollectionView = grid;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> dateViewCell(Responder*) {
    auto cell = std::make_shared<DateViewCell>(Rect{0, 0, 50, 40});
    // As wide as the cell but 4 points shorter at the top and bottom (4 + 32 + 4 = 40), so the
    // highlights of adjoining selected cells meet in one band.
    auto selected = ui::addChild<View>(cell->contentView(), {0, 4, 50, 32}, flexibleSize);
    selected->setBackgroundColor(ui::colorFromHex(highlightColor));
    selected->setHidden(true);
    auto label = ui::addChild<Label>(cell->contentView(), {0, 0, 50, 40}, flexibleSize);
    label->textAlignment = TextAlignment::center;
    label->setFont(Font::systemFont(16, FontWeight::regular));
    cell->selectedView = selected;
    cell->dateLabel = label;
    return {cell};
}

}  // namespace

// Runs each time a FilterSelectionView is set up, so it has to bear repetition: a name that
// already has a factory keeps it, and one registered earlier by other code stays in force.
void registerStatisticsInterfaceFiles() {
    // The string is the key for loading, so it must stay equal to the name under which the content
    // is asked for.
    ui::registerInterfaceFileIfAbsent("CalendarView", calendarView);
    ui::registerInterfaceFileIfAbsent("CalendarSectionCell", calendarSectionCell);
    ui::registerInterfaceFileIfAbsent("CalendarCell", calendarCell);
    ui::registerInterfaceFileIfAbsent("CalendarHeader", calendarHeader);
    ui::registerInterfaceFileIfAbsent("CalendarWeeklyView", calendarWeeklyView);
    ui::registerInterfaceFileIfAbsent("DateViewCell", dateViewCell);
    ui::registerInterfaceFileIfAbsent("CalendarCollectionViewCell", calendarCollectionViewCell);
    ui::registerInterfaceFileIfAbsent("CalendarHeaderView", calendarHeaderView);
    ui::registerInterfaceFileIfAbsent("CalendarHeaderCollectionReusableView", calendarHeaderCollectionReusableView);
    ui::registerInterfaceFileIfAbsent("AnalyticsChartView", analyticsChartView);
    ui::registerInterfaceFileIfAbsent("FilterSelectionView", filterSelectionView);
}

}  // namespace quorvo::statistics
