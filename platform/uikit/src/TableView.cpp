/*
 * Lays out rows, section headers and footers in a scroll view, making cells just for the rows in
 * view. ensureData() reads counts and heights from the data source and delegate into sections_,
 * computeGeometry() turns them into positions, and layoutRows() creates, measures and recycles
 * cells. dataLoaded_ and geometryDirty_ tell whether the first two stages are out of date; setters
 * change them and ask for layout. Batch updates compare old counts with new ones and carry cells,
 * selection and measured heights to their new rows. Touches lead to selection through tapRow().
 */
#include "platform/uikit/TableView.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ListUpdate.hpp"
#include "MainThread.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Nib.hpp"

namespace platform::ui {

namespace {
constexpr double kRowAnimationDuration = 0.3;
constexpr ListWording kTableWording{"table view", "rows", "row"};
}  // namespace

// Cached geometry of one section, in one of three forms: uniform rows share uniformHeight and need
// no arrays; delegate heights fill heights and offsets; automatic rows do the same with estimates
// that layoutRows() replaces by measured values. From the top come header, rows, then footer.
struct TableView::Section {
    long rows = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    std::optional<std::string> headerTitle;
    std::optional<std::string> footerTitle;
    bool uniform = true;
    double uniformHeight = 44;
    // Marks self-sizing rows; measured then has one flag per row, and is empty in the other two
    // forms.
    bool automatic = false;
    std::vector<double> heights;
    std::vector<char> measured;
    std::vector<double> offsets;  // prefix sums when not uniform
    double top = 0;

    double rowsHeight() const { return uniform ? double(rows) * uniformHeight : (offsets.empty() ? 0 : offsets.back()); }
    double rowsTop() const { return top + headerHeight; }
    double bottom() const { return rowsTop() + rowsHeight() + footerHeight; }
    // Fills rows + 1 running sums, the last being the total: heights 44, 60, 50 give 0, 44, 104,
    // 154. Must run after a change to heights, since rowTop() and rowAt() read the sums.
    void rebuildOffsets() {
        if (uniform) return;
        offsets.resize(std::size_t(rows) + 1);
        offsets[0] = 0;
        for (long r = 0; r < rows; ++r) offsets[std::size_t(r) + 1] = offsets[std::size_t(r)] + heights[std::size_t(r)];
    }
};

struct TableView::Batch {
    ListUpdate update;
    // Row counts per section before the updates, taken when the outermost beginUpdates() runs.
    std::vector<long> before;
    std::vector<std::function<void(bool)>> completions;
    bool animated = false;
};

// The swipe buttons open on one row. Either actions or rowActions is filled, not both, so
// buttons[i] belongs to entry i of the filled list.
struct TableView::Reveal {
    IndexPath path;
    std::vector<std::shared_ptr<ContextualAction>> actions;
    std::vector<std::shared_ptr<TableViewRowAction>> rowActions;
    std::vector<std::shared_ptr<Button>> buttons;
};

TableView::TableView(TableViewStyle style) : TableView(Rect{0, 0, 320, 480}, style) {}

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    alwaysBounceVertical = true;
    if (style != TableViewStyle::plain) sectionHeaderTopPadding = 0;
}

// Defined here, where Batch and Reveal are complete types, because the unique_ptr members need
// them to delete what they hold.
TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> source) {
    dataSource = std::move(source);
    reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    geometryDirty_ = true;
    // The cached heights came from the old delegate, so they are dropped and the next layout asks
    // the new one. Cells already on screen stay.
    if (dataLoaded_) {
        for (auto& s : sections_) s.heights.clear(), s.measured.clear(), s.offsets.clear();
        dataLoaded_ = false;
    }
    setNeedsLayout();
}

ScrollViewDelegate* TableView::scrollViewDelegate() const {
    if (auto d = delegate_.lock()) return d.get();
    return ScrollView::scrollViewDelegate();
}

// --- Registration and reuse ---------------------------------------------------------

void TableView::registerCell(CellFactory factory, std::string reuseIdentifier) {
    factories_[std::move(reuseIdentifier)] = std::move(factory);
}

void TableView::registerCellNib(const std::string& nibName, std::string reuseIdentifier) {
    const std::string id = reuseIdentifier;
    // Constructed at registration, so a missing nib fails here and not at the first dequeue. The
    // closure keeps its own copy.
    Nib nib(nibName);
    registerCell(
        [nib, id](const std::string&) -> std::shared_ptr<TableViewCell> {
            auto views = nib.instantiate(nullptr);
            auto cell = views.empty() ? nullptr : std::dynamic_pointer_cast<TableViewCell>(views.front());
            if (views.size() != 1 || !cell) {
                fatalError(fmt::format("invalid nib registered for identifier ({}) - nib must contain exactly one top "
                                       "level object which must be a UITableViewCell instance",
                                       id));
            }
            // Without an identifier recycle() would drop the cell instead of pooling it.
            if (cell->reuseIdentifier().empty()) cell->setReuseIdentifier(id);
            return cell;
        },
        std::move(reuseIdentifier));
}

void TableView::registerHeaderFooter(HeaderFooterFactory factory, std::string reuseIdentifier) {
    headerFactories_[std::move(reuseIdentifier)] = std::move(factory);
}

// Takes a pooled cell first and resets it with prepareForReuse(); otherwise the registered factory
// makes one. Null when the identifier has neither.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& id) {
    auto& pool = pool_[id];
    if (!pool.empty()) {
        auto cell = std::move(pool.back());
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = factories_.find(id);
    if (it == factories_.end()) return nullptr;
    auto cell = it->second(id);
    if (cell && cell->reuseIdentifier().empty()) cell->setReuseIdentifier(id);
    return cell;
}

// The path is not used; what differs from the overload above is that a missing registration is
// fatal instead of null.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& id, IndexPath) {
    auto cell = dequeueReusableCell(id);
    if (!cell) {
        fatalError(fmt::format("unable to dequeue a cell with identifier {} - must register a nib or a class for the "
                               "identifier or connect a prototype cell in a storyboard",
                               id));
    }
    return cell;
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterView(const std::string& id) {
    auto& pool = headerPool_[id];
    if (!pool.empty()) {
        auto v = std::move(pool.back());
        pool.pop_back();
        v->prepareForReuse();
        return v;
    }
    auto it = headerFactories_.find(id);
    if (it == headerFactories_.end()) return nullptr;
    return it->second(id);
}

// --- Data ---------------------------------------------------------------------------

double TableView::contentWidth() const { return bounds().width(); }

// Asks the data source and delegate about each section and builds the new list aside, replacing
// sections_ at the end. Without a data source the table has no sections. Negative counts are taken
// as 0. dropSectionViews() must run first, because headers_ and footers_ are overwritten just
// where the delegate supplies a view.
void TableView::loadCounts() {
    auto ds = dataSource.lock();
    auto del = delegate_.lock();
    const long n = ds ? std::max(0L, ds->numberOfSections(*this)) : 0;
    std::vector<Section> next(static_cast<std::size_t>(n));
    for (long s = 0; s < n; ++s) {
        Section& sec = next[std::size_t(s)];
        sec.rows = std::max(0L, ds->numberOfRows(*this, s));
        sec.headerTitle = ds->titleForHeader(*this, s);
        sec.footerTitle = ds->titleForFooter(*this, s);
        // Row heights: the delegate's, the fixed height, or automatic.
        std::optional<double> probe = (del && sec.rows > 0) ? del->heightForRow(*this, {s, 0}) : std::nullopt;
        // A delegate answering automaticDimension asks for self-sizing rows.
        const bool selfSizing = probe == automaticDimension;
        if (selfSizing) probe.reset();
        // Row 0 decides for the whole section: a height here means the delegate is asked for the
        // other rows too, none means the table's own setting applies.
        if (probe) {
            sec.uniform = false;
            sec.heights.resize(std::size_t(sec.rows));
            sec.heights[0] = std::max(0.0, *probe);
            for (long r = 1; r < sec.rows; ++r)
                sec.heights[std::size_t(r)] = std::max(0.0, del->heightForRow(*this, {s, r}).value_or(44));
        } else if (rowHeight_ >= 0 && !selfSizing) {
            sec.uniform = true;
            sec.uniformHeight = rowHeight_;
        } else {
            sec.uniform = false;
            sec.automatic = true;
            const double estimate = estimatedRowHeight_ > 0 ? estimatedRowHeight_ : 44;
            sec.heights.assign(std::size_t(sec.rows), estimate);
            if (del && sec.rows > 0) {
                // Row 0 is a probe again: no estimate for it leaves the whole section at the
                // table's estimate, or 44 if that is not positive.
                if (auto e = del->estimatedHeightForRow(*this, {s, 0})) {
                    for (long r = 0; r < sec.rows; ++r)
                        sec.heights[std::size_t(r)] = del->estimatedHeightForRow(*this, {s, r}).value_or(estimate);
                }
            }
            // Zero for each row makes layoutRows() measure it when it first comes into view.
            sec.measured.assign(std::size_t(sec.rows), 0);
        }
        sec.rebuildOffsets();
        // Headers and footers.
        std::shared_ptr<View> headerView = del ? del->viewForHeader(*this, s) : nullptr;
        std::shared_ptr<View> footerView = del ? del->viewForFooter(*this, s) : nullptr;
        if (headerView) headers_[s] = headerView;
        if (footerView) footers_[s] = footerView;
        // Height when neither the delegate nor the table fixes one: the view's own height or
        // fitted size, else by style. Plain gives 28 with a title and 0 without; other styles give
        // 38 with a title, 35 for an untitled first header and 18 for other untitled ones.
        auto automaticHeight = [&](const std::shared_ptr<View>& view, const std::optional<std::string>& title,
                                   bool header) -> double {
            if (view) {
                const double h = view->bounds().height();
                if (h > 0) return h;
                return view->systemLayoutSizeFitting({contentWidth(), noIntrinsicMetric}).height;
            }
            if (style_ == TableViewStyle::plain) return title ? 28 : 0;
            return title ? 38 : (header && s == 0 ? 35 : 18);
        };
        std::optional<double> h = del ? del->heightForHeader(*this, s) : std::nullopt;
        // The delegate's height comes first, then the table's property unless it is negative, then
        // the automatic height.
        sec.headerHeight = h ? *h : (sectionHeaderHeight >= 0 ? sectionHeaderHeight
                                                              : automaticHeight(headerView, sec.headerTitle, true));
        std::optional<double> f = del ? del->heightForFooter(*this, s) : std::nullopt;
        sec.footerHeight = f ? *f : (sectionFooterHeight >= 0 ? sectionFooterHeight
                                                              : automaticHeight(footerView, sec.footerTitle, false));
    }
    sections_ = std::move(next);
    dataLoaded_ = true;
    geometryDirty_ = true;
}

// Takes down section headers and footers and forgets them, so views for sections that moved or
// vanished are not reused under an old index.
void TableView::dropSectionViews() {
    for (auto* views : {&headers_, &footers_}) {
        for (auto& [s, v] : *views)
            if (v->superview() == this) v->removeFromSuperview();
        views->clear();
    }
}

void TableView::ensureData() {
    if (dataLoaded_) return;
    dropSectionViews();
    loadCounts();
}

// Stacks the sections below the table header: with a 50-point header view, a 28-point section
// header, three rows of 44 and no footer, the section runs from 50 to 50 + 28 + 132 = 210. Row
// sums must be up to date by then.
void TableView::computeGeometry() {
    double y = headerView_ ? headerView_->bounds().height() : 0;
    for (auto& s : sections_) {
        s.top = y;
        y = s.bottom();
    }
    if (footerView_) y += footerView_->bounds().height();
    setContentSize({contentWidth(), y});
    geometryDirty_ = false;
}

void TableView::reloadData() {
    detail::checkMainThread("TableView.reloadData");
    hideSwipeActions();
    // Loops over a copy, as recycle() calls the delegate, which could change visible_ meanwhile.
    for (auto& [p, cell] : std::map<IndexPath, std::shared_ptr<TableViewCell>>(visible_)) recycle(cell, p, true);
    visible_.clear();
    // Selection is held by index path, which may mean another row after the reload.
    selected_.clear();
    dataLoaded_ = false;
    geometryDirty_ = true;
    setNeedsLayout();
}

long TableView::numberOfSections() {
    ensureData();
    return long(sections_.size());
}

long TableView::numberOfRows(long section) {
    ensureData();
    // An unknown section counts as empty, which lets callers test a path without checking the
    // section first.
    if (section < 0 || section >= long(sections_.size())) return 0;
    return sections_[std::size_t(section)].rows;
}

// Has heights read again at the next layout while cells and selection stay, unlike reloadData().
void TableView::invalidateHeights() {
    dataLoaded_ = false;
    setNeedsLayout();
}

// Does no range check. The path must exist, and the geometry must be current, or the section's top
// is stale.
double TableView::rowTop(IndexPath p) const {
    const Section& s = sections_[std::size_t(p.section)];
    return s.rowsTop() + (s.uniform ? double(p.row) * s.uniformHeight : s.offsets[std::size_t(p.row)]);
}

double TableView::rowHeightAt(IndexPath p) const {
    const Section& s = sections_[std::size_t(p.section)];
    return s.uniform ? s.uniformHeight : s.heights[std::size_t(p.row)];
}

// Finds the row at a content coordinate; headers and footers give no row. With rows starting at 28
// and a height of 44, y = 120 is 92 into the rows, so row 2.
std::optional<IndexPath> TableView::rowAt(double y) const {
    for (long si = 0; si < long(sections_.size()); ++si) {
        const Section& s = sections_[std::size_t(si)];
        if (y < s.rowsTop() || y >= s.rowsTop() + s.rowsHeight() || s.rows == 0) continue;
        const double local = y - s.rowsTop();
        long row;
        if (s.uniform) {
            row = s.uniformHeight > 0 ? long(local / s.uniformHeight) : 0;
        } else {
            // The first sum beyond local ends the row: for sums 0, 44, 104, 154 and local 50 it is
            // index 2, so row 1. A boundary starts the next row: 44 also gives row 1.
            auto it = std::upper_bound(s.offsets.begin(), s.offsets.end(), local);
            row = long(it - s.offsets.begin()) - 1;
        }
        return IndexPath{si, std::clamp(row, 0L, s.rows - 1)};
    }
    return std::nullopt;
}

// --- Layout ---------------------------------------------------------------------------

std::shared_ptr<TableViewCell> TableView::makeCell(IndexPath p) {
    ++cellRequests_;
    auto ds = dataSource.lock();
    if (!ds) return nullptr;
    auto cell = ds->cellForRow(*this, p);
    if (!cell) {
        fatalError(fmt::format("UITableView ({}) failed to obtain a cell from its dataSource ({})",
                               layoutItemDescription(), unqualifiedClassName(typeid(*ds))));
    }
    // A reused cell may still carry its previous row's selection, so it is set for this one.
    cell->setSelected(selected_.count(p) > 0, false);
    return cell;
}

// Detaches a cell and returns it to the pool under its identifier. The delegate hears of it before
// the cell becomes available for another row. A cell without an identifier is not pooled.
void TableView::recycle(std::shared_ptr<TableViewCell> cell, IndexPath p, bool tellDelegate) {
    if (!cell) return;
    cell->removeFromSuperview();
    cell->setHighlighted(false, false);
    if (tellDelegate) {
        if (auto del = delegate_.lock()) del->didEndDisplaying(*this, *cell, p);
    }
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(std::move(cell));
}

double TableView::measureAutomatic(IndexPath p, TableViewCell& cell) {
    const double width = contentWidth();
    // The cell gets its real width before being asked for its size, since wrapped text needs more
    // height in a narrow cell.
    cell.setFrame({0, rowTop(p), width, rowHeightAt(p)});
    return std::max(0.0, cell.sizeThatFits({width, 0}).height);
}

// Makes visible_ match the rows inside bounds. Measuring can change heights and so which rows fit,
// hence the repeated passes: ten rows estimated at 44 fill 440 points, but if each measures 100
// the second pass keeps five and recycles the rest. A pass that leaves the geometry unchanged ends
// the loop; four is the limit.
void TableView::layoutRows() {
    // Data source and delegate calls below may ask for layout again; the flag stops that from
    // re-entering.
    if (inRowLayout_) return;
    inRowLayout_ = true;
    ensureData();
    auto del = delegate_.lock();
    for (int pass = 0; pass < 4; ++pass) {
        if (geometryDirty_) computeGeometry();
        const Rect vis = bounds();
        std::vector<IndexPath> needed;
        for (long si = 0; si < long(sections_.size()); ++si) {
            const Section& s = sections_[std::size_t(si)];
            if (s.rows == 0 || s.rowsTop() + s.rowsHeight() <= vis.minY() || s.rowsTop() >= vis.maxY()) continue;
            auto first = rowAt(std::max(vis.minY(), s.rowsTop()));
            if (!first || first->section != si) continue;
            for (long r = first->row; r < s.rows; ++r) {
                const IndexPath p{si, r};
                if (rowTop(p) >= vis.maxY()) break;
                needed.push_back(p);
            }
        }
        // Cells that left the window go back to the pool.
        for (auto it = visible_.begin(); it != visible_.end();) {
            // needed was filled in ascending section and row order, which binary_search relies on.
            if (!std::binary_search(needed.begin(), needed.end(), it->first)) {
                auto cell = it->second;
                const IndexPath p = it->first;
                it = visible_.erase(it);
                if (reveal_ && reveal_->path == p) reveal_.reset();
                recycle(cell, p, true);
            } else {
                ++it;
            }
        }
        for (const IndexPath& p : needed) {
            auto existing = visible_.find(p);
            const bool made = existing == visible_.end();
            auto cell = made ? makeCell(p) : existing->second;
            if (!cell) continue;
            Section& s = sections_[std::size_t(p.section)];
            // A self-sizing row is measured once; later layouts use the stored height until
            // loadCounts() clears the flag.
            if (s.automatic && !s.measured[std::size_t(p.row)]) {
                const double h = measureAutomatic(p, *cell);
                s.measured[std::size_t(p.row)] = 1;
                if (h != s.heights[std::size_t(p.row)]) {
                    s.heights[std::size_t(p.row)] = h;
                    s.rebuildOffsets();
                    geometryDirty_ = true;
                }
            }
            if (!made) continue;
            cell->setFrame({0, rowTop(p), contentWidth(), rowHeightAt(p)});
            addSubview(cell);
            visible_[p] = cell;
            if (del) del->willDisplay(*this, *cell, p);
        }
        if (!geometryDirty_) break;
    }
    // Rows placed early in a pass may have moved when others were measured, so the frames are set
    // once more.
    for (auto& [p, cell] : visible_) cell->setFrame({0, rowTop(p), contentWidth(), rowHeightAt(p)});
    inRowLayout_ = false;
}

void TableView::placeSupplementary(double top, double bottom) {
    auto del = delegate_.lock();
    const bool sticky = style_ == TableViewStyle::plain;
    // Content coordinate of the upper edge of the area inside the insets, where plain headers
    // stick.
    const double pin = contentOffset().y + adjustedContentInset().top;
    for (long si = 0; si < long(sections_.size()); ++si) {
        const Section& s = sections_[std::size_t(si)];
        const bool onScreen = s.bottom() > top && s.top < bottom;
        auto place = [&](std::map<long, std::shared_ptr<View>>& views, bool header) {
            const double height = header ? s.headerHeight : s.footerHeight;
            const auto& title = header ? s.headerTitle : s.footerTitle;
            auto it = views.find(si);
            if (!onScreen || height <= 0) {
                if (it != views.end() && it->second->superview() == this) it->second->removeFromSuperview();
                return;
            }
            // A title without a delegate view gets a standard view, made once and kept in the map
            // until the section views are dropped.
            if (it == views.end() && title) {
                auto v = std::make_shared<TableViewHeaderFooterView>();
                v->textLabel().setText(*title);
                it = views.emplace(si, v).first;
            }
            if (it == views.end()) return;
            View& v = *it->second;
            double y = header ? s.top : s.rowsTop() + s.rowsHeight();
            // The header follows pin but stays inside its section. For a top of 100, a 28-point
            // header, three rows of 44 and no footer the bottom is 260: pin 150 gives 150, while
            // pin 250 gives 232, so the header leaves with its section.
            if (header && sticky) y = std::clamp(pin, s.top, std::max(s.top, s.bottom() - height - s.footerHeight));
            v.setFrame({0, y, contentWidth(), height});
            if (v.superview() != this) {
                addSubview(it->second);
                if (del) {
                    if (header) del->willDisplayHeaderView(*this, v, si);
                    else del->willDisplayFooterView(*this, v, si);
                }
            } else {
                // Cells added by layoutRows() would otherwise cover it.
                bringSubviewToFront(&v);
            }
        };
        place(headers_, true);
        place(footers_, false);
    }
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Following bounds keeps the background still while the content scrolls.
    if (backgroundView_) backgroundView_->setFrame(bounds());
    // Rows go first: measuring them settles the section positions that the headers and footers
    // use.
    layoutRows();
    const Rect vis = bounds();
    placeSupplementary(vis.minY(), vis.maxY());
    if (headerView_) headerView_->setFrame({0, 0, contentWidth(), headerView_->bounds().height()});
    if (footerView_) {
        const double y = sections_.empty() ? (headerView_ ? headerView_->bounds().height() : 0) : sections_.back().bottom();
        footerView_->setFrame({0, y, contentWidth(), footerView_->bounds().height()});
    }
}

void TableView::contentOffsetDidChange() { setNeedsLayout(); }

// --- Batch updates ---------------------------------------------------------------------

void TableView::beginUpdates() {
    detail::checkMainThread("TableView.beginUpdates");
    if (updateDepth_++ > 0) return;
    // Counts already cached are kept, so before holds the state on screen even if the application
    // changed its data first.
    ensureData();
    batch_ = std::make_unique<Batch>();
    for (auto& s : sections_) batch_->before.push_back(s.rows);
}

void TableView::endUpdates() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // batch_ is emptied before applying, so a delegate call made on the way can open a new batch.
    auto batch = std::move(batch_);
    applyBatch(*batch);
}

void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    beginUpdates();
    // In a nested call this joins the outer batch and runs when that one finishes.
    if (completion) batch_->completions.push_back(std::move(completion));
    try {
        if (updates) updates();
    } catch (...) {
        // After an exception the whole batch is discarded, outer levels included, so a later
        // update starts from depth 0.
        updateDepth_ = 0;
        batch_.reset();
        throw;
    }
    endUpdates();
}

// Wraps one operation in its own batch when none is open, so a lone insertRows() is applied at
// once, while the same call between beginUpdates() and endUpdates() is just recorded. It reads a
// variable named animation from the calling scope; one animated operation makes the whole batch
// animated.
#define TABLE_BATCH_OP(body)                         \
    const bool implicit = updateDepth_ == 0;         \
    if (implicit) beginUpdates();                    \
    if (animation != TableViewRowAnimation::none) batch_->animated = true; \
    body;                                            \
    if (implicit) endUpdates();

void TableView::insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    TABLE_BATCH_OP(batch_->update.insert(paths))
}
void TableView::deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    TABLE_BATCH_OP(batch_->update.remove(paths))
}
void TableView::reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    TABLE_BATCH_OP(batch_->update.reload(paths))
}
void TableView::insertSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
    TABLE_BATCH_OP(batch_->update.insertSections(sections))
}
void TableView::deleteSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
    TABLE_BATCH_OP(batch_->update.removeSections(sections))
}
void TableView::reloadSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
    TABLE_BATCH_OP(batch_->update.reloadSections(sections))
}
void TableView::moveRow(IndexPath from, IndexPath to) {
    const TableViewRowAnimation animation = TableViewRowAnimation::automatic;
    TABLE_BATCH_OP(batch_->update.move(from, to))
}
void TableView::moveSection(long from, long to) {
    const TableViewRowAnimation animation = TableViewRowAnimation::automatic;
    TABLE_BATCH_OP(batch_->update.moveSection(from, to))
}
#undef TABLE_BATCH_OP

// Commits a batch. The data source must already answer with its new counts, because they are read
// here and again by loadCounts(). Cells, selection and measured heights move to their new paths,
// the sections are rebuilt, and the change is logged. Layout follows later and makes the missing
// cells.
void TableView::applyBatch(Batch& batch) {
    hideSwipeActions();
    auto completions = std::move(batch.completions);
    auto finish = [completions] {
        for (auto& c : completions)
            if (c) c(true);
    };
    auto ds = dataSource.lock();
    std::vector<long> after;
    const long n = ds ? std::max(0L, ds->numberOfSections(*this)) : 0;
    for (long s = 0; s < n; ++s) after.push_back(std::max(0L, ds->numberOfRows(*this, s)));
    // Works out where the old rows went: map() gives the new path, or nothing for a row that is
    // gone, and isFresh() tells which paths need a new cell.
    const ListUpdate::Result result = batch.update.resolve(batch.before, after, kTableWording);
    if (batch.update.empty()) {
        // An empty batch (the counts checked) re-measures the rows: each
        // self-sizing row keeps its last height until it is measured again
        // (the visible ones at the next layout), so that the rows above the
        // visible ones keep their places and the visible ones stay on screen.
        std::vector<Section> old = std::move(sections_);
        dropSectionViews();
        loadCounts();
        for (std::size_t si = 0; si < old.size() && si < sections_.size(); ++si) {
            const Section& o = old[si];
            Section& now = sections_[si];
            // Sections are matched by index, and one whose row count or sizing form changed keeps
            // the new estimates.
            if (!o.automatic || !now.automatic || o.heights.size() != now.heights.size()) continue;
            now.heights = o.heights;
            now.rebuildOffsets();
        }
        setNeedsLayout();
        // Completions run from a later main-queue task even when nothing changed, not inside
        // endUpdates().
        detail::postToMain(finish);
        return;
    }

    // Surviving cells move to their new rows; the others go to the pool.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [p, cell] : std::map<IndexPath, std::shared_ptr<TableViewCell>>(visible_)) {
        auto np = result.map(p);
        // A row that maps to a fresh path gives up its cell too; the next layout asks for a new
        // one.
        if (np && !result.isFresh(*np)) moved[*np] = cell;
        else recycle(cell, p, true);
    }
    visible_ = std::move(moved);
    std::set<IndexPath> selection;
    // Selected rows that are gone or made anew lose their selection without a delegate call.
    for (const IndexPath& p : selected_)
        if (auto np = result.map(p); np && !result.isFresh(*np)) selection.insert(*np);
    selected_ = std::move(selection);

    // Measured heights follow their rows.
    // Section headers and footers are made anew for the new sections; the
    // old views leave the table.
    std::vector<Section> old = std::move(sections_);
    dropSectionViews();
    loadCounts();
    for (long so = 0; so < long(old.size()); ++so) {
        const Section& o = old[std::size_t(so)];
        if (!o.automatic) continue;
        for (long r = 0; r < o.rows; ++r) {
            if (!o.measured[std::size_t(r)]) continue;
            auto np = result.map({so, r});
            if (!np || result.isFresh(*np) || np->section >= long(sections_.size())) continue;
            Section& s = sections_[std::size_t(np->section)];
            // The target must be self-sizing too; a section that now has delegate or uniform
            // heights has no measured array to write to.
            if (!s.automatic || np->row >= s.rows) continue;
            s.heights[std::size_t(np->row)] = o.heights[std::size_t(r)];
            s.measured[std::size_t(np->row)] = 1;
        }
    }
    for (auto& s : sections_) s.rebuildOffsets();
    geometryDirty_ = true;
    setNeedsLayout();

    AnimationRecord rec;
    rec.kind = "rows";
    rec.duration = batch.animated ? kRowAnimationDuration : 0;
    rec.startTime = detail::now();
    auto note = [&](const char* what, std::size_t count, const char* unit) {
        if (count) rec.changes.push_back({layoutItemDescription(), fmt::format("{} {} {}", what, count, unit)});
    };
    note("insert", batch.update.insertedCount(), "rows");
    note("delete", batch.update.deletedCount(), "rows");
    note("reload", batch.update.reloadedCount(), "rows");
    note("insert", batch.update.insertedSections().size(), "sections");
    note("delete", batch.update.deletedSections().size(), "sections");
    const std::uint64_t id = AnimationLog::append(std::move(rec));
    // The log entry is closed before the completions run, so they find the animation finished.
    auto done = [finish, id] {
        AnimationLog::markFinished(id, true);
        finish();
    };
    // An animated batch finishes after 0.3 seconds; any other finishes in a later main-queue task
    // with a logged duration of 0.
    if (batch.animated) detail::scheduleUIActivity(kRowAnimationDuration, done);
    else detail::postToMain(done);
}

// --- Queries -------------------------------------------------------------------------

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath p) const {
    auto it = visible_.find(p);
    // Null for a row outside the visible range, even when it exists.
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [p, c] : visible_)
        if (c.get() == &cell) return p;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) {
    ensureData();
    if (geometryDirty_) computeGeometry();
    return rowAt(point.y);
}

Rect TableView::rectForRow(IndexPath p) {
    ensureData();
    if (geometryDirty_) computeGeometry();
    // A path that does not exist gives a zero rectangle, which scrollToRow() takes as out of
    // bounds.
    if (p.section < 0 || p.section >= long(sections_.size()) || p.row < 0 ||
        p.row >= sections_[std::size_t(p.section)].rows)
        return Rect::zero();
    return {0, rowTop(p), contentWidth(), rowHeightAt(p)};
}

Rect TableView::rectForSection(long section) {
    ensureData();
    if (geometryDirty_) computeGeometry();
    if (section < 0 || section >= long(sections_.size())) return Rect::zero();
    const Section& s = sections_[std::size_t(section)];
    return {0, s.top, contentWidth(), s.bottom() - s.top};
}

Rect TableView::rectForHeader(long section) {
    ensureData();
    if (geometryDirty_) computeGeometry();
    if (section < 0 || section >= long(sections_.size())) return Rect::zero();
    const Section& s = sections_[std::size_t(section)];
    // The resting place at the section's top, not where a plain header is currently pinned.
    return {0, s.top, contentWidth(), s.headerHeight};
}

View* TableView::headerView(long section) const {
    auto it = headers_.find(section);
    // A header scrolled out of view stays in the map but is detached, and counts as absent.
    return it == headers_.end() || it->second->superview() != this ? nullptr : it->second.get();
}

View* TableView::footerView(long section) const {
    auto it = footers_.find(section);
    return it == footers_.end() || it->second->superview() != this ? nullptr : it->second.get();
}

// --- Selection ---------------------------------------------------------------------------

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // With several rows selected this is the first by index path, not the latest.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// Selects from code: unlike tapRow() it sends no select or deselect callbacks. No path clears the
// selection, and without multiple selection the other rows are deselected first.
void TableView::selectRow(std::optional<IndexPath> p, bool animated, TableViewScrollPosition position) {
    if (!allowsMultipleSelection || !p) {
        for (const IndexPath& q : std::set<IndexPath>(selected_))
            if (!p || q != *p) deselectRow(q, animated);
    }
    if (!p) return;
    selected_.insert(*p);
    if (auto cell = cellForRow(*p)) cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::none) scrollToRow(*p, position, animated);
}

void TableView::deselectRow(IndexPath p, bool animated) {
    selected_.erase(p);
    if (auto cell = cellForRow(p)) cell->setSelected(false, animated);
}

// Aligns the row within the area the content insets leave free. With a height of 600 and insets of
// 50 at the top and 30 at the bottom, 520 points are visible; a row from 1000 to 1044 scrolls to
// 950 for top, 712 for middle and 474 for bottom.
void TableView::scrollToRow(IndexPath p, TableViewScrollPosition position, bool animated) {
    const Rect r = rectForRow(p);
    if (r.isEmpty() && r == Rect::zero()) {
        fatalError(fmt::format("Attempted to scroll the table view to an out-of-bounds row ({}) when there are only {} "
                               "rows in section {}.",
                               p.row, numberOfRows(p.section), p.section));
    }
    const EdgeInsets inset = adjustedContentInset();
    const double visible = bounds().height() - inset.vertical();
    double y = contentOffset().y;
    switch (position) {
        case TableViewScrollPosition::top: y = r.minY() - inset.top; break;
        case TableViewScrollPosition::middle: y = r.midY() - inset.top - visible / 2; break;
        case TableViewScrollPosition::bottom: y = r.maxY() - inset.top - visible; break;
        case TableViewScrollPosition::none:
            // Moves the least needed: a row hidden above goes to the top edge, one hidden below to
            // the bottom edge, and a fully visible row leaves the offset alone.
            if (r.minY() < y + inset.top) y = r.minY() - inset.top;
            else if (r.maxY() > y + inset.top + visible) y = r.maxY() - inset.top - visible;
            break;
    }
    // Rows near either end cannot be aligned in full, so the offset stops at the scroll limits.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

// Runs a tap as a user's selection, with the delegate's callbacks. willSelectRow() may refuse or
// name another row.
void TableView::tapRow(IndexPath p) {
    detail::checkMainThread("TableView.tapRow");
    if (editing_ ? !allowsSelectionDuringEditing : !allowsSelection) return;
    // A callback may release the last outside reference to the table.
    auto keep = shared_from_this();
    auto del = delegate_.lock();
    std::optional<IndexPath> target = del ? del->willSelectRow(*this, p) : std::optional<IndexPath>(p);
    if (!target) return;
    // With multiple selection a tap on a selected row turns it off, if the delegate agrees.
    if (allowsMultipleSelection && selected_.count(*target)) {
        std::optional<IndexPath> d = del ? del->willDeselectRow(*this, *target) : target;
        if (!d) return;
        deselectRow(*d, false);
        if (del) del->didDeselectRow(*this, *d);
        return;
    }
    if (!allowsMultipleSelection) {
        for (const IndexPath& q : std::set<IndexPath>(selected_)) {
            // Tapping the selected row again leaves it selected and reports didSelectRow() once
            // more.
            if (q == *target) continue;
            std::optional<IndexPath> d = del ? del->willDeselectRow(*this, q) : std::optional<IndexPath>(q);
            // A refused deselection leaves that row selected beside the new one.
            if (!d) continue;
            deselectRow(*d, false);
            if (del) del->didDeselectRow(*this, *d);
        }
    }
    selected_.insert(*target);
    if (auto cell = cellForRow(*target)) cell->setSelected(true, false);
    if (del) del->didSelectRow(*this, *target);
}

void TableView::touchesBegan(const Touches& touches, const Event& event) {
    if (touches.empty()) return;
    touchStart_ = touches.front()->location(this);
    // While swipe buttons are open, a touch that reaches the table just closes them. With
    // highlighted_ empty, touchesEnded() then selects nothing.
    if (reveal_) {
        hideSwipeActions();
        highlighted_.reset();
        return;
    }
    auto p = indexPathForRow(touchStart_);
    if (!p) return;
    auto del = delegate_.lock();
    if (del && !del->shouldHighlightRow(*this, *p)) return;
    highlighted_ = p;
    if (auto cell = cellForRow(*p)) cell->setHighlighted(true, false);
}

void TableView::touchesEnded(const Touches& touches, const Event&) {
    if (!highlighted_ || touches.empty()) return;
    const IndexPath p = *highlighted_;
    highlighted_.reset();
    if (auto cell = cellForRow(p)) cell->setHighlighted(false, false);
    const Point end = touches.front()->location(this);
    // Counts as a tap only if the touch ends over the row where it began.
    if (auto now = indexPathForRow(end); now && *now == p) tapRow(p);
}

void TableView::touchesCancelled(const Touches&, const Event&) {
    if (!highlighted_) return;
    if (auto cell = cellForRow(*highlighted_)) cell->setHighlighted(false, false);
    highlighted_.reset();
}

void TableView::setEditing(bool editing, bool) {
    editing_ = editing;
    for (auto& [p, c] : visible_) c->isEditing = editing;
}

// --- Swipe actions --------------------------------------------------------------------

std::vector<std::string> TableView::revealSwipeActions(IndexPath p, bool trailing) {
    detail::checkMainThread("TableView.revealSwipeActions");
    hideSwipeActions();
    auto ds = dataSource.lock();
    auto del = delegate_.lock();
    // Also rejects an unknown section, for which numberOfRows() gives 0.
    if (!ds || !del || numberOfRows(p.section) <= p.row || p.row < 0) return {};
    if (!ds->canEditRow(*this, p)) return {};
    auto reveal = std::make_unique<Reveal>();
    reveal->path = p;
    auto config = trailing ? del->trailingSwipeActions(*this, p) : del->leadingSwipeActions(*this, p);
    if (config && !config->actions().empty()) {
        reveal->actions = config->actions();
    } else if (trailing) {
        // Row actions are a fallback for the trailing side when there is no configuration or it is
        // empty.
        reveal->rowActions = del->editActions(*this, p);
    }
    if (reveal->actions.empty() && reveal->rowActions.empty()) return {};
    if (!cellForRow(p)) {
        // A row out of view has no cell to carry the buttons, so it is scrolled in and laid out
        // now.
        scrollToRow(p, TableViewScrollPosition::none, false);
        layoutIfNeeded();
    }
    auto cell = cellForRow(p);
    std::vector<std::string> titles;
    auto addButton = [&](const std::string& title) {
        auto button = std::make_shared<Button>(ButtonType::custom);
        button->setTitle(title);
        button->setAccessibilityLabel(title);
        reveal->buttons.push_back(button);
        titles.push_back(title);
    };
    for (auto& a : reveal->actions) addButton(a->title().value_or(""));
    for (auto& a : reveal->rowActions) addButton(a->title.value_or(""));
    if (cell) {
        double x = cell->bounds().width();
        for (auto& b : reveal->buttons) {
            // Each button is 74 wide. In a 320-point cell trailing buttons start at 246, then 172;
            // leading ones mirror this at 0, then 74.
            x -= 74;
            b->setFrame({trailing ? x : cell->bounds().width() - x - 74, 0, 74, cell->bounds().height()});
            cell->addSubview(b);
        }
    }
    reveal_ = std::move(reveal);
    return titles;
}

// Runs the first open action with this title; false if no buttons are open or none matches. A
// missing title was shown as an empty string and matches the same way.
bool TableView::performSwipeAction(const std::string& title) {
    if (!reveal_) return false;
    auto keep = shared_from_this();
    std::weak_ptr<Responder> weak = weak_from_this();
    // The handler may keep this and call it much later, so it holds the table weakly.
    auto completion = [weak](bool) {
        if (auto self = std::static_pointer_cast<TableView>(weak.lock())) self->hideSwipeActions();
    };
    for (std::size_t i = 0; i < reveal_->actions.size(); ++i) {
        // Copies keep the action and button alive if the handler closes the swipe and so destroys
        // reveal_.
        auto action = reveal_->actions[i];
        if (action->title().value_or("") != title) continue;
        auto button = reveal_->buttons[i];
        if (action->handler()) action->handler()(*action, *button, completion);
        return true;
    }
    for (std::size_t i = 0; i < reveal_->rowActions.size(); ++i) {
        auto action = reveal_->rowActions[i];
        if (action->title.value_or("") != title) continue;
        // Copied first, because hideSwipeActions() destroys reveal_. Row actions close the buttons
        // before their handler runs, whereas swipe actions leave that to completion.
        const IndexPath p = reveal_->path;
        hideSwipeActions();
        if (action->handler) action->handler(*action, p);
        return true;
    }
    return false;
}

// Acts as a swipe across the whole row: opens the buttons and runs the first action at once,
// provided the configuration allows it.
bool TableView::performFullSwipe(IndexPath p, bool trailing) {
    auto del = delegate_.lock();
    if (!del) return false;
    auto config = trailing ? del->trailingSwipeActions(*this, p) : del->leadingSwipeActions(*this, p);
    if (!config || config->actions().empty() || !config->performsFirstActionWithFullSwipe) return false;
    auto titles = revealSwipeActions(p, trailing);
    if (titles.empty()) return false;
    return performSwipeAction(titles.front());
}

std::optional<IndexPath> TableView::swipedRow() const {
    return reveal_ ? std::optional<IndexPath>(reveal_->path) : std::nullopt;
}

void TableView::hideSwipeActions() {
    if (!reveal_) return;
    auto reveal = std::move(reveal_);
    for (auto& b : reveal->buttons) b->removeFromSuperview();
}

// --- Configuration ------------------------------------------------------------------------

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    // Row height is built into the cached sections, so they are loaded again at the next layout.
    dataLoaded_ = false;
    setNeedsLayout();
}

void TableView::setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = height;
    dataLoaded_ = false;
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (headerView_) headerView_->removeFromSuperview();
    headerView_ = std::move(view);
    if (headerView_) addSubview(headerView_);
    // The first section starts below this view, so the section positions must be computed again.
    geometryDirty_ = true;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (footerView_) footerView_->removeFromSuperview();
    footerView_ = std::move(view);
    if (footerView_) addSubview(footerView_);
    geometryDirty_ = true;
    setNeedsLayout();
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it behind the cells and headers.
    if (backgroundView_) insertSubview(backgroundView_, std::size_t(0));
    setNeedsLayout();
}

void TableView::appendDumpDetails(std::string& out) const {
    ScrollView::appendDumpDetails(out);
    long rows = 0;
    // Reports the counts last loaded; a dump does not ask the data source.
    for (auto& s : sections_) rows += s.rows;
    out += fmt::format(" sections={} rows={}", sections_.size(), rows);
}

std::vector<View*> TableView::dumpChildren() const {
    // Rows in order, then the rest (headers, footers, table header and footer).
    std::vector<View*> out;
    for (auto& s : subviews()) {
        if (dynamic_cast<TableViewCell*>(s.get())) continue;
        out.push_back(s.get());
    }
    // visible_ gives row order, which the order of subviews need not follow, as cells are added
    // when they scroll in.
    std::vector<View*> cells;
    for (auto& [p, c] : visible_) cells.push_back(c.get());
    out.insert(out.begin(), cells.begin(), cells.end());
    return out;
}

}  // namespace platform::ui
