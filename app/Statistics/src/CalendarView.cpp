/*
 * Shows months or years as a grid inside a horizontally paged collection view. CalendarView holds
 * the pages and hands one to each CalendarSectionCell, which runs an inner collection view of
 * CalendarCell items. Selections and arrow taps travel the other way: a page emits them on its
 * subjects, and CalendarView relays the period, sets the header label or scrolls. Default
 * selection and initial scrolling are queued on the main queue, because they depend on a layout
 * made after the data is set.
 */
#include "QuorvoStatistics/CalendarView.hpp"

#include <algorithm>
#include <cmath>

#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/NibContent.hpp"
#include "StatisticsInterfaceFiles.hpp"
#include "StatisticsViews.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/uikit/CollectionViewFlowLayout.hpp"

namespace quorvo::statistics {

using namespace platform::ui;
using sdk::CalendarData;
using sdk::CalendarType;

namespace {

// Identifiers of the empty stand-bys: the data source methods must return a view even when the
// expected type can't be dequeued or the index is out of range.
constexpr const char* kPlainCell = "plainCell";
constexpr const char* kPlainHeader = "plainHeader";

std::string yearText(const CalendarData& period) {
    return std::to_string(platform::Calendar::current().component(platform::CalendarComponent::year, period.firstDay));
}

}  // namespace

// --- Period cell ---------------------------------------------------------------------------

void CalendarCell::setSelected(bool selected) {
    // The base class goes first, because the next line reads the state back through isSelected().
    CollectionViewCell::setSelected(selected);
    if (auto view = selectedView.lock()) view->setHidden(!isSelected());
}

// --- Page ----------------------------------------------------------------------------------

void CalendarSectionCell::setup() {
    auto inner = collectionView.lock();
    if (!inner) return;
    inner->setDataSource(sharedAs<CollectionViewDataSource>());
    inner->setDelegate(sharedAs<CollectionViewDelegate>());
    inner->registerCellNib("CalendarCell", std::string(CalendarCell::identifier));
    inner->registerSupplementaryNib("CalendarHeader", CollectionViewFlowLayout::sectionHeader,
                                    std::string(CalendarHeader::identifier));
    inner->registerCell<CollectionViewCell>(kPlainCell);
    inner->registerSupplementary([](const std::string&) { return std::make_shared<CollectionReusableView>(); },
                                 CollectionViewFlowLayout::sectionHeader, kPlainHeader);
}

// Replaces the page's content and forgets the old selection. The default selection is queued, not
// made here, so that it runs after setupSectionCell has subscribed to the subjects; sent at once,
// it would be missed by those new subscriptions.
void CalendarSectionCell::configure(CalendarType kind, std::vector<CalendarData> periods,
                                    sdk::DateRange selectedRange) {
    dates = std::move(periods);
    type = kind;
    selectedIndex.reset();
    if (auto inner = collectionView.lock()) inner->reloadData();
    std::weak_ptr<CalendarSectionCell> weak = weakAs<CalendarSectionCell>();
    // Numbers this call so that a reused page ignores stale work. If configure runs twice before
    // the queue does, the blocks carry 1 and 2 while the counter stands at 2, and just the second
    // one selects.
    const auto configuration = ++configurations_;
    platform::DispatchQueue::main().async([weak, kind, selectedRange, configuration] {
        if (auto self = weak.lock(); self && self->configurations_ == configuration)
            self->selectDefaultDate(kind, selectedRange);
    });
}

// Looks for the period that holds the start of the selected range and selects it as a tap would. A
// range of another calendar type is ignored, so a weekly range selects nothing on a page of
// months.
void CalendarSectionCell::selectDefaultDate(CalendarType kind, const sdk::DateRange& selectedRange) {
    if (selectedRange.calendarType != kind) return;
    auto inner = collectionView.lock();
    if (!inner) return;
    // Visible items exist once the reload has been laid out; without this the search could run
    // over an empty or old list.
    inner->layoutIfNeeded();
    auto paths = inner->indexPathsForVisibleItems();
    // Puts the cells in index order, so that the first matching period wins.
    std::sort(paths.begin(), paths.end());
    for (const IndexPath& p : paths) {
        auto cell = std::dynamic_pointer_cast<CalendarCell>(inner->cellForItem(p));
        // One cell without data ends the whole search, not just this step.
        if (!cell || !cell->calendarData) return;
        const CalendarData& period = *cell->calendarData;
        // Half-open test: a start of 15 March lies in the period from 1 March to the end of March,
        // while a start equal to lastDay belongs to the following period.
        if (period.firstDay <= selectedRange.startDate && period.lastDay > selectedRange.startDate) {
            // The state and the notification are handled here directly, so the result doesn't
            // depend on didSelectItem being called for a selection made in code.
            selectedIndex = std::size_t(p.row);
            inner->selectItem(p, true, CollectionViewScrollPosition::centeredHorizontally);
            sendSelection(period);
            return;
        }
    }
}

// Reports a selection to the subscribers. An empty period, or a page without dates, clears the
// title and emits nothing on onSelectedDate.
void CalendarSectionCell::sendSelection(const std::optional<CalendarData>& period) {
    if (!period || dates.empty()) {
        onSelectedDateTitle.onNext(std::nullopt);
        return;
    }
    onSelectedDate.onNext(period);
    switch (type) {
        case CalendarType::yearly: onSelectedDateTitle.onNext(period->title); break;
        // The year comes from the first entry of the page, as a monthly page covers one year:
        // headerTitle "March" on a page starting in January 2023 gives "March 2023".
        case CalendarType::monthly: onSelectedDateTitle.onNext(period->headerTitle + " " + yearText(dates.front())); break;
        case CalendarType::weekly: break;
    }
}

// Heading of the page: a yearly page from 2021 to 2032 reads "2021-2032", a monthly page shows its
// year, and an empty or weekly page has none.
std::optional<std::string> CalendarSectionCell::sectionTitle() const {
    if (dates.empty()) return std::nullopt;
    if (type == CalendarType::yearly) return yearText(dates.front()) + "-" + yearText(dates.back());
    if (type == CalendarType::monthly) return yearText(dates.front());
    return std::nullopt;
}

long CalendarSectionCell::numberOfItems(CollectionView&, long) { return long(dates.size()); }

std::shared_ptr<CollectionViewCell> CalendarSectionCell::cellForItem(CollectionView& view, IndexPath p) {
    auto cell = std::dynamic_pointer_cast<CalendarCell>(view.dequeueReusableCell(std::string(CalendarCell::identifier), p));
    // The bounds test covers an index path that no longer fits dates after a change.
    if (!cell || p.row < 0 || p.row >= long(dates.size())) return view.dequeueReusableCell(kPlainCell, p);
    const CalendarData& period = dates[std::size_t(p.row)];
    if (auto label = cell->monthLabel.lock()) {
        label->setText(period.title);
        label->setTextColor(period.enabled ? Color::white() : ui::colorFromHex("636366"));
    }
    // A disabled period takes no touches, so it can't reach didSelectItem by a tap.
    cell->setUserInteractionEnabled(period.enabled);
    markInactive(*cell, !period.enabled);
    cell->calendarData = period;
    // Months carry the year, since the same month name occurs on other pages:
    // "CalendarCell-2023-Mar" against plain "CalendarCell-2023" for a year.
    cell->setAccessibilityIdentifier("CalendarCell-" + (type == CalendarType::monthly ? yearText(period) + "-" : std::string()) +
                                     period.title);
    // A reused cell may still show the mark of its last use; setSelected brings it back where
    // needed.
    if (auto selected = cell->selectedView.lock()) selected->setHidden(true);
    return cell;
}

std::shared_ptr<CollectionReusableView> CalendarSectionCell::viewForSupplementaryElement(CollectionView& view,
                                                                                          const std::string& kind,
                                                                                          IndexPath p) {
    auto header = std::dynamic_pointer_cast<CalendarHeader>(
        view.dequeueReusableSupplementaryView(kind, std::string(CalendarHeader::identifier), p));
    if (!header) return view.dequeueReusableSupplementaryView(kind, kPlainHeader, p);
    if (auto label = header->yearLabel.lock()) label->setText(sectionTitle());
    // The tap actions hold the page weakly, so a header stored in the page's own collection view
    // doesn't keep that page alive. They just emit, since scrolling belongs to the outer view.
    std::weak_ptr<CalendarSectionCell> weak = weakAs<CalendarSectionCell>();
    replaceTapAction(header->backButton, header->backTargets, [weak] {
        if (auto self = weak.lock()) self->onPreviousButtonTapped.onNext({});
    });
    replaceTapAction(header->nextButton, header->nextTargets, [weak] {
        if (auto self = weak.lock()) self->onNextButtonTapped.onNext({});
    });
    return header;
}

void CalendarSectionCell::didSelectItem(CollectionView& view, IndexPath p) {
    if (p.row < 0 || p.row >= long(dates.size())) return;
    // An empty selectedIndex equals no row, so this branch is taken just for a second tap on the
    // selected period, which clears the selection.
    if (selectedIndex == std::size_t(p.row)) {
        selectedIndex.reset();
        view.deselectItem(p, true);
        sendSelection(std::nullopt);
        return;
    }
    selectedIndex = std::size_t(p.row);
    sendSelection(dates[std::size_t(p.row)]);
}

void CalendarSectionCell::didDeselectItem(CollectionView&, IndexPath) {
    selectedIndex.reset();
    sendSelection(std::nullopt);
}

// Four columns by three rows, so the twelve periods of a page fill it below the header. With a
// frame of 400 by 340 and a header of 40, an item measures 100 by 100.
std::optional<Size> CalendarSectionCell::sizeForItem(CollectionView& view, IndexPath) {
    const Size frame = view.frame().size;
    return Size{frame.width * 0.25, (frame.height - headerSize) / 3};
}

std::optional<Size> CalendarSectionCell::referenceSizeForHeader(CollectionView&, long) {
    return Size{frame().width(), headerSize};
}

// --- Paged grid ------------------------------------------------------------------------------

std::shared_ptr<CalendarView> CalendarView::make() {
    auto view = std::make_shared<CalendarView>();
    // Setup can't move into the constructor: it hands out shared pointers to the view, which exist
    // only once a shared_ptr owns it.
    view->setup();
    return view;
}

void CalendarView::setup() {
    registerStatisticsInterfaceFiles();
    ui::loadContentFromNib(*this);
    auto pages = collectionView.lock();
    if (!pages) return;
    pages->setDataSource(sharedAs<CollectionViewDataSource>());
    pages->setDelegate(sharedAs<CollectionViewDelegate>());
    pages->isPagingEnabled = true;
    pages->registerCellNib("CalendarSectionCell", std::string(CalendarSectionCell::identifier));
    pages->registerCell<CollectionViewCell>(kPlainCell);
}

void CalendarView::configure(CalendarType kind, std::vector<std::vector<CalendarData>> pages,
                             sdk::DateRange selectedRange) {
    // The three fields are stored before the reload, because cellForItem reads them to fill the
    // pages.
    type = kind;
    sections = std::move(pages);
    defaultSelectedDate = selectedRange;
    if (auto view = collectionView.lock()) view->reloadData();
    // With a selection of another type the label keeps its text until a page reports a title.
    if (selectedRange.calendarType == type)
        if (auto label = headerTitleLabel.lock()) label->setText(selectedRange.title());
}

std::shared_ptr<CollectionViewCell> CalendarView::cellForItem(CollectionView& view, IndexPath p) {
    auto page = std::dynamic_pointer_cast<CalendarSectionCell>(
        view.dequeueReusableCell(std::string(CalendarSectionCell::identifier), p));
    // Until configure has set a default date, and for sections out of range, an empty cell is
    // shown.
    if (!page || !defaultSelectedDate || p.section < 0 || p.section >= long(sections.size()))
        return view.dequeueReusableCell(kPlainCell, p);
    page->setAccessibilityIdentifier("CalendarSectionCell-" + std::to_string(p.section));
    setupSectionCell(*page, sections[std::size_t(p.section)], *defaultSelectedDate);
    return page;
}

void CalendarView::setupSectionCell(CalendarSectionCell& page, std::vector<CalendarData> dates,
                                    const sdk::DateRange& selectedRange) {
    page.configure(type, std::move(dates), selectedRange);
    // A page cell handed out again drops the connections of its last use, so
    // that a reused page reports once and its arrows scroll one page.
    auto found = std::find_if(pageBags_.begin(), pageBags_.end(), [&](const auto& e) { return e.first == &page; });
    // Pages are keyed by address and not owned. A new cell at the address of a destroyed one finds
    // the old entry, whose bag is then replaced like that of a reused page.
    if (found == pageBags_.end()) found = pageBags_.insert(pageBags_.end(), {&page, platform::rx::DisposeBag()});
    found->second = platform::rx::DisposeBag();
    auto& bag = found->second;
    std::weak_ptr<CalendarView> weak = weakAs<CalendarView>();
    page.onSelectedDate
        .subscribe([weak](const std::optional<CalendarData>& period) {
            if (auto self = weak.lock()) self->onSelectedDate.onNext(period);
        })
        .disposed(bag);
    page.onSelectedDateTitle
        .subscribe([weak](const std::optional<std::string>& title) {
            if (auto self = weak.lock())
                if (auto label = self->headerTitleLabel.lock()) label->setText(title);
        })
        .disposed(bag);
    page.onPreviousButtonTapped
        .subscribe([weak](auto) {
            // Scrolls in a later turn of the main queue, after the tap handler has returned, and
            // checks again that the view still exists.
            platform::DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) self->scrollBy(-1);
            });
        })
        .disposed(bag);
    page.onNextButtonTapped
        .subscribe([weak](auto) {
            platform::DispatchQueue::main().async([weak] {
                if (auto self = weak.lock()) self->scrollBy(1);
            });
        })
        .disposed(bag);
}

// Moves by whole pages and ignores a step past either end. With a width of 375 and four pages,
// 1500 wide, a step from 750 goes to 1125, but the next would reach 1500 and is dropped.
void CalendarView::scrollBy(double pages) {
    auto view = collectionView.lock();
    if (!view) return;
    const double x = std::floor(view->contentOffset().x + pages * view->bounds().width());
    if (x < 0 || x >= view->contentSize().width) return;
    view->setContentOffset({x, view->contentOffset().y}, true);
}

// Items as large as the view make one paging stop equal one page.
std::optional<Size> CalendarView::sizeForItem(CollectionView& view, IndexPath) { return view.frame().size; }

void CalendarView::layoutSubviews() {
    View::layoutSubviews();
    // Layout runs many times, but the initial scroll is queued once, and not before the view has a
    // width to compute the offset from.
    if (hasInitialPosition || initialScrollScheduled_ || bounds().width() <= 0) return;
    initialScrollScheduled_ = true;
    std::weak_ptr<CalendarView> weak = weakAs<CalendarView>();
    platform::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto view = self->collectionView.lock()) {
            view->layoutIfNeeded();
            // Opens at the last page: a content width of 1500 and a view width of 375 give an
            // offset of 1125.
            view->setContentOffset({view->contentSize().width - view->bounds().width(), view->contentOffset().y},
                                   false);
        }
        self->hasInitialPosition = true;
    });
}

}  // namespace quorvo::statistics
