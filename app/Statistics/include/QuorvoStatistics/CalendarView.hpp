#pragma once
// The month and year grid of the period picker: pages side by side, one at
// a time, each twelve periods in four columns and three rows under a header
// with the page's title and back and next buttons (a page is the twelve
// months of a year, or twelve years). A tap on a period highlights it,
// reports it and shows its title above the pages; a second tap takes the
// highlight off. When a page is shown it highlights the period holding the
// selected range, if that range is of the grid's kind. The grid opens on its
// last page.
//
//   auto grid = CalendarView::make();
//   grid->configure(CalendarType::monthly, model->monthlySections(), service->onSelectedDateRange().value());
//   grid->onSelectedDate.subscribe([](const std::optional<sdk::CalendarData>& period) {...});
//
// Contents are the interface files "CalendarView", "CalendarSectionCell",
// "CalendarCell" and "CalendarHeader" of this module. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoSDK/CalendarData.hpp"
#include "QuorvoSDK/CalendarType.hpp"
#include "QuorvoSDK/DateRange.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::statistics {

/// One period of a page.
class CalendarCell : public platform::ui::CollectionViewCell {
public:
    using CollectionViewCell::CollectionViewCell;
    static constexpr std::string_view identifier = "calendarCell";
    std::weak_ptr<platform::ui::Label> monthLabel;
    std::weak_ptr<platform::ui::View> selectedView;
    std::optional<sdk::CalendarData> calendarData;

    /// The highlight view shows exactly while the cell is selected.
    void setSelected(bool selected) override;
};

/// The header of a page.
class CalendarHeader : public platform::ui::CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;
    static constexpr std::string_view identifier = "calendarHeader";
    std::weak_ptr<platform::ui::Label> yearLabel;
    std::weak_ptr<platform::ui::Button> backButton;
    std::weak_ptr<platform::ui::Button> nextButton;
    /// The button actions of the page that handed the header out last (a
    /// reused header drops the earlier ones).
    std::vector<std::size_t> backTargets;
    std::vector<std::size_t> nextTargets;
};

/// One page: twelve periods under a header.
class CalendarSectionCell : public platform::ui::CollectionViewCell,
                            public platform::ui::CollectionViewDataSource,
                            public platform::ui::CollectionViewDelegate {
public:
    using CollectionViewCell::CollectionViewCell;
    static constexpr std::string_view identifier = "calendarSectionCell";
    static constexpr double headerSize = 60;

    platform::rx::PublishSubject<std::optional<sdk::CalendarData>> onSelectedDate;
    platform::rx::PublishSubject<std::optional<std::string>> onSelectedDateTitle;
    platform::rx::PublishSubject<platform::rx::Unit> onPreviousButtonTapped;
    platform::rx::PublishSubject<platform::rx::Unit> onNextButtonTapped;
    std::weak_ptr<platform::ui::CollectionView> collectionView;
    std::vector<sdk::CalendarData> dates;
    sdk::CalendarType type = sdk::CalendarType::monthly;
    std::optional<std::size_t> selectedIndex;
    platform::rx::DisposeBag disposeBag;

    /// Once its content is in place: becomes its inner collection's data
    /// source and delegate and registers the period cell and the header.
    void setup();
    /// Shows the periods; the default highlight follows on the main queue.
    void configure(sdk::CalendarType type, std::vector<sdk::CalendarData> dates, sdk::DateRange selectedRange);
    /// Highlights the first visible period holding the range's start, when
    /// the range is of this page's kind.
    void selectDefaultDate(sdk::CalendarType type, const sdk::DateRange& selectedRange);
    void sendSelection(const std::optional<sdk::CalendarData>& period);
    /// "2014-2025" for a page of years, "2025" for a page of months.
    std::optional<std::string> sectionTitle() const;

    long numberOfItems(platform::ui::CollectionView&, long section) override;
    std::shared_ptr<platform::ui::CollectionViewCell> cellForItem(platform::ui::CollectionView& view,
                                                                  platform::ui::IndexPath indexPath) override;
    std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElement(
        platform::ui::CollectionView& view, const std::string& kind, platform::ui::IndexPath indexPath) override;
    void didSelectItem(platform::ui::CollectionView& view, platform::ui::IndexPath indexPath) override;
    void didDeselectItem(platform::ui::CollectionView& view, platform::ui::IndexPath indexPath) override;
    std::optional<platform::ui::Size> sizeForItem(platform::ui::CollectionView& view, platform::ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(platform::ui::CollectionView&, long) override { return 10; }
    std::optional<double> minimumInteritemSpacing(platform::ui::CollectionView&, long) override { return 0; }
    std::optional<platform::ui::Size> referenceSizeForHeader(platform::ui::CollectionView&, long) override;

private:
    /// Counts configurations: a reused page runs only its latest default highlight.
    std::uint64_t configurations_ = 0;
};

/// The paged grid.
class CalendarView : public platform::ui::View,
                     public platform::ui::CollectionViewDataSource,
                     public platform::ui::CollectionViewDelegate {
public:
    /// A grid with its content loaded and its collection view connected.
    static std::shared_ptr<CalendarView> make();

    std::weak_ptr<platform::ui::CollectionView> collectionView;
    std::weak_ptr<platform::ui::Label> headerTitleLabel;
    platform::rx::PublishSubject<std::optional<sdk::CalendarData>> onSelectedDate;
    sdk::CalendarType type = sdk::CalendarType::monthly;
    std::vector<std::vector<sdk::CalendarData>> sections;
    std::optional<sdk::DateRange> defaultSelectedDate;
    platform::rx::DisposeBag disposeBag;
    bool hasInitialPosition = false;

    void configure(sdk::CalendarType type, std::vector<std::vector<sdk::CalendarData>> sections,
                   sdk::DateRange selectedRange);

    long numberOfSections(platform::ui::CollectionView&) override { return long(sections.size()); }
    long numberOfItems(platform::ui::CollectionView&, long) override { return 1; }
    std::shared_ptr<platform::ui::CollectionViewCell> cellForItem(platform::ui::CollectionView& view,
                                                                  platform::ui::IndexPath indexPath) override;
    std::optional<platform::ui::Size> sizeForItem(platform::ui::CollectionView& view, platform::ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(platform::ui::CollectionView&, long) override { return 0; }
    std::optional<double> minimumInteritemSpacing(platform::ui::CollectionView&, long) override { return 0; }
    void layoutSubviews() override;

private:
    void setup();
    void setupSectionCell(CalendarSectionCell& cell, std::vector<sdk::CalendarData> dates,
                          const sdk::DateRange& selectedRange);
    void scrollBy(double pages);
    bool initialScrollScheduled_ = false;
    /// The connections of each page cell, replaced when the cell is handed out again.
    std::vector<std::pair<const CalendarSectionCell*, platform::rx::DisposeBag>> pageBags_;
};

}  // namespace quorvo::statistics
