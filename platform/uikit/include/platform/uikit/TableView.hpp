#pragma once
// A table view, virtualised like the platform's: only the rows in the
// visible window have cells, requested lazily from the data source during
// the layout pass; cells that leave it go to one reuse pool per identifier.
// Heights: the delegate's per row, else `rowHeight`; automatic heights use
// the estimate until the cell is made, then its fitting height.
//
// Updates: reloadData drops every cell and asks again. Batch updates
// (performBatchUpdates, begin/endUpdates, or a single insert/delete/reload/
// move) are checked like the platform's: the counts the data source gives
// after the update must equal the counts before it plus inserts minus
// deletes (and moves), and every index must exist, else the fatal hook with
// the platform's message. Cells of rows that survive an update are kept
// (moved to their new rows); new and reloaded rows get new cells. Row
// animations are recorded in the animation log ("rows") and the
// completion runs after 0.3 s of platform time (none: the next main turn).
//
// Selection: a tap on a row (no recogniser taking it) asks willSelectRow,
// selects (deselecting the others unless multiple selection) and tells
// didSelectRow. Swipe actions: revealSwipeActions shows the row's trailing
// (or leading) actions as buttons in the cell; performSwipeAction runs one.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/uikit/ContextualAction.hpp"
#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace platform::ui {

class ListUpdate;
class Nib;

enum class TableViewStyle { plain = 0, grouped = 1, insetGrouped = 2 };
enum class TableViewRowAnimation { fade = 0, right = 1, left = 2, top = 3, bottom = 4, none = 5, middle = 6, automatic = 100 };
enum class TableViewScrollPosition { none = 0, top = 1, middle = 2, bottom = 3 };
enum class TableViewSeparatorStyle { none = 0, singleLine = 1 };

/// `UITableView.automaticDimension`.
inline constexpr double automaticDimension = -1;

class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    using HeaderFooterFactory = std::function<std::shared_ptr<TableViewHeaderFooterView>(const std::string& reuseIdentifier)>;

    explicit TableView(TableViewStyle style = TableViewStyle::plain);
    TableView(Rect frame, TableViewStyle style);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    std::weak_ptr<TableViewDataSource> dataSource;
    void setDataSource(std::weak_ptr<TableViewDataSource> source);
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    // --- Cells ---------------------------------------------------------------
    void registerCell(CellFactory factory, std::string reuseIdentifier);
    template <class T>
    void registerCell(std::string reuseIdentifier) {
        registerCell([](const std::string& id) -> std::shared_ptr<TableViewCell> {
            if constexpr (std::is_constructible_v<T, TableViewCellStyle, std::string>) {
                return std::make_shared<T>(TableViewCellStyle::defaultStyle, id);
            } else {
                auto cell = std::make_shared<T>();
                cell->setReuseIdentifier(id);
                return cell;
            }
        }, std::move(reuseIdentifier));
    }
    /// A nib whose first top-level view is the cell.
    void registerCellNib(const std::string& nibName, std::string reuseIdentifier);
    void registerHeaderFooter(HeaderFooterFactory factory, std::string reuseIdentifier);
    /// A reused or new cell, or null when none is registered under the name.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    /// Like the above; an unregistered identifier goes to the fatal hook.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
    template <class T>
    std::shared_ptr<T> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath) {
        return std::dynamic_pointer_cast<T>(dequeueReusableCell(reuseIdentifier, indexPath));
    }
    std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(const std::string& reuseIdentifier);

    // --- Data and updates ---------------------------------------------------
    void reloadData();
    long numberOfSections();
    long numberOfRows(long section);
    void performBatchUpdates(const std::function<void()>& updates,
                             std::function<void(bool finished)> completion = {});
    void beginUpdates();
    void endUpdates();
    void insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation = TableViewRowAnimation::automatic);
    void deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation = TableViewRowAnimation::automatic);
    void reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation = TableViewRowAnimation::automatic);
    void moveRow(IndexPath from, IndexPath to);
    void insertSections(const std::vector<long>& sections, TableViewRowAnimation animation = TableViewRowAnimation::automatic);
    void deleteSections(const std::vector<long>& sections, TableViewRowAnimation animation = TableViewRowAnimation::automatic);
    void reloadSections(const std::vector<long>& sections, TableViewRowAnimation animation = TableViewRowAnimation::automatic);
    void moveSection(long from, long to);
    /// Re-measures heights without touching cells (as an empty batch does).
    void invalidateHeights();

    // --- Queries ---------------------------------------------------------------
    std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRow(Point point);
    Rect rectForRow(IndexPath indexPath);
    Rect rectForSection(long section);
    Rect rectForHeader(long section);
    View* headerView(long section) const;
    View* footerView(long section) const;

    // --- Selection --------------------------------------------------------------
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    bool allowsSelectionDuringEditing = false;
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRow(std::optional<IndexPath> indexPath, bool animated,
                   TableViewScrollPosition position = TableViewScrollPosition::none);
    void deselectRow(IndexPath indexPath, bool animated);
    void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);
    /// What a tap on the row does (highlight, will-select, select, did-select).
    void tapRow(IndexPath indexPath);

    // --- Swipe actions -------------------------------------------------------
    /// Shows the row's actions; returns their titles (empty: none).
    std::vector<std::string> revealSwipeActions(IndexPath indexPath, bool trailing = true);
    /// Runs a shown action by title; false when no such action is shown.
    bool performSwipeAction(const std::string& title);
    /// A full swipe: runs the first action when the configuration allows.
    bool performFullSwipe(IndexPath indexPath, bool trailing = true);
    std::optional<IndexPath> swipedRow() const;
    void hideSwipeActions();

    // --- Configuration -------------------------------------------------------
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);
    double sectionHeaderHeight = automaticDimension;
    double sectionFooterHeight = automaticDimension;
    double estimatedSectionHeaderHeight = automaticDimension;
    double estimatedSectionFooterHeight = automaticDimension;
    TableViewSeparatorStyle separatorStyle = TableViewSeparatorStyle::singleLine;
    std::optional<Color> separatorColor;
    EdgeInsets separatorInset{0, 15, 0, 0};
    std::optional<Color> sectionIndexColor;
    std::optional<Color> sectionIndexBackgroundColor;
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    std::shared_ptr<View> tableHeaderView() const { return headerView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    double sectionHeaderTopPadding = 0;

    /// How many times the data source was asked for a cell (tests of laziness).
    std::size_t cellRequests() const { return cellRequests_; }

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void appendDumpDetails(std::string& out) const override;
    std::vector<View*> dumpChildren() const override;

protected:
    void contentOffsetDidChange() override;
    ScrollViewDelegate* scrollViewDelegate() const override;

private:
    struct Section;
    struct Batch;
    struct Reveal;
    void ensureData();
    /// Takes every section header and footer view out of the table and forgets it.
    void dropSectionViews();
    void loadCounts();
    void computeGeometry();
    double rowTop(IndexPath p) const;
    double rowHeightAt(IndexPath p) const;
    void layoutRows();
    void placeSupplementary(double top, double bottom);
    std::shared_ptr<TableViewCell> makeCell(IndexPath p);
    void recycle(std::shared_ptr<TableViewCell> cell, IndexPath p, bool tellDelegate);
    void applyBatch(Batch& batch);
    double contentWidth() const;
    double measureAutomatic(IndexPath p, TableViewCell& cell);
    std::optional<IndexPath> rowAt(double y) const;

    TableViewStyle style_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, HeaderFooterFactory> headerFactories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewHeaderFooterView>>> headerPool_;
    std::vector<Section> sections_;
    bool dataLoaded_ = false;
    bool geometryDirty_ = true;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<long, std::shared_ptr<View>> headers_;
    std::map<long, std::shared_ptr<View>> footers_;
    std::set<IndexPath> selected_;
    std::optional<IndexPath> highlighted_;
    double rowHeight_ = automaticDimension;
    double estimatedRowHeight_ = automaticDimension;
    bool editing_ = false;
    std::shared_ptr<View> headerView_;
    std::shared_ptr<View> footerView_;
    std::shared_ptr<View> backgroundView_;
    std::unique_ptr<Batch> batch_;
    int updateDepth_ = 0;
    std::unique_ptr<Reveal> reveal_;
    std::size_t cellRequests_ = 0;
    bool inRowLayout_ = false;
    Point touchStart_;
};

}  // namespace platform::ui
