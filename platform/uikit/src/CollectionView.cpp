/*
 * Shows a scrolling grid of items by holding live cells for the items that meet the visible
 * rectangle. Section and item counts come from the data source and are cached; the flow layout
 * combines them with the delegate's sizes into frames. Each layout pass compares those frames with
 * the cells on screen, recycles the ones no longer needed and requests the missing ones. A new
 * data source, delegate or layout marks cached results stale, and they are rebuilt in the next
 * layout pass or sooner if a query needs them. Batch updates are recorded first, then resolved
 * against the counts before and after, so that cells and selection can follow their items to new
 * index paths.
 */
#include "platform/uikit/CollectionView.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "ListUpdate.hpp"
#include "MainThread.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/ContainerView.hpp"
#include "platform/uikit/Nib.hpp"

namespace platform::ui {

namespace {
// In seconds. Used both as the recorded animation's duration and as the delay before batch
// completions run, so the two stay in step.
constexpr double kItemAnimationDuration = 0.3;
constexpr ListWording kCollectionWording{"collection view", "items", "item"};
}  // namespace

// --- Cells ----------------------------------------------------------------------

CollectionViewCell::CollectionViewCell(Rect frame)
    : CollectionReusableView(frame), content_(std::make_shared<ContainerView>("CollectionViewCellContentView")) {
    // Sized with the cell from the start (as on the platform), so a cell's
    // file that sets the cell's size before adding flexible subviews keeps
    // them at the size it gave.
    content_->setFrame(bounds());
    content_->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    addSubview(content_);
}

// Selection and highlight share one background view, which is hidden only when both flags are
// false. Ending a touch on a selected cell therefore leaves the view showing.
void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it behind the content view. If a selected background is already there it moves
    // up to index 1, so the stacking order is the same whichever of the two is set first.
    if (backgroundView_) insertSubview(backgroundView_, std::size_t(0));
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) {
        // Takes over the current state, so a view installed on an already selected or highlighted
        // cell shows at once instead of waiting for the next state change.
        selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
        // Sits above the plain background when there is one, and below the content view in both
        // cases.
        insertSubview(selectedBackgroundView_, backgroundView_ ? std::size_t(1) : std::size_t(0));
    }
}

void CollectionViewCell::layoutSubviews() {
    View::layoutSubviews();
    // Content and both backgrounds fill the cell on every pass, so a frame set on any of them from
    // outside lasts only until the next layout.
    content_->setFrame(bounds());
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());
}

void CollectionViewCell::appendDumpDetails(std::string& out) const {
    if (selected_) out += " selected";
    if (highlighted_) out += " highlighted";
}

// --- Flow layout --------------------------------------------------------------------

void CollectionViewFlowLayout::prepare(CollectionView& view) {
    auto del = view.delegate();
    const bool vertical = scrollDirection == CollectionViewScrollDirection::vertical;
    const Size bounds = view.bounds().size;
    const EdgeInsets adjusted = view.adjustedContentInset();
    // Room across the scrolling axis, where items sit side by side: the width less the horizontal
    // insets when scrolling vertically, the height less the vertical ones otherwise.
    const double across = vertical ? bounds.width - adjusted.horizontal() : bounds.height - adjusted.vertical();
    sections_.clear();
    double pos = 0;  // along the scrolling axis
    const long count = view.numberOfSections();
    for (long s = 0; s < count; ++s) {
        Section sec;
        // The delegate is asked per section, and an empty answer falls back to the layout's own
        // property. The spacings and the header and footer sizes below work the same way.
        const EdgeInsets inset = (del ? del->insetForSection(view, s) : std::nullopt).value_or(sectionInset);
        const double lineSpacing = (del ? del->minimumLineSpacing(view, s) : std::nullopt).value_or(minimumLineSpacing);
        const double itemSpacing =
            (del ? del->minimumInteritemSpacing(view, s) : std::nullopt).value_or(minimumInteritemSpacing);
        const double start = pos;
        const Size header = (del ? del->referenceSizeForHeader(view, s) : std::nullopt).value_or(headerReferenceSize);
        // Only the extent along the scrolling axis counts. With zero there, sec.header stays empty
        // and no header view is ever requested for the section.
        if ((vertical ? header.height : header.width) > 0) {
            sec.header = vertical ? Rect{0, pos, across, header.height} : Rect{pos, 0, header.width, across};
            pos += vertical ? header.height : header.width;
        }
        const double lead = vertical ? inset.left : inset.top;
        const double trail = vertical ? inset.right : inset.bottom;
        pos += vertical ? inset.top : inset.left;
        const long items = view.numberOfItems(s);
        sec.items.reserve(std::size_t(items));
        std::vector<std::size_t> line;
        // cursor is the next item's place across the line and starts after the leading inset.
        // lineDepth is the largest extent along the scrolling axis among the line's items so far.
        double cursor = lead, lineDepth = 0;
        // Places the items collected in line, then moves pos past them. Until this runs, an item's
        // coordinate along the scrolling axis is just 0, so each line must be closed before its
        // frames are used.
        auto closeLine = [&](bool last) {
            if (line.empty()) return;
            // Spread full lines evenly across the room.
            if (!last && line.size() > 1) {
                double used = 0;
                for (std::size_t k : line) used += vertical ? sec.items[k].width() : sec.items[k].height();
                // Replaces the minimum spacing with the gap that fills the line. With across 320,
                // insets of 10 and three items 90 wide, used is 270 and the gap is (320 - 20 -
                // 270) / 2 = 15, giving x = 10, 115 and 220, so the last item ends at 310. A
                // single item is left out above, as the divisor would be 0.
                const double gap = (across - lead - trail - used) / double(line.size() - 1);
                double at = lead;
                for (std::size_t k : line) {
                    Rect& r = sec.items[k];
                    if (vertical) r.origin.x = at, at += r.width() + gap;
                    else r.origin.y = at, at += r.height() + gap;
                }
            }
            // Centre items across the line's depth.
            for (std::size_t k : line) {
                Rect& r = sec.items[k];
                if (vertical) r.origin.y = pos + (lineDepth - r.height()) / 2;
                else r.origin.x = pos + (lineDepth - r.width()) / 2;
            }
            pos += lineDepth;
            line.clear();
            cursor = lead;
            lineDepth = 0;
        };
        for (long i = 0; i < items; ++i) {
            // Later sources win: itemSize, then estimatedItemSize if both its sides are positive,
            // then the delegate's answer for this item.
            Size size = itemSize;
            if (estimatedItemSize.width > 0 && estimatedItemSize.height > 0) size = estimatedItemSize;
            if (del)
                if (auto s2 = del->sizeForItem(view, {s, i})) size = *s2;
            const double along = vertical ? size.width : size.height;
            // An item wider than the whole room still gets a line of its own, because an empty
            // line is never closed. The small tolerance keeps rounding errors from wrapping an
            // item that fits exactly.
            if (!line.empty() && cursor + along > across - trail + 1e-9) {
                closeLine(false);
                // Added only when another item follows, so line spacing appears between lines and
                // not after the last one.
                pos += lineSpacing;
            }
            const Rect r = vertical ? Rect{cursor, 0, size.width, size.height} : Rect{0, cursor, size.width, size.height};
            sec.items.push_back(r);
            line.push_back(sec.items.size() - 1);
            cursor += along + itemSpacing;
            lineDepth = std::max(lineDepth, vertical ? size.height : size.width);
        }
        // The last line keeps the minimum spacing from its start and isn't spread, so two leftover
        // items don't end up at opposite edges.
        closeLine(true);
        pos += vertical ? inset.bottom : inset.right;
        const Size footer = (del ? del->referenceSizeForFooter(view, s) : std::nullopt).value_or(footerReferenceSize);
        if ((vertical ? footer.height : footer.width) > 0) {
            sec.footer = vertical ? Rect{0, pos, across, footer.height} : Rect{pos, 0, footer.width, across};
            pos += vertical ? footer.height : footer.width;
        }
        sec.bounds = vertical ? Rect{0, start, across, pos - start} : Rect{start, 0, pos - start, across};
        sections_.push_back(std::move(sec));
    }
    contentSize_ = vertical ? Size{across, pos} : Size{pos, across};
    // Set last because numberOfSections() above may load the counts, and that load invalidates
    // this same layout.
    valid_ = true;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::attributesForItem(IndexPath p) const {
    // Out-of-range paths give an empty result, not an error. scrollToItem relies on this to detect
    // an item that doesn't exist.
    if (p.section < 0 || p.section >= long(sections_.size())) return std::nullopt;
    const auto& items = sections_[std::size_t(p.section)].items;
    if (p.row < 0 || p.row >= long(items.size())) return std::nullopt;
    return CollectionViewLayoutAttributes{p, items[std::size_t(p.row)], {}};
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::attributesForSupplementary(
    const std::string& kind, long section) const {
    if (section < 0 || section >= long(sections_.size())) return std::nullopt;
    const auto& sec = sections_[std::size_t(section)];
    // Any kind other than sectionHeader is answered with the footer's frame.
    const auto& r = kind == sectionHeader ? sec.header : sec.footer;
    if (!r) return std::nullopt;
    // Supplementary views are identified by kind and section; row 0 is only a filler.
    return CollectionViewLayoutAttributes{{section, 0}, *r, kind};
}

// Results come in section order, with the header first, then items by row, then the footer.
std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::attributesInRect(Rect rect) const {
    std::vector<CollectionViewLayoutAttributes> out;
    for (long s = 0; s < long(sections_.size()); ++s) {
        const auto& sec = sections_[std::size_t(s)];
        // Skips a whole section when its bounds miss the rectangle. Bounds without area can't
        // settle that, so the frames of such a section are tested one by one.
        if (!sec.bounds.intersects(rect) && !sec.bounds.isEmpty()) continue;
        if (sec.header && sec.header->intersects(rect)) out.push_back({{s, 0}, *sec.header, sectionHeader});
        for (long i = 0; i < long(sec.items.size()); ++i)
            if (sec.items[std::size_t(i)].intersects(rect)) out.push_back({{s, i}, sec.items[std::size_t(i)], {}});
        if (sec.footer && sec.footer->intersects(rect)) out.push_back({{s, 0}, *sec.footer, sectionFooter});
    }
    return out;
}

// --- CollectionView ------------------------------------------------------------------

struct CollectionView::Batch {
    ListUpdate update;
    // Item count of each section before the updates ran, indexed by section: {3, 2} means two
    // sections with three and two items.
    std::vector<long> before;
    // Gathered from the outermost call and any nested ones, in the order the calls were made. They
    // all run together once the one shared batch has finished.
    std::vector<std::function<void(bool)>> completions;
};

// A null layout is replaced by a default one, and setCollectionViewLayout ignores null, so layout_
// is used without a check everywhere else.
CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

// Defined here, after Batch, because destroying batch_ needs the complete type.
CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout) {
    if (!layout) return;
    layout_ = std::move(layout);
    // The layout may still hold frames computed earlier, so it is made to prepare again for this
    // view.
    layout_->invalidateLayout();
    setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> source) {
    dataSource = std::move(source);
    reloadData();
}

// The delegate supplies item sizes, insets and spacings, so frames computed with the previous one
// can't be kept. Counts and existing cells stay.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    layout_->invalidateLayout();
    setNeedsLayout();
}

// The collection delegate also receives the scroll callbacks, ahead of any delegate set on the
// base class. The returned raw pointer doesn't keep it alive, so callers shouldn't store it.
ScrollViewDelegate* CollectionView::scrollViewDelegate() const {
    if (auto d = delegate_.lock()) return d.get();
    return ScrollView::scrollViewDelegate();
}

void CollectionView::registerCell(CellFactory factory, std::string reuseIdentifier) {
    factories_[std::move(reuseIdentifier)] = std::move(factory);
}

// Kind is part of the key, so a header and a footer may share one reuse identifier. Registering
// the same pair again replaces the earlier factory.
void CollectionView::registerSupplementary(SupplementaryFactory factory, const std::string& kind,
                                           std::string reuseIdentifier) {
    supplementaryFactories_[{kind, std::move(reuseIdentifier)}] = std::move(factory);
}

namespace {

template <class T>
std::shared_ptr<T> viewFromNib(const Nib& nib, const std::string& id, const char* what) {
    auto views = nib.instantiate(nullptr);
    auto view = views.empty() ? nullptr : std::dynamic_pointer_cast<T>(views.front());
    // Fails for no object, for more than one, and for a single object of the wrong type, since the
    // failed cast leaves view null.
    if (views.size() != 1 || !view) {
        fatalError(fmt::format("invalid nib registered for identifier ({}) - nib must contain exactly one top level "
                               "object which must be a {} instance",
                               id, what));
    }
    return view;
}

}  // namespace

void CollectionView::registerCellNib(const std::string& nibName, std::string reuseIdentifier) {
    Nib nib(nibName);
    // Copied before the identifier is moved into registerCell, because the factory needs its own
    // copy for the error message.
    const std::string id = reuseIdentifier;
    registerCell([nib, id](const std::string&) -> std::shared_ptr<CollectionViewCell> {
        return viewFromNib<CollectionViewCell>(nib, id, "UICollectionViewCell");
    }, std::move(reuseIdentifier));
}

void CollectionView::registerSupplementaryNib(const std::string& nibName, const std::string& kind,
                                              std::string reuseIdentifier) {
    Nib nib(nibName);
    const std::string id = reuseIdentifier;
    registerSupplementary([nib, id](const std::string&) -> std::shared_ptr<CollectionReusableView> {
        return viewFromNib<CollectionReusableView>(nib, id, "UICollectionReusableView");
    }, kind, std::move(reuseIdentifier));
}

// Takes the most recently pooled cell if there is one, otherwise builds one with the registered
// factory. Only a pooled cell gets prepareForReuse, as a new one has no earlier content to clear.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& id, IndexPath) {
    auto& pool = pool_[id];
    if (!pool.empty()) {
        auto cell = std::move(pool.back());
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = factories_.find(id);
    if (it == factories_.end()) {
        fatalError(fmt::format("could not dequeue a view of kind: UICollectionElementKindCell with identifier {} - "
                               "must register a nib or a class for the identifier or connect a prototype cell in a "
                               "storyboard",
                               id));
    }
    auto cell = it->second(id);
    // recycle uses this identifier to choose the pool; a cell without one would be dropped instead
    // of reused.
    cell->setReuseIdentifier(id);
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                                         const std::string& id,
                                                                                         IndexPath) {
    auto& pool = supplementaryPool_[{kind, id}];
    if (!pool.empty()) {
        auto v = std::move(pool.back());
        pool.pop_back();
        v->prepareForReuse();
        return v;
    }
    auto it = supplementaryFactories_.find({kind, id});
    if (it == supplementaryFactories_.end()) {
        fatalError(fmt::format("could not dequeue a view of kind: {} with identifier {} - must register a nib or a "
                               "class for the identifier or connect a prototype cell in a storyboard",
                               kind, id));
    }
    auto v = it->second(id);
    v->setReuseIdentifier(id);
    return v;
}

// Loads the counts once and keeps them until reloadData clears the flag. Negative counts become 0,
// and a data source that is gone gives no sections. New counts make the old frames meaningless, so
// the layout is invalidated too.
void CollectionView::ensureData() {
    if (dataLoaded_) return;
    auto ds = dataSource.lock();
    counts_.clear();
    const long n = ds ? std::max(0L, ds->numberOfSections(*this)) : 0;
    for (long s = 0; s < n; ++s) counts_.push_back(std::max(0L, ds->numberOfItems(*this, s)));
    dataLoaded_ = true;
    layout_->invalidateLayout();
}

// Takes a cell off screen and returns it to its pool. Callers must drop it from visible_
// themselves. The selected flag is left alone because layoutSubviews sets it again when the cell
// is next shown.
void CollectionView::recycle(std::shared_ptr<CollectionViewCell> cell, IndexPath p) {
    cell->removeFromSuperview();
    // A cell can leave the screen while a finger is still on it, and the pooled cell must not
    // reappear highlighted for another item.
    cell->setHighlighted(false);
    if (auto del = delegate_.lock()) del->didEndDisplaying(*this, *cell, p);
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(std::move(cell));
}

void CollectionView::reloadData() {
    detail::checkMainThread("CollectionView.reloadData");
    // Iterates over a copy because recycle calls the delegate, which may call back into this view
    // and change visible_.
    for (auto& [p, cell] : std::map<IndexPath, std::shared_ptr<CollectionViewCell>>(visible_)) recycle(cell, p);
    visible_.clear();
    for (auto& [key, v] : supplementary_) {
        v->removeFromSuperview();
        supplementaryPool_[{key.first, v->reuseIdentifier()}].push_back(v);
    }
    supplementary_.clear();
    // After a reload an index path may refer to a different item, so the selection isn't carried
    // over.
    selected_.clear();
    dataLoaded_ = false;
    setNeedsLayout();
}

long CollectionView::numberOfSections() {
    ensureData();
    return long(counts_.size());
}

long CollectionView::numberOfItems(long section) {
    ensureData();
    // A section out of range counts as empty.
    return section >= 0 && section < long(counts_.size()) ? counts_[std::size_t(section)] : 0;
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Must come before the validity check, since loading the counts invalidates the layout.
    ensureData();
    if (!layout_->isValid()) {
        layout_->prepare(*this);
        setContentSize(layout_->collectionViewContentSize());
    }
    auto ds = dataSource.lock();
    auto del = delegate_.lock();
    // bounds() is the visible part in content coordinates, so scrolling changes which items are
    // found here without preparing the layout again.
    const auto attributes = layout_->attributesInRect(bounds());
    std::set<IndexPath> neededCells;
    std::set<SupplementaryKey> neededSupplementary;
    for (const auto& a : attributes) {
        if (a.elementKind.empty()) neededCells.insert(a.indexPath);
        else neededSupplementary.insert({a.elementKind, a.indexPath.section});
    }
    // Unneeded cells are recycled before new ones are requested, so a cell that has just scrolled
    // off one edge can be dequeued for the opposite edge in the same pass.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!neededCells.count(it->first)) {
            auto cell = it->second;
            const IndexPath p = it->first;
            // Erased before recycle so that cellForItem no longer returns the cell while the
            // delegate is told it has gone.
            it = visible_.erase(it);
            recycle(cell, p);
        } else {
            ++it;
        }
    }
    for (auto it = supplementary_.begin(); it != supplementary_.end();) {
        if (!neededSupplementary.count(it->first)) {
            it->second->removeFromSuperview();
            supplementaryPool_[{it->first.first, it->second->reuseIdentifier()}].push_back(it->second);
            it = supplementary_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& a : attributes) {
        if (a.elementKind.empty()) {
            auto found = visible_.find(a.indexPath);
            if (found == visible_.end()) {
                if (!ds) continue;
                // Counts requests to the data source; cells that stay on screen aren't counted.
                ++cellRequests_;
                auto cell = ds->cellForItem(*this, a.indexPath);
                if (!cell) {
                    fatalError(fmt::format("the cell returned from -collectionView:cellForItemAtIndexPath: does not "
                                           "have a reuseIdentifier - cells must be retrieved by calling "
                                           "-dequeueReusableCellWithReuseIdentifier:forIndexPath: ({}, {})",
                                           a.indexPath.section, a.indexPath.row));
                }
                // The flag is taken from selected_ because a pooled cell may still carry the state
                // of the item it last showed.
                cell->setSelected(selected_.count(a.indexPath) > 0);
                cell->setFrame(a.frame);
                addSubview(cell);
                // Stored before willDisplay, so a delegate that looks up the cell by its path
                // inside that callback finds it.
                visible_[a.indexPath] = cell;
                if (del) del->willDisplay(*this, *cell, a.indexPath);
            } else {
                // A cell that stays may still have moved, for example after the layout was
                // prepared again.
                found->second->setFrame(a.frame);
            }
        } else {
            const SupplementaryKey key{a.elementKind, a.indexPath.section};
            auto found = supplementary_.find(key);
            if (found == supplementary_.end()) {
                if (!ds) continue;
                auto v = ds->viewForSupplementaryElement(*this, a.elementKind, a.indexPath);
                // Unlike a missing cell, a missing supplementary view is accepted. Nothing is
                // stored for it, so the data source is asked again on the next pass.
                if (!v) continue;
                v->setFrame(a.frame);
                addSubview(v);
                supplementary_[key] = v;
            } else {
                found->second->setFrame(a.frame);
            }
        }
    }
}


// Records the edits made inside updates and applies them together when the outermost call ends.
// Nested calls add to the same batch. The data source must report the new counts by the time the
// outermost updates function returns.
void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    detail::checkMainThread("CollectionView.performBatchUpdates");
    const bool outer = updateDepth_++ == 0;
    if (outer) {
        // Makes sure the old counts are in place before updates runs, since that function usually
        // changes the data behind them.
        ensureData();
        batch_ = std::make_unique<Batch>();
        batch_->before = counts_;
    }
    if (completion) batch_->completions.push_back(std::move(completion));
    try {
        if (updates) updates();
    } catch (...) {
        // An exception discards the recorded edits and their completions. Nothing is applied, so
        // counts_ and the visible cells stay as they were.
        updateDepth_ = 0;
        batch_.reset();
        throw;
    }
    if (--updateDepth_ == 0) {
        auto batch = std::move(batch_);
        applyBatch(*batch);
    }
}

// Outside a batch, the edit opens a batch of its own, which is applied before the call returns, so
// the data source must already have changed. With 3 items cached, a lone insertItems of one path
// expects the source to report 4. Inside a batch the edit is only recorded.
#define COLLECTION_BATCH_OP(body)                       \
    if (updateDepth_ == 0) {                            \
        performBatchUpdates([&] { body; });             \
        return;                                         \
    }                                                   \
    body;

void CollectionView::insertItems(const std::vector<IndexPath>& paths) { COLLECTION_BATCH_OP(batch_->update.insert(paths)) }
void CollectionView::deleteItems(const std::vector<IndexPath>& paths) { COLLECTION_BATCH_OP(batch_->update.remove(paths)) }
void CollectionView::reloadItems(const std::vector<IndexPath>& paths) { COLLECTION_BATCH_OP(batch_->update.reload(paths)) }
void CollectionView::moveItem(IndexPath from, IndexPath to) { COLLECTION_BATCH_OP(batch_->update.move(from, to)) }
void CollectionView::insertSections(const std::vector<long>& s) { COLLECTION_BATCH_OP(batch_->update.insertSections(s)) }
void CollectionView::deleteSections(const std::vector<long>& s) { COLLECTION_BATCH_OP(batch_->update.removeSections(s)) }
void CollectionView::reloadSections(const std::vector<long>& s) { COLLECTION_BATCH_OP(batch_->update.reloadSections(s)) }
#undef COLLECTION_BATCH_OP

// Turns the recorded edits into new state: cells and selection move to their new paths, and the
// new counts replace the cached ones. Frames are left to the next layout pass.
void CollectionView::applyBatch(Batch& batch) {
    auto ds = dataSource.lock();
    std::vector<long> after;
    const long n = ds ? std::max(0L, ds->numberOfSections(*this)) : 0;
    for (long s = 0; s < n; ++s) after.push_back(std::max(0L, ds->numberOfItems(*this, s)));
    const ListUpdate::Result result = batch.update.resolve(batch.before, after, kCollectionWording);
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
    for (auto& [p, cell] : std::map<IndexPath, std::shared_ptr<CollectionViewCell>>(visible_)) {
        auto np = result.map(p);
        // If the update maps (0, 2) to (0, 3), the cell is kept and filed under its new path. An
        // item that has no new path, or whose new path is marked fresh, gives up its cell, and
        // layout requests another where one is needed.
        if (np && !result.isFresh(*np)) moved[*np] = cell;
        else recycle(cell, p);
    }
    visible_ = std::move(moved);
    std::set<IndexPath> selection;
    // Selection follows the same rule as the cells, including for selected items that are off
    // screen.
    for (const IndexPath& p : selected_)
        if (auto np = result.map(p); np && !result.isFresh(*np)) selection.insert(*np);
    selected_ = std::move(selection);
    // Headers and footers aren't remapped; the next layout pass asks the data source for them
    // again.
    for (auto& [key, v] : supplementary_) v->removeFromSuperview();
    supplementary_.clear();
    // The counts just read are stored directly and the loaded flag stays set, so the next layout
    // doesn't query the source again.
    counts_ = after;
    layout_->invalidateLayout();
    setNeedsLayout();

    AnimationRecord rec;
    rec.kind = "rows";
    rec.duration = kItemAnimationDuration;
    rec.startTime = detail::now();
    // Only non-zero counts are listed. A batch with nothing but moves or reloads still appends a
    // record, and its completions still run.
    if (batch.update.insertedCount() > 0)
        rec.changes.push_back({layoutItemDescription(), fmt::format("insert {} items", batch.update.insertedCount())});
    if (batch.update.deletedCount() > 0)
        rec.changes.push_back({layoutItemDescription(), fmt::format("delete {} items", batch.update.deletedCount())});
    const std::uint64_t id = AnimationLog::append(std::move(rec));
    auto completions = std::move(batch.completions);
    // Captures the completions and the record id but not this, so the callbacks still run if the
    // view is destroyed during the delay.
    detail::scheduleUIActivity(kItemAnimationDuration, [completions, id] {
        AnimationLog::markFinished(id, true);
        for (auto& c : completions)
            if (c) c(true);
    });
}

// Null means that no cell is on screen for the path; the item itself may well exist.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath p) const {
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second;
}

// Ordered by index path, as visible_ is a sorted map, and not by when the cells appeared.
std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleSupplementaryElements(const std::string& kind) const {
    std::vector<IndexPath> out;
    for (auto& [key, v] : supplementary_)
        if (key.first == kind) out.push_back({key.second, 0});
    return out;
}

// Only the section of the path is used; its row is ignored.
std::shared_ptr<CollectionReusableView> CollectionView::supplementaryView(const std::string& kind, IndexPath p) const {
    auto it = supplementary_.find({kind, p.section});
    return it == supplementary_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point point) {
    ensureData();
    if (!layout_->isValid()) layout_->prepare(*this);
    // The 1 by 1 rectangle narrows the candidates and contains() decides, so a point in the
    // spacing between items gives no result even when a neighbour touches the rectangle.
    for (const auto& a : layout_->attributesInRect({point, Size{1, 1}}))
        if (a.elementKind.empty() && a.frame.contains(point)) return a.indexPath;
    return std::nullopt;
}

// Selects from code without telling the delegate, unlike tapItem. An empty path clears the whole
// selection. An item that is off screen is remembered in selected_ and shown as selected once its
// cell is requested.
void CollectionView::selectItem(std::optional<IndexPath> p, bool, CollectionViewScrollPosition position) {
    if (!allowsMultipleSelection || !p) {
        // Works on a copy because deselectItem erases from selected_ during the loop.
        for (const IndexPath& q : std::set<IndexPath>(selected_))
            if (!p || q != *p) deselectItem(q, false);
    }
    if (!p) return;
    selected_.insert(*p);
    if (auto cell = cellForItem(*p)) cell->setSelected(true);
    if (position != CollectionViewScrollPosition::none) scrollToItem(*p, position, false);
}

void CollectionView::deselectItem(IndexPath p, bool) {
    selected_.erase(p);
    if (auto cell = cellForItem(p)) cell->setSelected(false);
}

void CollectionView::scrollToItem(IndexPath p, CollectionViewScrollPosition position, bool animated) {
    ensureData();
    if (!layout_->isValid()) layout_->prepare(*this);
    auto a = layout_->attributesForItem(p);
    if (!a) {
        fatalError(fmt::format("Attempted to scroll the collection view to an out-of-bounds item ({}) when there are "
                               "only {} items in section {}.",
                               p.row, numberOfItems(p.section), p.section));
    }
    const Rect r = a->frame;
    const Size b = bounds().size;
    Point offset = contentOffset();
    // Each position changes one axis and leaves the other at its current offset. For an item from
    // y = 500 to 600 in a view 400 high, top gives 500, centeredVertically 350 and bottom 200.
    switch (position) {
        case CollectionViewScrollPosition::top: offset.y = r.minY(); break;
        case CollectionViewScrollPosition::centeredVertically: offset.y = r.midY() - b.height / 2; break;
        case CollectionViewScrollPosition::bottom: offset.y = r.maxY() - b.height; break;
        case CollectionViewScrollPosition::left: offset.x = r.minX(); break;
        case CollectionViewScrollPosition::centeredHorizontally: offset.x = r.midX() - b.width / 2; break;
        case CollectionViewScrollPosition::right: offset.x = r.maxX() - b.width; break;
        case CollectionViewScrollPosition::none: scrollRectToVisible(r, animated); return;
    }
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Items near the ends can't always reach the requested position. Centring an item from 0 to
    // 100 in a view 400 high asks for -150, which becomes 0 when that is the minimum offset.
    offset = {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
    setContentOffset(offset, animated);
}

// Handles a tap as a user action: the delegate may refuse it and is told of every change, each
// time after the state has been updated. With multiple selection a second tap deselects; with
// single selection it keeps the item and reports didSelectItem again.
void CollectionView::tapItem(IndexPath p) {
    if (!allowsSelection) return;
    // A delegate callback may release the last outside reference to this view. Holding one here
    // keeps it alive to the end, and requires that the view is owned by a shared_ptr.
    auto keep = shared_from_this();
    auto del = delegate_.lock();
    if (del && !del->shouldSelectItem(*this, p)) return;
    if (allowsMultipleSelection && selected_.count(p)) {
        deselectItem(p, false);
        if (del) del->didDeselectItem(*this, p);
        return;
    }
    if (!allowsMultipleSelection) {
        for (const IndexPath& q : std::set<IndexPath>(selected_)) {
            if (q == p) continue;
            deselectItem(q, false);
            if (del) del->didDeselectItem(*this, q);
        }
    }
    selected_.insert(p);
    if (auto cell = cellForItem(p)) cell->setSelected(true);
    if (del) del->didSelectItem(*this, p);
}

// Remembers the touched item in highlighted_, which touchesEnded needs in order to act. A touch
// between items, or on a cell that is hidden or has interaction disabled, leaves it empty, so
// lifting the finger does nothing.
void CollectionView::touchesBegan(const Touches& touches, const Event&) {
    if (touches.empty()) return;
    highlighted_ = indexPathForItem(touches.front()->location(this));
    if (!highlighted_) return;
    auto cell = cellForItem(*highlighted_);
    if (cell && (cell->isHidden() || !cell->isUserInteractionEnabled())) {
        highlighted_.reset();
        return;
    }
    if (cell) cell->setHighlighted(true);
}

void CollectionView::touchesEnded(const Touches& touches, const Event&) {
    if (!highlighted_ || touches.empty()) return;
    const IndexPath p = *highlighted_;
    // Cleared before tapItem, so delegate callbacks run with no touch pending.
    highlighted_.reset();
    if (auto cell = cellForItem(p)) cell->setHighlighted(false);
    // Counts as a tap only if the finger lifts over the item where it went down; sliding to
    // another item just removes the highlight.
    if (auto now = indexPathForItem(touches.front()->location(this)); now && *now == p) tapItem(p);
}

// Ends the touch without selecting anything.
void CollectionView::touchesCancelled(const Touches&, const Event&) {
    if (!highlighted_) return;
    if (auto cell = cellForItem(*highlighted_)) cell->setHighlighted(false);
    highlighted_.reset();
}

}  // namespace platform::ui
