#pragma once
// Data sources that feed one collection view from a source: typed cells
// whose models are the source's items, and the diff between an old and a
// new source applied as one batch of updates. The collection views of
// CollectionView.hpp make and own them; the data source keeps a plain
// pointer to its collection view, which outlives it.
//
// Applying a change (`update(from, to, reloadingUpdatedItems)`):
//  1. diff = to->diff(*from);
//  2. with deletes, inserts or moves: one batch that installs the new
//     source, deletes, inserts, then moves in list order; otherwise the new
//     source is installed without a batch;
//  3. updates: reloaded by the collection view when the flag is set (also an
//     empty list); otherwise a visible cell keeps its identity and receives
//     its new model in place, and an off-screen one is reloaded alone.
// The header (footer) data sources then refresh visible headers (footers)
// when both the old and the new model are present and differ.
//
// Misuse that stops the process: a plain data source asked for a header or
// footer, a visible cell of another type at an updated position ("Wrong
// Cell type"), a dequeued view of the wrong type, a source without a diff.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FrittelElements/CollectionViewTyped.hpp"
#include "FrittelElements/ConfigurableCell.hpp"
#include "FrittelElements/FatalMessages.hpp"
#include "FrittelElements/Source.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/CollectionView.hpp"

namespace frittel {

/// A cell type for the items of source S.
template <class C, class S>
concept CellFor = std::derived_from<C, platform::ui::CollectionViewCell> &&
                  std::derived_from<C, ConfigurableCell<typename S::SourceType>>;

/// A header type for the header models of source S.
template <class H, class S>
concept HeaderFor = SourceWithHeader<S> && std::derived_from<H, platform::ui::CollectionReusableView> &&
                    std::derived_from<H, ConfigurableCell<typename S::HeaderDataType>>;

/// A footer type for the footer models of source S.
template <class F, class S>
concept FooterFor = SourceWithFooter<S> && std::derived_from<F, platform::ui::CollectionReusableView> &&
                    std::derived_from<F, ConfigurableCell<typename S::FooterDataType>>;

template <Source S, CellFor<S> Cell>
class DataSource : public platform::ui::CollectionViewDataSource,
                   public std::enable_shared_from_this<DataSource<S, Cell>> {
public:
    using SourceType = S;
    using CellType = Cell;
    using ConfigureCell = std::function<void(platform::ui::IndexPath, Cell&)>;

    /// A data source with no source and no callbacks; `install()` makes it
    /// the collection view's data source.
    explicit DataSource(platform::ui::CollectionView& collectionView) : collectionView_(&collectionView) {}

    /// Makes one and installs it as the collection view's data source.
    static std::shared_ptr<DataSource> make(platform::ui::CollectionView& collectionView) {
        auto dataSource = std::make_shared<DataSource>(collectionView);
        dataSource->install();
        return dataSource;
    }
    void install() { collectionView_->setDataSource(this->weak_from_this()); }

    std::shared_ptr<S> source;
    ConfigureCell configureCell;
    platform::ui::CollectionView& collectionView() const { return *collectionView_; }

    long numberOfSections(platform::ui::CollectionView&) override { return source ? source->numberOfSections() : 0; }
    long numberOfItems(platform::ui::CollectionView&, long section) override {
        return source ? source->numberOfItems(section) : 0;
    }

    std::shared_ptr<platform::ui::CollectionViewCell> cellForItem(platform::ui::CollectionView& view,
                                                                  platform::ui::IndexPath indexPath) override {
        auto cell = dequeueCell<Cell>(view, indexPath);
        if (configureCell) configureCell(indexPath, *cell);
        if (auto model = item(indexPath)) cell->setModel(std::move(model));
        return cell;
    }

    std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElement(
        platform::ui::CollectionView&, const std::string&, platform::ui::IndexPath) override {
        platform::fatalError(kSupplementaryMessage);
    }

    /// The item at the position; none for a negative section or row, without
    /// a source, or outside the content.
    std::optional<typename S::SourceType> item(platform::ui::IndexPath indexPath) const {
        if (indexPath.section < 0 || indexPath.row < 0 || !source) return std::nullopt;
        return source->item(indexPath.section, indexPath.row);
    }

    /// Applies the change from `from` to `to` (both present).
    virtual void update(std::shared_ptr<S> from, std::shared_ptr<S> to, bool reloadingUpdatedItems) {
        const DiffWithIndexPath diff = to->diff(*from);
        auto& view = *collectionView_;
        if (!diff.deletes.empty() || !diff.inserts.empty() || !diff.moves.empty()) {
            view.performBatchUpdates([&] {
                source = to;
                view.deleteItems(diff.deletes);
                view.insertItems(diff.inserts);
                for (const auto& move : diff.moves) view.moveItem(move.from, move.to);
            });
        } else {
            source = to;
        }
        if (reloadingUpdatedItems) {
            view.reloadItems(diff.updates);
            return;
        }
        // Off-screen items are reloaded each on its own, all in one call.
        std::vector<platform::ui::IndexPath> offScreen;
        for (const auto& indexPath : diff.updates) {
            if (auto shown = view.cellForItem(indexPath)) {
                auto cell = std::dynamic_pointer_cast<Cell>(shown);
                if (!cell) platform::fatalError(kWrongCellTypeMessage);
                cell->setModel(item(indexPath));
            } else {
                offScreen.push_back(indexPath);
            }
        }
        if (!offScreen.empty()) view.reloadItems(offScreen);
    }

private:
    platform::ui::CollectionView* collectionView_;
};

/// Headers from the source's header model: the view for the header kind,
/// and the refresh of visible headers after a source change.
template <class S, class HeaderCell>
class DataSourceWithHeaderProtocol {
public:
    using HeaderCellType = HeaderCell;
    std::function<void(HeaderCell&)> configureHeader;

    /// A dequeued, configured header whose model is the source's header model.
    std::shared_ptr<platform::ui::CollectionReusableView> headerView(platform::ui::CollectionView& view,
                                                                     platform::ui::IndexPath indexPath,
                                                                     const std::shared_ptr<S>& source) {
        auto header = dequeueHeader<HeaderCell>(view, indexPath);
        if (configureHeader) configureHeader(*header);
        header->setModel(source ? source->headerModel : std::nullopt);
        return header;
    }

    /// Gives visible headers the new model when both models are present and differ.
    void refreshHeaders(platform::ui::CollectionView& view, const S& from, const S& to) {
        if (!from.headerModel || !to.headerModel || *from.headerModel == *to.headerModel) return;
        const auto& kind = platform::ui::CollectionViewFlowLayout::sectionHeader;
        for (const auto& indexPath : view.indexPathsForVisibleSupplementaryElements(kind))
            if (auto header = std::dynamic_pointer_cast<HeaderCell>(view.supplementaryView(kind, indexPath)))
                header->setModel(to.headerModel);
    }
};

/// Footers from the source's footer model (as DataSourceWithHeaderProtocol).
template <class S, class FooterCell>
class DataSourceWithFooterProtocol {
public:
    using FooterCellType = FooterCell;
    std::function<void(FooterCell&)> configureFooter;

    std::shared_ptr<platform::ui::CollectionReusableView> footerView(platform::ui::CollectionView& view,
                                                                     platform::ui::IndexPath indexPath,
                                                                     const std::shared_ptr<S>& source) {
        auto footer = dequeueFooter<FooterCell>(view, indexPath);
        if (configureFooter) configureFooter(*footer);
        footer->setModel(source ? source->footerModel : std::nullopt);
        return footer;
    }

    void refreshFooters(platform::ui::CollectionView& view, const S& from, const S& to) {
        if (!from.footerModel || !to.footerModel || *from.footerModel == *to.footerModel) return;
        const auto& kind = platform::ui::CollectionViewFlowLayout::sectionFooter;
        for (const auto& indexPath : view.indexPathsForVisibleSupplementaryElements(kind))
            if (auto footer = std::dynamic_pointer_cast<FooterCell>(view.supplementaryView(kind, indexPath)))
                footer->setModel(to.footerModel);
    }
};

template <SourceWithHeader S, CellFor<S> Cell, HeaderFor<S> HeaderCell>
class DataSourceWithHeader : public DataSource<S, Cell>, public DataSourceWithHeaderProtocol<S, HeaderCell> {
public:
    using DataSource<S, Cell>::DataSource;
    static std::shared_ptr<DataSourceWithHeader> make(platform::ui::CollectionView& collectionView) {
        auto dataSource = std::make_shared<DataSourceWithHeader>(collectionView);
        dataSource->install();
        return dataSource;
    }

    std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElement(
        platform::ui::CollectionView& view, const std::string& kind, platform::ui::IndexPath indexPath) override {
        if (kind != platform::ui::CollectionViewFlowLayout::sectionHeader)
            return std::make_shared<platform::ui::CollectionReusableView>();
        return this->headerView(view, indexPath, this->source);
    }

    void update(std::shared_ptr<S> from, std::shared_ptr<S> to, bool reloadingUpdatedItems) override {
        DataSource<S, Cell>::update(from, to, reloadingUpdatedItems);
        this->refreshHeaders(this->collectionView(), *from, *to);
    }
};

template <SourceWithFooter S, CellFor<S> Cell, FooterFor<S> FooterCell>
class DataSourceWithFooter : public DataSource<S, Cell>, public DataSourceWithFooterProtocol<S, FooterCell> {
public:
    using DataSource<S, Cell>::DataSource;
    static std::shared_ptr<DataSourceWithFooter> make(platform::ui::CollectionView& collectionView) {
        auto dataSource = std::make_shared<DataSourceWithFooter>(collectionView);
        dataSource->install();
        return dataSource;
    }

    std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElement(
        platform::ui::CollectionView& view, const std::string& kind, platform::ui::IndexPath indexPath) override {
        if (kind != platform::ui::CollectionViewFlowLayout::sectionFooter)
            return std::make_shared<platform::ui::CollectionReusableView>();
        return this->footerView(view, indexPath, this->source);
    }

    void update(std::shared_ptr<S> from, std::shared_ptr<S> to, bool reloadingUpdatedItems) override {
        DataSource<S, Cell>::update(from, to, reloadingUpdatedItems);
        this->refreshFooters(this->collectionView(), *from, *to);
    }
};

template <class S, CellFor<S> Cell, HeaderFor<S> HeaderCell, FooterFor<S> FooterCell>
class DataSourceWithHeaderAndFooter : public DataSource<S, Cell>,
                                      public DataSourceWithHeaderProtocol<S, HeaderCell>,
                                      public DataSourceWithFooterProtocol<S, FooterCell> {
public:
    using DataSource<S, Cell>::DataSource;
    static std::shared_ptr<DataSourceWithHeaderAndFooter> make(platform::ui::CollectionView& collectionView) {
        auto dataSource = std::make_shared<DataSourceWithHeaderAndFooter>(collectionView);
        dataSource->install();
        return dataSource;
    }

    std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElement(
        platform::ui::CollectionView& view, const std::string& kind, platform::ui::IndexPath indexPath) override {
        if (kind == platform::ui::CollectionViewFlowLayout::sectionHeader)
            return this->headerView(view, indexPath, this->source);
        if (kind == platform::ui::CollectionViewFlowLayout::sectionFooter)
            return this->footerView(view, indexPath, this->source);
        return std::make_shared<platform::ui::CollectionReusableView>();
    }

    void update(std::shared_ptr<S> from, std::shared_ptr<S> to, bool reloadingUpdatedItems) override {
        DataSource<S, Cell>::update(from, to, reloadingUpdatedItems);
        this->refreshHeaders(this->collectionView(), *from, *to);
        this->refreshFooters(this->collectionView(), *from, *to);
    }
};

}  // namespace frittel
