/*
 * Joins a data source that supplies counts and cells, a layout object that supplies frames, and
 * maps that hold the cells and supplementary views now in use. A change of scroll offset only
 * marks the view for layout, so that work waits for layoutSubviews. Factories registered under an
 * identifier are what the dequeue methods need when they have to make a new view. The data source
 * and delegate are held weakly, so something else must own them, while the layout is shared and
 * kept alive by the view.
 */
#pragma once
// A collection view with a flow layout, virtualised like the table view:
// cells (and headers and footers) exist only for the visible part, from one
// reuse pool per identifier; batch updates are checked like the platform's
// and keep the cells of surviving items; a tap selects an item.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/CollectionViewCell.hpp"
#include "platform/uikit/CollectionViewFlowLayout.hpp"
#include "platform/uikit/ScrollView.hpp"

namespace platform::ui {

class CollectionView;

// Only numberOfItems and cellForItem are pure, so a source with a single section and no headers or
// footers implements just those two.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSections(CollectionView&) { return 1; }
    virtual long numberOfItems(CollectionView&, long section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath indexPath) = 0;
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView&, const std::string& kind,
                                                                                IndexPath indexPath) {
        return nullptr;
    }
};

// Derives from the scroll delegate so that one object can serve both roles. Each method added here
// has a default body, so a delegate overrides only what it needs.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItem(CollectionView&, IndexPath) {}
    virtual void didDeselectItem(CollectionView&, IndexPath) {}
    virtual void willDisplay(CollectionView&, CollectionViewCell&, IndexPath) {}
    virtual void didEndDisplaying(CollectionView&, CollectionViewCell&, IndexPath) {}
    // Flow layout answers (nothing: the layout's own value).
    virtual std::optional<Size> sizeForItem(CollectionView&, IndexPath) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, long) { return std::nullopt; }
    // An empty optional differs from zero: with the layout's default of 10, returning 0 asks for
    // lines that touch, while std::nullopt leaves the 10 in force.
    virtual std::optional<double> minimumLineSpacing(CollectionView&, long) { return std::nullopt; }
    virtual std::optional<double> minimumInteritemSpacing(CollectionView&, long) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, long) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForFooter(CollectionView&, long) { return std::nullopt; }
};

// The values are distinct bits, but a scoped enum has no built-in `|`, and top with left (1 + 8 =
// 9) matches no enumerator, so callers pass one position at a time.
enum class CollectionViewScrollPosition { none = 0, top = 1, centeredVertically = 2, bottom = 4, left = 8,
                                          centeredHorizontally = 16, right = 32 };

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const std::string&)>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>(const std::string&)>;

    CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout);
    // Has no body here because Batch is still incomplete in this header; the unique_ptr member can
    // only be destroyed where Batch is fully defined.
    ~CollectionView() override;

    // Dereferences without a check, so layout_ must not be null when this is called.
    CollectionViewFlowLayout& collectionViewLayout() { return *layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout);
    std::weak_ptr<CollectionViewDataSource> dataSource;
    void setDataSource(std::weak_ptr<CollectionViewDataSource> source);
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    // Locking gives the caller a shared pointer that keeps the delegate alive during a call. It is
    // null when no delegate was set or the delegate has been destroyed, so test it first.
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }

    void registerCell(CellFactory factory, std::string reuseIdentifier);
    template <class T>
    void registerCell(std::string reuseIdentifier) {
        // The lambda ignores the identifier it is given. T must derive from CollectionViewCell and
        // be constructible without arguments, or this fails to compile.
        registerCell([](const std::string&) -> std::shared_ptr<CollectionViewCell> { return std::make_shared<T>(); },
                     std::move(reuseIdentifier));
    }
    // Kind and identifier together form the key, so a header and a footer may share an identifier
    // and still have separate factories.
    void registerSupplementary(SupplementaryFactory factory, const std::string& kind, std::string reuseIdentifier);
    /// `register(_:forCellWithReuseIdentifier:)` with a nib: the nib's one
    /// top-level object must be a cell (else the fatal hook).
    void registerCellNib(const std::string& nibName, std::string reuseIdentifier);
    /// The same for a supplementary view of `kind`.
    void registerSupplementaryNib(const std::string& nibName, const std::string& kind, std::string reuseIdentifier);
    /// A reused or new cell; an unregistered identifier goes to the fatal hook.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                             const std::string& reuseIdentifier,
                                                                             IndexPath indexPath);

    void reloadData();
    long numberOfSections();
    long numberOfItems(long section);
    // The completion defaults to an empty function, which throws if called, so it has to be tested
    // before use.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});
    void insertItems(const std::vector<IndexPath>& paths);
    void deleteItems(const std::vector<IndexPath>& paths);
    void reloadItems(const std::vector<IndexPath>& paths);
    void moveItem(IndexPath from, IndexPath to);
    void insertSections(const std::vector<long>& sections);
    void deleteSections(const std::vector<long>& sections);
    void reloadSections(const std::vector<long>& sections);

    std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::vector<IndexPath> indexPathsForVisibleSupplementaryElements(const std::string& kind) const;
    std::shared_ptr<CollectionReusableView> supplementaryView(const std::string& kind, IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForItem(Point point);

    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    // Copies out of a set, so the paths come sorted and without duplicates; the order in which
    // they were selected is lost.
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    void selectItem(std::optional<IndexPath> indexPath, bool animated, CollectionViewScrollPosition position);
    void deselectItem(IndexPath indexPath, bool animated);
    void scrollToItem(IndexPath indexPath, CollectionViewScrollPosition position, bool animated);
    /// What a tap on the item does. A touch on a hidden cell or one that
    /// takes no touches selects nothing.
    virtual void tapItem(IndexPath indexPath);
    std::size_t cellRequests() const { return cellRequests_; }

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override { setNeedsLayout(); }
    // Returns a raw pointer that does not extend the delegate's life, so callers should not store
    // it.
    ScrollViewDelegate* scrollViewDelegate() const override;

private:
    struct Batch;
    void ensureData();
    void applyBatch(Batch& batch);
    void recycle(std::shared_ptr<CollectionViewCell> cell, IndexPath p);
    using SupplementaryKey = std::pair<std::string, long>;

    std::shared_ptr<CollectionViewFlowLayout> layout_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::pair<std::string, std::string>, SupplementaryFactory> supplementaryFactories_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> pool_;
    std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<CollectionReusableView>>> supplementaryPool_;
    std::vector<long> counts_;
    // Kept apart from counts_ because an empty vector alone could not tell a source with no
    // sections from counts not yet loaded.
    bool dataLoaded_ = false;
    // Keys are positions, not item identities, so a batch has to rekey surviving cells: after an
    // insert at item 0, the cell stored under item 2 belongs to item 3.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    // Keyed by kind and section, which allows at most one view of a kind in each section.
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> supplementary_;
    std::set<IndexPath> selected_;
    std::optional<IndexPath> highlighted_;
    std::unique_ptr<Batch> batch_;
    int updateDepth_ = 0;
    std::size_t cellRequests_ = 0;
};

}  // namespace platform::ui
