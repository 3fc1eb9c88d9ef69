/*
 * Shows a calendar as a collection view with one section per page and one item per day slot. The
 * pages are built on demand by ensureMonths() from the data source's configuration, and the bridge
 * answers the collection view from them while passing scrolling events on to the calendar
 * delegate. The layout places seven equal columns under an optional header. The selection is a set
 * of days and not of index paths, so it stays meaningful when reloadData() throws the pages away.
 * Scrolling, animated or not, ends in finishScroll(), which tells the delegate and runs waiting
 * completions.
 */
#include "platform/uikit/CalendarGridView.hpp"

#include <algorithm>
#include <cmath>

#include "MainThread.hpp"

namespace platform::ui {

namespace {

// Reuse identifier of the fallback cell, which the constructor registers so that it can be
// dequeued without any registration by the client.
constexpr const char* kBlankCell = "CalendarGridView.blank";

Date startOfMonth(const Calendar& calendar, Date date) {
    if (auto interval = calendar.dateInterval(CalendarComponent::month, date)) return interval->start;
    return calendar.startOfDay(date);
}

// Goes through the calendar because a day with a clock change lasts 23 or 25 hours, and adding
// seconds would miss the start of the day. The fixed length serves only when the calendar gives no
// answer.
Date addDays(const Calendar& calendar, Date date, int days) {
    return calendar.dateByAdding(CalendarComponent::day, days, date).value_or(date.addingTimeInterval(days * 86400.0));
}

}  // namespace

// One shown day. The owner tells a day of the page's own month from one that fills the grid before
// or after it. Dates are compared for equality with the selected days, so they must be starts of
// days.
struct CalendarGridView::Slot {
    Date date;
    CalendarDateOwner owner = CalendarDateOwner::thisMonth;
};

// The position in slots is the item's row in its index path. The range is also copied to months_
// at the same position, so one section number serves both lists.
struct CalendarGridView::Page {
    std::vector<std::optional<Slot>> slots;  // row by row, seven a row; empty where no day is shown
    CalendarMonthRange range;
};

// --- The collection view's side: data source, delegate and layout ------------------

class CalendarGridView::Bridge : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // The grid holds this object through bridge_, so a plain reference back is enough and makes no
    // ownership cycle.
    explicit Bridge(CalendarGridView& grid) : grid_(grid) {}

    long numberOfSections(CollectionView&) override {
        grid_.ensureMonths();
        return long(grid_.pages_.size());
    }
    long numberOfItems(CollectionView&, long section) override {
        grid_.ensureMonths();
        if (section < 0 || section >= long(grid_.pages_.size())) return 0;
        return long(grid_.pages_[std::size_t(section)].slots.size());
    }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath p) override {
        const Slot* s = grid_.slot(p);
        auto del = grid_.calendarDelegate_.lock();
        std::shared_ptr<CollectionViewCell> cell;
        // The delegate supplies the cell for a real day. An empty slot, a missing delegate or a
        // null answer leads to the blank cell below.
        if (s && del) cell = del->cellForDate(grid_, s->date, grid_.makeState(p, *s), p);
        if (!cell) {
            cell = grid_.dequeueReusableCell(kBlankCell, p);
            // Set in both directions because a recycled cell may still be hidden from its last
            // use. Only slots without a day are hidden.
            cell->setHidden(s == nullptr);
        }
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView&, const std::string& kind,
                                                                        IndexPath p) override {
        if (kind != CollectionViewFlowLayout::sectionHeader) return nullptr;
        auto del = grid_.calendarDelegate_.lock();
        if (!del || p.section < 0 || p.section >= long(grid_.months_.size())) return nullptr;
        return del->headerForMonth(grid_, grid_.months_[std::size_t(p.section)], p);
    }
    void willDisplay(CollectionView&, CollectionViewCell& cell, IndexPath p) override {
        const Slot* s = grid_.slot(p);
        if (!s) return;
        // A recycled cell can carry the mark of the day it showed before, so the selection is
        // applied anew at each display.
        cell.setSelected(grid_.selected_.count(s->date) > 0);
        auto* day = dynamic_cast<CalendarGridCell*>(&cell);
        if (auto del = grid_.calendarDelegate_.lock(); del && day)
            del->willDisplay(grid_, *day, s->date, grid_.makeState(p, *s), p);
    }

    void scrollViewDidScroll(ScrollView& v) override {
        if (auto d = grid_.calendarDelegate_.lock()) d->scrollViewDidScroll(v);
    }
    void scrollViewWillBeginDragging(ScrollView& v) override {
        if (auto d = grid_.calendarDelegate_.lock()) d->scrollViewWillBeginDragging(v);
    }
    void scrollViewWillEndDragging(ScrollView& v, Point velocity, Point& target) override {
        if (auto d = grid_.calendarDelegate_.lock()) {
            // The delegate gets the target by reference and may change it here, before it is told
            // of the coming date segment.
            d->scrollViewWillEndDragging(v, velocity, target);
            d->willScrollToDateSegment(grid_, grid_.visibleDates());
        }
    }
    void scrollViewDidEndDragging(ScrollView& v, bool willDecelerate) override {
        if (auto d = grid_.calendarDelegate_.lock()) d->scrollViewDidEndDragging(v, willDecelerate);
        // When the grid goes on gliding, the end is reported by scrollViewDidEndDecelerating()
        // instead, so one drag does not finish twice.
        if (!willDecelerate) grid_.finishScroll();
    }
    void scrollViewWillBeginDecelerating(ScrollView& v) override {
        if (auto d = grid_.calendarDelegate_.lock()) d->scrollViewWillBeginDecelerating(v);
    }
    void scrollViewDidEndDecelerating(ScrollView& v) override {
        if (auto d = grid_.calendarDelegate_.lock()) d->scrollViewDidEndDecelerating(v);
        grid_.finishScroll();
    }
    void scrollViewDidEndScrollingAnimation(ScrollView& v) override {
        if (auto d = grid_.calendarDelegate_.lock()) d->scrollViewDidEndScrollingAnimation(v);
        grid_.finishScroll();
    }

private:
    CalendarGridView& grid_;
};

// Horizontally: one page per section, the bounds' size, the header across
// the top and rows × 7 equal cells under it. Vertically: the months one
// under the other, square cells.
class CalendarGridView::Layout : public CollectionViewFlowLayout {
public:
    void prepare(CollectionView& view) override {
        // The cast holds because the grid's constructor creates this layout for itself.
        auto& grid = static_cast<CalendarGridView&>(view);
        // Must come before config_ is read below, since this call may be what fills it.
        grid.ensureMonths();
        const Size b = view.bounds().size;
        double header = 0;
        if (auto del = grid.calendarDelegate_.lock()) header = std::max(0.0, del->monthHeaderHeight(grid).value_or(0));
        // The same limits as in ensureMonths(). If the two differed, a page could hold more rows
        // than the height is divided into.
        const int rows = std::clamp(grid.config_.numberOfRows, 1, 6);
        const bool horizontal = scrollDirection == CollectionViewScrollDirection::horizontal;
        const double cellWidth = b.width / 7;
        // A 350 by 330 view with a header of 30 and 6 rows gets cells 50 wide and (330 - 30) / 6 =
        // 50 high. Vertically the height simply equals the width.
        const double cellHeight = horizontal ? std::max(0.0, b.height - header) / rows : cellWidth;
        std::vector<Section> sections;
        double pos = 0;
        const long count = view.numberOfSections();
        for (long s = 0; s < count; ++s) {
            Section sec;
            const long items = view.numberOfItems(s);
            const double x0 = horizontal ? pos : 0, y0 = horizontal ? 0 : pos;
            if (header > 0) sec.header = Rect{x0, y0, b.width, header};
            // Item 9 falls in column 9 % 7 = 2 and row 9 / 7 = 1. With cells of 50 that is 100
            // from the section's left edge and 50 below the header.
            for (long i = 0; i < items; ++i)
                sec.items.push_back(Rect{x0 + double(i % 7) * cellWidth, y0 + header + double(i / 7) * cellHeight,
                                         cellWidth, cellHeight});
            // Sideways, a section is as wide as the view, which paging and offsetForSection() rely
            // on. Downwards, a started row counts in full: 37 items make (37 + 6) / 7 = 6 rows.
            const double depth = horizontal ? b.width : header + double((items + 6) / 7) * cellHeight;
            sec.bounds = horizontal ? Rect{x0, 0, b.width, b.height} : Rect{0, y0, b.width, depth};
            pos += depth;
            sections.push_back(std::move(sec));
        }
        setPrepared(std::move(sections), horizontal ? Size{pos, b.height} : Size{b.width, pos});
    }
};

// --- The grid ------------------------------------------------------------------------------

CalendarGridView::CalendarGridView(Rect frame)
    : CollectionView(frame, std::make_shared<Layout>()), bridge_(std::make_shared<Bridge>(*this)) {
    collectionViewLayout().scrollDirection = CollectionViewScrollDirection::horizontal;
    isPagingEnabled = true;
    registerCell<CalendarGridCell>(kBlankCell);
    // The bridge takes both collection view roles. Clients of the calendar use
    // setCalendarDataSource() and setCalendarDelegate() instead.
    setDataSource(bridge_);
    setDelegate(bridge_);
}

CalendarGridView::~CalendarGridView() = default;

void CalendarGridView::setCalendarDataSource(std::weak_ptr<CalendarGridDataSource> source) {
    calendarDataSource_ = std::move(source);
    // The pages come from the source's configuration, so they have to be built again.
    reloadData();
}

void CalendarGridView::setCalendarDelegate(std::weak_ptr<CalendarGridDelegate> delegate) {
    calendarDelegate_ = std::move(delegate);
    // The delegate decides the header height but not the pages, so a new layout is enough here.
    collectionViewLayout().invalidateLayout();
    setNeedsLayout();
}

void CalendarGridView::setScrollingMode(CalendarScrollingMode mode) {
    scrollingMode_ = mode;
    isPagingEnabled = mode == CalendarScrollingMode::stopAtEachCalendarFrame;
}

CollectionViewScrollDirection CalendarGridView::scrollDirection() const {
    // The cast is needed because the layout accessor is not const; the layout is only read.
    return const_cast<CalendarGridView*>(this)->collectionViewLayout().scrollDirection;
}

void CalendarGridView::setScrollDirection(CollectionViewScrollDirection direction) {
    collectionViewLayout().scrollDirection = direction;
    // Pages do not depend on the direction, only the frames do, so the built months are kept.
    collectionViewLayout().invalidateLayout();
    setNeedsLayout();
}

void CalendarGridView::registerHeader(SupplementaryFactory factory, std::string reuseIdentifier) {
    registerSupplementary(std::move(factory), CollectionViewFlowLayout::sectionHeader, std::move(reuseIdentifier));
}

void CalendarGridView::registerHeaderNib(const std::string& nibName, std::string reuseIdentifier) {
    registerSupplementaryNib(nibName, CollectionViewFlowLayout::sectionHeader, std::move(reuseIdentifier));
}

std::shared_ptr<CalendarGridCell> CalendarGridView::dequeueReusableDayCell(const std::string& reuseIdentifier,
                                                                           IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<CalendarGridCell>(dequeueReusableCell(reuseIdentifier, indexPath));
    // An identifier that yields no day cell falls back to the blank one, which may have been
    // hidden for an empty slot. That is why the cell is shown again below.
    if (!cell) cell = std::dynamic_pointer_cast<CalendarGridCell>(dequeueReusableCell(kBlankCell, indexPath));
    cell->setHidden(false);
    return cell;
}

std::shared_ptr<CalendarGridHeaderView> CalendarGridView::dequeueReusableHeader(const std::string& reuseIdentifier,
                                                                                IndexPath indexPath) {
    auto view = dequeueReusableSupplementaryView(CollectionViewFlowLayout::sectionHeader, reuseIdentifier, indexPath);
    if (auto header = std::dynamic_pointer_cast<CalendarGridHeaderView>(view)) return header;
    // A view of another type is replaced by a plain header, so callers do not get null.
    return std::make_shared<CalendarGridHeaderView>();
}

void CalendarGridView::reloadData(std::optional<Date> anchorDate) {
    detail::checkMainThread("CalendarGridView.reloadData");
    // The old pages are dropped before the base class reloads, so its questions about sections and
    // items lead to a fresh build. The scroll to the anchor is neither animated nor announced.
    monthsBuilt_ = false;
    pages_.clear();
    months_.clear();
    CollectionView::reloadData();
    if (anchorDate) scrollToDate(*anchorDate, false, false);
}

void CalendarGridView::ensureMonths() {
    if (monthsBuilt_) return;
    // Set before the source is asked. configureCalendar() receives this grid, and a call from
    // there to months() or the like would otherwise start the build again.
    monthsBuilt_ = true;
    pages_.clear();
    months_.clear();
    auto source = calendarDataSource_.lock();
    // Without a source the grid stays empty until the next reloadData(), which
    // setCalendarDataSource() triggers.
    if (!source) return;
    config_ = source->configureCalendar(*this);
    const Calendar& cal = config_.calendar;
    const int rows = std::clamp(config_.numberOfRows, 1, 6);
    const std::size_t perPage = std::size_t(rows) * 7;
    // With fewer than six rows and no strict boundaries, the months run on in one list that is cut
    // into pages. Otherwise a month starts on a page of its own.
    const bool flowing = !config_.hasStrictBoundaries && rows < 6;
    const Date first = startOfMonth(cal, config_.startDate);
    const Date last = startOfMonth(cal, config_.endDate);
    if (last < first) return;

    // Number of columns between the first day of the week and d. Adding 7 keeps the remainder from
    // going negative: weekday 1 with a first day of 2 gives (1 - 2 + 7) % 7 = 6, the last column.
    auto column = [&](Date d) { return (cal.component(CalendarComponent::weekday, d) - int(config_.firstDayOfWeek) + 7) % 7; };
    auto outDates = [&](std::vector<std::optional<Slot>>& slots, Date next, bool lastMonth) {
        const auto owner = lastMonth ? CalendarDateOwner::followingMonthOutsideBoundary
                                     : CalendarDateOwner::followingMonthWithinBoundary;
        // By default nothing is added. With 33 slots and 6 rows, filling the row gives (33 + 6) /
        // 7 * 7 = 35 and so 2 extra days; filling the grid goes up to 42 and adds 9.
        std::size_t target = slots.size();
        if (config_.generateOutDates == CalendarOutDates::tillEndOfRow) target = (slots.size() + 6) / 7 * 7;
        if (config_.generateOutDates == CalendarOutDates::tillEndOfGrid)
            target = std::max<std::size_t>(1, (slots.size() + perPage - 1) / perPage) * perPage;
        for (int k = 0; slots.size() < target; ++k) slots.push_back(Slot{addDays(cal, next, k), owner});
    };
    // Splits the slots into pages of perPage, the last of which may be shorter. With 3 rows, 35
    // slots become pages of 21 and 14, and both carry the same month range.
    auto cut = [&](std::vector<std::optional<Slot>>& slots, std::optional<CalendarMonthRange> monthRange) {
        for (std::size_t at = 0; at < slots.size(); at += perPage) {
            Page page;
            page.slots.assign(slots.begin() + long(at), slots.begin() + long(std::min(slots.size(), at + perPage)));
            if (monthRange) {
                page.range = *monthRange;
            } else {  // a flowing page stands for the days of the range it shows
                std::optional<Date> a, b;
                for (const auto& s : page.slots)
                    if (s && s->owner == CalendarDateOwner::thisMonth) {
                        if (!a) a = s->date;
                        b = s->date;
                    }
                page.range = {a.value_or(Date()), b.value_or(Date()), 0};
            }
            // Taken before the page is added, so the number equals the index that the page and its
            // range are about to get.
            page.range.section = long(pages_.size());
            months_.push_back(page.range);
            pages_.push_back(std::move(page));
        }
    };

    std::vector<std::optional<Slot>> run;
    Date month = first;
    // Both first and last are starts of months, and month moves from one start to the next, so the
    // equality test ends the loop at the last month.
    for (;;) {
        const bool isFirst = month == first, isLast = month == last;
        std::vector<std::optional<Slot>> own;
        // Flowing months add to one shared list; the others get a new list per round.
        std::vector<std::optional<Slot>>& slots = flowing ? run : own;
        // When flowing, only the first month needs a lead-in. The later ones continue in the
        // column after the previous month's last day.
        if (!flowing || isFirst) {
            const bool generate = config_.generateInDates == CalendarInDates::forAllMonths ||
                                  (config_.generateInDates == CalendarInDates::forFirstMonth && isFirst);
            const auto owner = isFirst ? CalendarDateOwner::previousMonthOutsideBoundary
                                       : CalendarDateOwner::previousMonthWithinBoundary;
            // A month that begins in column 3 gets the days -3, -2 and -1 before it. If those days
            // are not wanted, empty slots take their place, since the first day would otherwise
            // slide into column 0.
            for (int k = column(month); k > 0; --k) {
                if (generate) slots.push_back(Slot{addDays(cal, month, -k), owner});
                else slots.push_back(std::nullopt);
            }
        }
        const int days = cal.range(CalendarComponent::day, CalendarComponent::month, month).value_or(Calendar::Range{1, 29}).count();
        for (int d = 0; d < days; ++d) slots.push_back(Slot{addDays(cal, month, d), CalendarDateOwner::thisMonth});
        const Date next = addDays(cal, month, days);
        if (!flowing) {
            outDates(slots, next, isLast);
            cut(slots, CalendarMonthRange{month, addDays(cal, month, days - 1), 0});
        } else if (isLast) {
            outDates(slots, next, true);
            cut(slots, std::nullopt);
        }
        if (isLast) break;
        month = next;
    }
}

// The reference is to config_ itself, which the next build overwrites.
const CalendarConfiguration& CalendarGridView::configuration() {
    ensureMonths();
    return config_;
}

const std::vector<CalendarMonthRange>& CalendarGridView::months() {
    ensureMonths();
    return months_;
}

// Gives null both for a path outside the pages and for a slot without a day. The pointer leads
// into pages_, so it is good only until the pages are rebuilt.
const CalendarGridView::Slot* CalendarGridView::slot(IndexPath p) {
    ensureMonths();
    if (p.section < 0 || p.section >= long(pages_.size())) return nullptr;
    const auto& slots = pages_[std::size_t(p.section)].slots;
    if (p.row < 0 || p.row >= long(slots.size()) || !slots[std::size_t(p.row)]) return nullptr;
    return &*slots[std::size_t(p.row)];
}

// Only slots of a page's own month match. A 31 January that also fills the first row of February's
// page is thus found on January's page. Days that merely pad the range's edges give no path.
std::optional<IndexPath> CalendarGridView::indexPathForDate(Date date) {
    ensureMonths();
    const Date day = config_.calendar.startOfDay(date);
    for (long s = 0; s < long(pages_.size()); ++s) {
        const auto& slots = pages_[std::size_t(s)].slots;
        for (long i = 0; i < long(slots.size()); ++i) {
            const auto& slot = slots[std::size_t(i)];
            if (slot && slot->owner == CalendarDateOwner::thisMonth && slot->date == day) return IndexPath{s, i};
        }
    }
    return std::nullopt;
}

std::optional<long> CalendarGridView::sectionForDate(Date date) {
    if (auto p = indexPathForDate(date)) return p->section;
    return std::nullopt;
}

CalendarCellState CalendarGridView::makeState(IndexPath p, const Slot& s) {
    const Calendar& cal = config_.calendar;
    CalendarCellState state;
    state.date = s.date;
    state.text = std::to_string(cal.component(CalendarComponent::day, s.date));
    state.dateBelongsTo = s.owner;
    state.isSelected = selected_.count(s.date) > 0;
    if (state.isSelected) {
        if (!allowsRangedSelection) {
            state.selectedPosition = CalendarSelectedPosition::full;
        } else {
            // With the 10th, 11th and 12th selected, the 10th is left, the 11th middle and the
            // 12th right. A selected day without selected neighbours is full.
            const bool before = selected_.count(addDays(cal, s.date, -1)) > 0;
            const bool after = selected_.count(addDays(cal, s.date, 1)) > 0;
            state.selectedPosition = before && after ? CalendarSelectedPosition::middle
                                     : before        ? CalendarSelectedPosition::right
                                     : after         ? CalendarSelectedPosition::left
                                                     : CalendarSelectedPosition::full;
        }
    }
    state.day = CalendarWeekday(cal.component(CalendarComponent::weekday, s.date));
    state.row = p.row / 7;
    state.column = p.row % 7;
    if (p.section >= 0 && p.section < long(months_.size())) state.dateSection = months_[std::size_t(p.section)];
    return state;
}

std::optional<CalendarCellState> CalendarGridView::cellState(IndexPath indexPath) {
    if (const Slot* s = slot(indexPath)) return makeState(indexPath, *s);
    return std::nullopt;
}

std::optional<CalendarCellState> CalendarGridView::cellStatus(Date date) {
    if (auto p = indexPathForDate(date)) return cellState(*p);
    return std::nullopt;
}

long CalendarGridView::currentSection() {
    const long count = numberOfSections();
    if (count == 0) return 0;
    const bool horizontal = scrollDirection() == CollectionViewScrollDirection::horizontal;
    if (horizontal) {
        const double width = bounds().width();
        if (width <= 0) return 0;
        // Rounds to the nearest page: an offset of 500 at a width of 320 is 1.56 and gives section
        // 2. The limits catch an offset that was pulled past either end.
        return std::clamp(long(std::lround(contentOffset().x / width)), 0L, count - 1);
    }
    // The search runs from the end, so the first hit is the last section whose first item starts
    // at or above the top edge. The extra point still counts a section when the offset is a
    // fraction short of it.
    const Point at{0, contentOffset().y + 1};
    for (long s = count - 1; s >= 0; --s)
        if (auto a = collectionViewLayout().attributesForItem({s, 0}); a && a->frame.minY() <= at.y) return s;
    return 0;
}

// Both ends are included, and an end before the start gives an empty list. configuration() makes
// sure that the calendar has been read first.
std::vector<Date> CalendarGridView::generateDateRange(Date from, Date to) {
    const Calendar& cal = configuration().calendar;
    std::vector<Date> days;
    const Date end = cal.startOfDay(to);
    for (Date d = cal.startOfDay(from); d <= end; d = addDays(cal, d, 1)) days.push_back(d);
    return days;
}

CalendarGridCell* CalendarGridView::visibleCellForDate(Date day) {
    if (auto p = indexPathForDate(day)) return dynamic_cast<CalendarGridCell*>(cellForItem(*p).get());
    return nullptr;
}

// Changes the set and the cells but tells nobody; that is left to the callers. All pages are
// searched because a day can appear twice, in its own month and as filler beside a neighbouring
// one.
void CalendarGridView::applySelection(Date day, bool selected) {
    if (selected) selected_.insert(day);
    else selected_.erase(day);
    for (long s = 0; s < long(pages_.size()); ++s) {
        const auto& slots = pages_[std::size_t(s)].slots;
        for (long i = 0; i < long(slots.size()); ++i)
            if (slots[std::size_t(i)] && slots[std::size_t(i)]->date == day)
                if (auto cell = cellForItem({s, i})) cell->setSelected(selected);
    }
}

// Reports nothing for a day without a slot in its own month. Callers change the selection first,
// so the state built here already shows the result.
void CalendarGridView::notify(Date day, bool selected) {
    auto del = calendarDelegate_.lock();
    auto p = indexPathForDate(day);
    if (!del || !p) return;
    const auto state = *cellState(*p);
    // Keeps the grid alive if the delegate drops its last other reference during the call. The
    // grid must therefore be owned by a shared pointer.
    auto keep = shared_from_this();
    if (selected) del->didSelectDate(*this, day, visibleCellForDate(day), state);
    else del->didDeselectDate(*this, day, visibleCellForDate(day), state);
}

void CalendarGridView::selectDates(const std::vector<Date>& dates, bool trigger, bool keepSelection) {
    ensureMonths();
    std::vector<Date> days;
    for (Date d : dates)
        if (indexPathForDate(d)) days.push_back(config_.calendar.startOfDay(d));
    // With single selection only the last of the given days remains.
    if (!allowsMultipleSelection && days.size() > 1) days.erase(days.begin(), days.end() - 1);
    if (!keepSelection || !allowsMultipleSelection) {
        // Loops over a copy because applySelection() erases from selected_. Days asked for again
        // are left alone: with the 3rd and 4th selected, a call for the 4th and 5th deselects the
        // 3rd, selects the 5th and reports nothing for the 4th.
        for (Date old : std::set<Date>(selected_)) {
            if (std::find(days.begin(), days.end(), old) != days.end()) continue;
            applySelection(old, false);
            if (trigger) notify(old, false);
        }
    }
    for (Date d : days) {
        // Skips days that are selected already, and thereby repeated days in the input too.
        if (selected_.count(d)) continue;
        applySelection(d, true);
        if (trigger) notify(d, true);
    }
}

void CalendarGridView::deselectDates(const std::vector<Date>& dates, bool trigger) {
    ensureMonths();
    for (Date d : dates) {
        const Date day = config_.calendar.startOfDay(d);
        // A day that is not selected causes no notice. One that a reload left outside the range is
        // still removed, but notify() has no path to report it with.
        if (!selected_.count(day)) continue;
        applySelection(day, false);
        if (trigger) notify(day, false);
    }
}

void CalendarGridView::deselectAllDates(bool trigger) {
    deselectDates(selectedDates(), trigger);
}

// Asks the delegate, changes the selection, then tells the delegate. With multiple selection, a
// tap on a selected day deselects it; with single selection the same tap goes through selecting
// again and the day stays selected.
void CalendarGridView::tapItem(IndexPath p) {
    if (!allowsSelection) return;
    const Slot* s = slot(p);
    auto del = calendarDelegate_.lock();
    if (!s) return;
    auto keep = shared_from_this();
    const Date day = s->date;
    const auto state = makeState(p, *s);
    auto* cell = dynamic_cast<CalendarGridCell*>(cellForItem(p).get());
    if (selected_.count(day) && allowsMultipleSelection) {
        if (del && !del->shouldDeselectDate(*this, day, cell, state)) return;
        applySelection(day, false);
        // The state is built again because the earlier copy still describes the day as selected.
        if (del) del->didDeselectDate(*this, day, cell, makeState(p, *s));
        return;
    }
    if (del && !del->shouldSelectDate(*this, day, cell, state)) return;
    if (!allowsMultipleSelection) {
        // The previous day is removed and reported before the new one is set, and only after the
        // delegate has agreed to the new one.
        for (Date old : std::set<Date>(selected_)) {
            if (old == day) continue;
            applySelection(old, false);
            notify(old, false);
        }
    }
    applySelection(day, true);
    if (del) del->didSelectDate(*this, day, cell, makeState(p, *s));
}

CalendarVisibleDates CalendarGridView::visibleDates() {
    CalendarVisibleDates out;
    auto paths = indexPathsForVisibleItems();
    // Sorted so that the three lists come out in the order of pages and slots, whatever order the
    // visible paths arrive in.
    std::sort(paths.begin(), paths.end());
    for (const IndexPath& p : paths) {
        const Slot* s = slot(p);
        if (!s) continue;
        switch (s->owner) {
            case CalendarDateOwner::thisMonth: out.monthDates.push_back({s->date, p}); break;
            case CalendarDateOwner::previousMonthWithinBoundary:
            case CalendarDateOwner::previousMonthOutsideBoundary: out.inDates.push_back({s->date, p}); break;
            default: out.outDates.push_back({s->date, p}); break;
        }
    }
    return out;
}

// Sideways this is plain arithmetic: section 3 at a width of 320 starts at 960. Downwards the
// header's top is preferred, so that the heading comes into view with its days.
Point CalendarGridView::offsetForSection(long section) const {
    auto& layout = const_cast<CalendarGridView*>(this)->collectionViewLayout();
    if (layout.scrollDirection == CollectionViewScrollDirection::horizontal)
        return {double(section) * bounds().width(), contentOffset().y};
    if (auto header = layout.attributesForSupplementary(CollectionViewFlowLayout::sectionHeader, section))
        return {contentOffset().x, header->frame.minY()};
    if (auto a = layout.attributesForItem({section, 0})) return {contentOffset().x, a->frame.minY()};
    return contentOffset();
}

void CalendarGridView::scrollToSection(long section, bool animated, std::function<void()> completion) {
    if (section < 0 || section >= numberOfSections()) return;
    // offsetForSection() reads frames from the prepared layout, so any pending layout has to
    // happen first.
    layoutIfNeeded();
    moveTo(offsetForSection(section), animated, std::move(completion));
}

void CalendarGridView::scrollToDate(Date date, bool animated, bool trigger, double extraAddedOffset,
                                    std::function<void()> completion) {
    ensureMonths();
    if (pages_.empty()) return;
    if (bounds().width() <= 0 || bounds().height() <= 0) {
        // Not laid out yet: shown at the first layout.
        pendingAnchor_ = date;
        pendingAnchorNotice_ = trigger;
        // Held back until layoutSubviews() has made the delayed scroll. A second call before then
        // replaces the date, while the completions of both are kept.
        if (completion) scrollCompletions_.push_back(std::move(completion));
        return;
    }
    // A date before the range, or one without a slot of its own, goes to the first page; a date
    // after the last page's end goes to the last.
    long section = 0;
    if (auto s = sectionForDate(date)) section = *s;
    else if (date > pages_.back().range.end) section = long(pages_.size()) - 1;
    layoutIfNeeded();
    Point target = offsetForSection(section);
    if (scrollDirection() == CollectionViewScrollDirection::horizontal) target.x += extraAddedOffset;
    else target.y += extraAddedOffset;
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // std::clamp needs a lower limit no greater than the upper one, and std::max secures that when
    // hi is below lo.
    target = {std::clamp(target.x, lo.x, std::max(lo.x, hi.x)), std::clamp(target.y, lo.y, std::max(lo.y, hi.y))};
    // Must be set before moveTo(), which without animation calls finishScroll() at once, and that
    // reads and clears the flag.
    suppressNotice_ = !trigger;
    moveTo(target, animated, std::move(completion));
}

void CalendarGridView::moveTo(Point target, bool animated, std::function<void()> completion) {
    // If the grid is already at the target, there would be no movement whose end could trigger
    // finishScroll(), so that case takes the direct path below.
    if (animated && target != contentOffset()) {
        if (completion) scrollCompletions_.push_back(std::move(completion));
        setContentOffset(target, true);
        return;
    }
    setContentOffset(target, false);
    // Brings the cells up to date before finishScroll(), which reports the visible dates.
    layoutIfNeeded();
    finishScroll();
    if (completion) completion();
}

void CalendarGridView::finishScroll() {
    const bool suppress = suppressNotice_;
    // The flag covers one scroll. It is cleared before the delegate is called, so a scroll started
    // from there can set it for itself.
    suppressNotice_ = false;
    if (!suppress)
        if (auto del = calendarDelegate_.lock()) del->didScrollToDateSegment(*this, visibleDates());
    // The list is taken away before anything in it runs. A completion that starts another scroll
    // can then add new entries, which wait for that scroll's end.
    auto completions = std::move(scrollCompletions_);
    scrollCompletions_.clear();
    for (auto& c : completions)
        if (c) c();
}

void CalendarGridView::layoutSubviews() {
    CollectionView::layoutSubviews();
    if (pendingAnchor_ && bounds().width() > 0 && bounds().height() > 0) {
        const Date anchor = *pendingAnchor_;
        // Cleared before scrolling, because scrollToDate() may ask for layout and come back here,
        // where the same anchor would be handled again.
        pendingAnchor_.reset();
        // Taken out first so that finishScroll() inside the scroll does not run them; they follow
        // once scrollToDate() has returned.
        auto completions = std::move(scrollCompletions_);
        scrollCompletions_.clear();
        scrollToDate(anchor, false, pendingAnchorNotice_);
        for (auto& c : completions)
            if (c) c();
    }
}

}  // namespace platform::ui
