#pragma once
// A collection view driven by a source: the owner assigns a new source
// whenever the content changes, and the view reloads or lets its data source
// apply the diff as animated updates. The view makes and owns its data
// source, registers its cell type, is its own delegate (taps go to
// `didTapItem`) and hands `configureCell` to the data source.
//
//   auto list = frittel::CollectionView<RowCell, frittel::SimpleSource<Row>>::make(
//       frame, layout, std::make_shared<frittel::SimpleSource<Row>>(rows), /*useDiffs*/ true,
//       /*shouldAnimateUpdate*/ false);
//   list->setSource(std::make_shared<frittel::SimpleSource<Row>>(newRows));
//
// Assigning a source: the first one (while none is installed), none, or any
// source with `useDiffs` false installs it and reloads everything; otherwise
// the data source applies the diff, reloading updated items when
// `shouldAnimateUpdate` is set and re-modelling visible ones in place when
// not. A source without a diff (SourceWithSections) needs `useDiffs` false.
// The three subclasses add headers, footers or both. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "FrittelElements/CollectionViewTyped.hpp"
#include "FrittelElements/DataSource.hpp"
#include "FrittelElements/FatalMessages.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/CollectionViewFlowLayout.hpp"

namespace frittel {

template <class Cell, Source S>
    requires CellFor<Cell, S>
class CollectionView : public platform::ui::CollectionView, public platform::ui::CollectionViewDelegate {
public:
    using DataSourceType = DataSource<S, Cell>;
    using ConfigureCell = std::function<void(platform::ui::IndexPath, Cell&)>;
    using DidTapItem = std::function<void(platform::ui::IndexPath)>;

    /// Use `make`: the view needs to be owned before it wires itself up.
    CollectionView(platform::ui::Rect frame, std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout,
                   bool useDiffs, bool shouldAnimateUpdate)
        : platform::ui::CollectionView(frame, std::move(layout)),
          useDiffs(useDiffs),
          shouldAnimateUpdate(shouldAnimateUpdate) {}

    static std::shared_ptr<CollectionView> make(platform::ui::Rect frame,
                                                std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout,
                                                std::shared_ptr<S> source, bool useDiffs, bool shouldAnimateUpdate) {
        auto view = std::make_shared<CollectionView>(frame, std::move(layout), useDiffs, shouldAnimateUpdate);
        view->initialise(std::move(source));
        return view;
    }

    /// Creation from an archive is not supported: stops the process.
    [[noreturn]] static std::shared_ptr<CollectionView> fromCoder() { platform::fatalError(kInitCoderMessage); }

    const std::shared_ptr<DataSourceType>& customDataSource() const { return customDataSource_; }
    /// Installs the data source; hands it this view's `configureCell` when it
    /// has none of its own.
    virtual void setCustomDataSource(std::shared_ptr<DataSourceType> dataSource) {
        customDataSource_ = std::move(dataSource);
        if (customDataSource_ && configureCell_ && !customDataSource_->configureCell)
            customDataSource_->configureCell = configureCell_;
    }

    std::shared_ptr<S> source() const { return requireDataSource().source; }
    void setSource(std::shared_ptr<S> source) { update(requireDataSource().source, std::move(source)); }

    bool useDiffs;
    bool shouldAnimateUpdate;

    const ConfigureCell& configureCell() const { return configureCell_; }
    /// Also sets (or clears) the data source's callback.
    void setConfigureCell(ConfigureCell configure) {
        configureCell_ = std::move(configure);
        requireDataSource().configureCell = configureCell_;
    }

    DidTapItem didTapItem;

    /// Installs `to` and reloads, or applies the diff from `from` (Algorithm
    /// in the header comment).
    virtual void update(std::shared_ptr<S> from, std::shared_ptr<S> to) {
        auto& dataSource = requireDataSource();
        if (!from || !to || !useDiffs) {
            dataSource.source = std::move(to);
            reloadData();
            return;
        }
        dataSource.update(from, to, shouldAnimateUpdate);
    }

    // Delegate.
    void didSelectItem(platform::ui::CollectionView&, platform::ui::IndexPath indexPath) override {
        if (didTapItem) didTapItem(indexPath);
    }
    // Hooks for subclasses.
    void scrollViewDidScroll(platform::ui::ScrollView&) override {}
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override {}
    void scrollViewWillEndDragging(platform::ui::ScrollView&, platform::ui::Point, platform::ui::Point&) override {}

protected:
    /// Makes the data source (once, from `initialise`).
    virtual void setupDataSource() { setCustomDataSource(DataSourceType::make(*this)); }

    void initialise(std::shared_ptr<S> source) {
        setupDataSource();
        frittel::registerCell<Cell>(*this);
        setDelegate(this->template weakAs<platform::ui::CollectionViewDelegate>());
        setSource(std::move(source));
    }

    DataSourceType& requireDataSource() const {
        if (!customDataSource_) platform::fatalError("CollectionView: no data source is installed");
        return *customDataSource_;
    }

private:
    std::shared_ptr<DataSourceType> customDataSource_;
    ConfigureCell configureCell_;
};

/// A collection view whose sections have headers.
template <class Cell, class HeaderCell, SourceWithHeader S>
    requires CellFor<Cell, S> && HeaderFor<HeaderCell, S>
class CollectionViewWithHeader : public CollectionView<Cell, S> {
    using Base = CollectionView<Cell, S>;

public:
    using HeaderCellType = HeaderCell;
    using HeaderDataSource = DataSourceWithHeader<S, Cell, HeaderCell>;
    using Base::Base;

    static std::shared_ptr<CollectionViewWithHeader> make(platform::ui::Rect frame,
                                                          std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout,
                                                          std::shared_ptr<S> source, bool useDiffs,
                                                          bool shouldAnimateUpdate) {
        auto view = std::make_shared<CollectionViewWithHeader>(frame, std::move(layout), useDiffs, shouldAnimateUpdate);
        view->initialise(std::move(source));
        frittel::registerHeader<HeaderCell>(*view);
        return view;
    }
    [[noreturn]] static std::shared_ptr<CollectionViewWithHeader> fromCoder() { platform::fatalError(kInitCoderMessage); }

    std::shared_ptr<HeaderDataSource> headerDataSource() const {
        return std::dynamic_pointer_cast<HeaderDataSource>(this->customDataSource());
    }

    void setCustomDataSource(std::shared_ptr<typename Base::DataSourceType> dataSource) override {
        Base::setCustomDataSource(std::move(dataSource));
        if (auto headers = headerDataSource(); headers && configureHeader_ && !headers->configureHeader)
            headers->configureHeader = configureHeader_;
    }

    const std::function<void(HeaderCell&)>& configureHeader() const { return configureHeader_; }
    void setConfigureHeader(std::function<void(HeaderCell&)> configure) {
        configureHeader_ = std::move(configure);
        if (auto headers = headerDataSource()) headers->configureHeader = configureHeader_;
    }

protected:
    void setupDataSource() override { setCustomDataSource(HeaderDataSource::make(*this)); }

private:
    std::function<void(HeaderCell&)> configureHeader_;
};

/// A collection view whose sections have footers.
template <class Cell, class FooterCell, SourceWithFooter S>
    requires CellFor<Cell, S> && FooterFor<FooterCell, S>
class CollectionViewWithFooter : public CollectionView<Cell, S> {
    using Base = CollectionView<Cell, S>;

public:
    using FooterCellType = FooterCell;
    using FooterDataSource = DataSourceWithFooter<S, Cell, FooterCell>;
    using Base::Base;

    static std::shared_ptr<CollectionViewWithFooter> make(platform::ui::Rect frame,
                                                          std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout,
                                                          std::shared_ptr<S> source, bool useDiffs,
                                                          bool shouldAnimateUpdate) {
        auto view = std::make_shared<CollectionViewWithFooter>(frame, std::move(layout), useDiffs, shouldAnimateUpdate);
        view->initialise(std::move(source));
        frittel::registerFooter<FooterCell>(*view);
        return view;
    }
    [[noreturn]] static std::shared_ptr<CollectionViewWithFooter> fromCoder() { platform::fatalError(kInitCoderMessage); }

    std::shared_ptr<FooterDataSource> footerDataSource() const {
        return std::dynamic_pointer_cast<FooterDataSource>(this->customDataSource());
    }

    void setCustomDataSource(std::shared_ptr<typename Base::DataSourceType> dataSource) override {
        Base::setCustomDataSource(std::move(dataSource));
        if (auto footers = footerDataSource(); footers && !footers->configureFooter)
            footers->configureFooter = configureFooter_;
    }

    const std::function<void(FooterCell&)>& configureFooter() const { return configureFooter_; }
    void setConfigureFooter(std::function<void(FooterCell&)> configure) {
        configureFooter_ = std::move(configure);
        if (auto footers = footerDataSource()) footers->configureFooter = configureFooter_;
    }

protected:
    void setupDataSource() override { setCustomDataSource(FooterDataSource::make(*this)); }

private:
    std::function<void(FooterCell&)> configureFooter_;
};

/// A collection view whose sections have headers and footers.
template <class Cell, class HeaderCell, class FooterCell, class S>
    requires CellFor<Cell, S> && HeaderFor<HeaderCell, S> && FooterFor<FooterCell, S>
class CollectionViewWithHeaderAndFooter : public CollectionView<Cell, S> {
    using Base = CollectionView<Cell, S>;

public:
    using HeaderCellType = HeaderCell;
    using FooterCellType = FooterCell;
    using HeaderAndFooterDataSource = DataSourceWithHeaderAndFooter<S, Cell, HeaderCell, FooterCell>;
    using Base::Base;

    static std::shared_ptr<CollectionViewWithHeaderAndFooter> make(
        platform::ui::Rect frame, std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout,
        std::shared_ptr<S> source, bool useDiffs, bool shouldAnimateUpdate) {
        auto view =
            std::make_shared<CollectionViewWithHeaderAndFooter>(frame, std::move(layout), useDiffs, shouldAnimateUpdate);
        view->initialise(std::move(source));
        frittel::registerHeader<HeaderCell>(*view);
        frittel::registerFooter<FooterCell>(*view);
        return view;
    }
    [[noreturn]] static std::shared_ptr<CollectionViewWithHeaderAndFooter> fromCoder() {
        platform::fatalError(kInitCoderMessage);
    }

    std::shared_ptr<HeaderAndFooterDataSource> headerAndFooterDataSource() const {
        return std::dynamic_pointer_cast<HeaderAndFooterDataSource>(this->customDataSource());
    }

    void setCustomDataSource(std::shared_ptr<typename Base::DataSourceType> dataSource) override {
        Base::setCustomDataSource(std::move(dataSource));
        auto both = headerAndFooterDataSource();
        if (!both) return;
        if (configureHeader_ && !both->configureHeader) both->configureHeader = configureHeader_;
        if (!both->configureFooter) both->configureFooter = configureFooter_;
    }

    const std::function<void(HeaderCell&)>& configureHeader() const { return configureHeader_; }
    void setConfigureHeader(std::function<void(HeaderCell&)> configure) {
        configureHeader_ = std::move(configure);
        if (auto both = headerAndFooterDataSource()) both->configureHeader = configureHeader_;
    }
    const std::function<void(FooterCell&)>& configureFooter() const { return configureFooter_; }
    void setConfigureFooter(std::function<void(FooterCell&)> configure) {
        configureFooter_ = std::move(configure);
        if (auto both = headerAndFooterDataSource()) both->configureFooter = configureFooter_;
    }

protected:
    void setupDataSource() override { setCustomDataSource(HeaderAndFooterDataSource::make(*this)); }

private:
    std::function<void(HeaderCell&)> configureHeader_;
    std::function<void(FooterCell&)> configureFooter_;
};

}  // namespace frittel
