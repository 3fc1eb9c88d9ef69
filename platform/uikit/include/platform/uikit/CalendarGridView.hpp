#pragma once
// The calendar grid view: a month calendar on the collection view. The data
// source gives the configuration (the range of dates, rows per month, the
// calendar, the first weekday, which leading and trailing days of the
// neighbouring months are shown, strict month boundaries); the grid makes
// one section per month page, a header over rows × 7 day cells, and pages
// horizontally (or stacks the months vertically). The delegate dequeues the
// day cells and month headers by reuse identifier, answers whether a date may
// be selected or deselected, hears selections and the month shown, and gives
// the header height.
//
//   class Picker : public CalendarGridDataSource, public CalendarGridDelegate {...};
//   auto grid = std::make_shared<CalendarGridView>(Rect{0, 0, 350, 400});
//   grid->registerCellNib("DateViewCell", "dateCell");
//   grid->registerHeaderNib("CalendarHeader", "calendarHeader");
//   grid->setCalendarDataSource(picker);
//   grid->setCalendarDelegate(picker);
//   grid->scrollToDate(today, false);
//
// Selection is by date: every cell showing a selected day is selected,
// whichever month page it sits on. A tap asks `shouldSelectDate` (or, on a
// selected day with multiple selection, `shouldDeselectDate`); the
// programmatic `selectDates` and `deselectAllDates` ask nothing and tell the
// delegate when asked to. Days are the starts of days in the configuration's
// calendar. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/uikit/CollectionView.hpp"

namespace platform::ui {

class CalendarGridView;

/// Leading days of the previous month in a month's first row.
enum class CalendarInDates { off, forFirstMonth, forAllMonths };
/// Trailing days of the next month after a month's last day.
enum class CalendarOutDates { off, tillEndOfRow, tillEndOfGrid };
/// The platform's weekday numbers (Sunday 1 ... Saturday 7).
enum class CalendarWeekday { sunday = 1, monday, tuesday, wednesday, thursday, friday, saturday };
enum class CalendarDateOwner {
    thisMonth,
    previousMonthWithinBoundary,   // a leading day of a month that is in the range
    previousMonthOutsideBoundary,  // a leading day before the range's first month
    followingMonthWithinBoundary,
    followingMonthOutsideBoundary,
};
/// Where a day sits in a run of selected days (ranged selection).
enum class CalendarSelectedPosition { none, left, middle, right, full };
enum class CalendarScrollingMode { stopAtEachCalendarFrame, nonStop };

struct CalendarConfiguration {
    Date startDate;
    Date endDate;
    int numberOfRows = 6;  // 1 to 6
    Calendar calendar = Calendar::current();
    CalendarInDates generateInDates = CalendarInDates::forAllMonths;
    CalendarOutDates generateOutDates = CalendarOutDates::tillEndOfGrid;
    CalendarWeekday firstDayOfWeek = CalendarWeekday::sunday;
    /// Whether a month keeps to its own pages. Six rows always hold a whole
    /// month, so the flag counts only with fewer rows, where without it the
    /// days run on from one month into the next page after page.
    bool hasStrictBoundaries = true;
};

/// The dates a month page (or header) stands for.
struct CalendarMonthRange {
    Date start;  // its first day
    Date end;    // its last day
    long section = 0;
    friend bool operator==(const CalendarMonthRange&, const CalendarMonthRange&) = default;
};

struct CalendarCellState {
    Date date;
    std::string text;  // the day of the month, "1" to "31"
    CalendarDateOwner dateBelongsTo = CalendarDateOwner::thisMonth;
    bool isSelected = false;
    CalendarSelectedPosition selectedPosition = CalendarSelectedPosition::none;
    CalendarWeekday day = CalendarWeekday::sunday;
    long row = 0;
    long column = 0;
    CalendarMonthRange dateSection;
};

/// The days of the visible cells, by owner, in grid order.
struct CalendarVisibleDates {
    struct Entry {
        Date date;
        IndexPath indexPath;
    };
    std::vector<Entry> monthDates;
    std::vector<Entry> inDates;
    std::vector<Entry> outDates;
};

/// A day cell; the reuse identifier and the content are the app's.
class CalendarGridCell : public CollectionViewCell {
public:
    using CollectionViewCell::CollectionViewCell;
};

/// A month header.
class CalendarGridHeaderView : public CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;
};

class CalendarGridDataSource {
public:
    virtual ~CalendarGridDataSource() = default;
    virtual CalendarConfiguration configureCalendar(CalendarGridView&) = 0;
};

class CalendarGridDelegate : public ScrollViewDelegate {
public:
    /// The cell of a day: dequeued with `dequeueReusableDayCell`.
    virtual std::shared_ptr<CalendarGridCell> cellForDate(CalendarGridView&, Date, const CalendarCellState&,
                                                          IndexPath) = 0;
    virtual void willDisplay(CalendarGridView&, CalendarGridCell&, Date, const CalendarCellState&, IndexPath) {}
    /// The cell is null when the day is not on screen.
    virtual bool shouldSelectDate(CalendarGridView&, Date, CalendarGridCell*, const CalendarCellState&) { return true; }
    virtual bool shouldDeselectDate(CalendarGridView&, Date, CalendarGridCell*, const CalendarCellState&) {
        return true;
    }
    virtual void didSelectDate(CalendarGridView&, Date, CalendarGridCell*, const CalendarCellState&) {}
    virtual void didDeselectDate(CalendarGridView&, Date, CalendarGridCell*, const CalendarCellState&) {}
    /// The header of a page (nothing: no header view), dequeued with
    /// `dequeueReusableHeader`.
    virtual std::shared_ptr<CalendarGridHeaderView> headerForMonth(CalendarGridView&, const CalendarMonthRange&,
                                                                   IndexPath) {
        return nullptr;
    }
    /// The height of every month header (nothing or 0: no headers).
    virtual std::optional<double> monthHeaderHeight(CalendarGridView&) { return std::nullopt; }
    /// A page came to rest (after paging, a scroll animation or `scrollToDate`).
    virtual void didScrollToDateSegment(CalendarGridView&, const CalendarVisibleDates&) {}
    /// The user lifted the finger and the grid is about to settle on a page.
    virtual void willScrollToDateSegment(CalendarGridView&, const CalendarVisibleDates&) {}
};

class CalendarGridView : public CollectionView {
public:
    explicit CalendarGridView(Rect frame = {});
    ~CalendarGridView() override;

    void setCalendarDataSource(std::weak_ptr<CalendarGridDataSource> source);
    void setCalendarDelegate(std::weak_ptr<CalendarGridDelegate> delegate);
    std::shared_ptr<CalendarGridDelegate> calendarDelegate() const { return calendarDelegate_.lock(); }

    CalendarScrollingMode scrollingMode() const { return scrollingMode_; }
    void setScrollingMode(CalendarScrollingMode mode);
    CollectionViewScrollDirection scrollDirection() const;
    void setScrollDirection(CollectionViewScrollDirection direction);
    /// Selected days report where they sit in a run of selected days.
    bool allowsRangedSelection = false;

    void registerHeader(SupplementaryFactory factory, std::string reuseIdentifier);
    void registerHeaderNib(const std::string& nibName, std::string reuseIdentifier);
    /// The cell registered under the identifier, or a plain day cell when
    /// that one is of another class.
    std::shared_ptr<CalendarGridCell> dequeueReusableDayCell(const std::string& reuseIdentifier, IndexPath indexPath);
    /// The header registered under the identifier, or a plain header.
    std::shared_ptr<CalendarGridHeaderView> dequeueReusableHeader(const std::string& reuseIdentifier,
                                                                  IndexPath indexPath);

    /// Asks the data source again and rebuilds the pages; keeps the selected
    /// days that are still in the range; then shows the anchor's month.
    void reloadData(std::optional<Date> anchorDate = std::nullopt);

    /// The configuration in use (the data source's last answer).
    const CalendarConfiguration& configuration();
    /// The month pages; one section each.
    const std::vector<CalendarMonthRange>& months();
    /// The page showing the day as a day of its own month.
    std::optional<long> sectionForDate(Date date);
    std::optional<IndexPath> indexPathForDate(Date date);
    std::optional<CalendarCellState> cellState(IndexPath indexPath);
    std::optional<CalendarCellState> cellStatus(Date date);
    /// The page nearest the current offset.
    long currentSection();

    /// Every day from the start of `from`'s day to the start of `to`'s day.
    std::vector<Date> generateDateRange(Date from, Date to);

    std::vector<Date> selectedDates() const { return {selected_.begin(), selected_.end()}; }
    /// Selects the days (only the last without multiple selection); unless
    /// `keepSelection` (with multiple selection) the others are deselected.
    void selectDates(const std::vector<Date>& dates, bool triggerSelectionDelegate = true, bool keepSelection = false);
    void deselectDates(const std::vector<Date>& dates, bool triggerSelectionDelegate = true);
    void deselectAllDates(bool triggerSelectionDelegate = true);

    CalendarVisibleDates visibleDates();

    /// Shows the page of the day's month; `didScrollToDateSegment` follows
    /// when asked for, then the completion (after the animation when animated).
    void scrollToDate(Date date, bool animated = true, bool triggerScrollToDateDelegate = true,
                      double extraAddedOffset = 0, std::function<void()> completion = {});
    /// Shows a page; out-of-range pages are ignored.
    void scrollToSection(long section, bool animated = true, std::function<void()> completion = {});

    void tapItem(IndexPath indexPath) override;
    void layoutSubviews() override;

private:
    class Bridge;
    class Layout;
    struct Slot;
    struct Page;
    void ensureMonths();
    const Slot* slot(IndexPath p);
    CalendarCellState makeState(IndexPath p, const Slot& s);
    CalendarGridCell* visibleCellForDate(Date day);
    void applySelection(Date day, bool selected);
    void notify(Date day, bool selected);
    /// Scrolls to the offset; the segment notice and the completion follow
    /// at once, or when the animation ends.
    void moveTo(Point target, bool animated, std::function<void()> completion);
    void finishScroll();
    Point offsetForSection(long section) const;

    std::shared_ptr<Bridge> bridge_;
    std::shared_ptr<Layout> gridLayout_;
    std::weak_ptr<CalendarGridDataSource> calendarDataSource_;
    std::weak_ptr<CalendarGridDelegate> calendarDelegate_;
    CalendarScrollingMode scrollingMode_ = CalendarScrollingMode::stopAtEachCalendarFrame;
    CalendarConfiguration config_;
    std::vector<Page> pages_;
    std::vector<CalendarMonthRange> months_;
    bool monthsBuilt_ = false;
    std::set<Date> selected_;
    std::optional<Date> pendingAnchor_;
    bool pendingAnchorNotice_ = false;
    bool suppressNotice_ = false;
    std::vector<std::function<void()>> scrollCompletions_;
};

}  // namespace platform::ui
