#pragma once
// An animated sectioned data source for a table: it keeps the sections last
// bound, answers the table from them, and on every new array animates the
// difference (sections and rows deleted, inserted and moved in one batch,
// then rows whose content changed reloaded at their new positions). The
// first array, and every array while the table is in no window, reloads
// the table instead.
//
// A section type provides:
//   Identity identity() const;                       (hashable)
//   const Items& items() const;                      (a random-access range of Item)
//   static ItemIdentity itemIdentity(const Item&);   (hashable)
// and rows compare with Item's operator==. It may also provide
//   static std::size_t sharedItemCount(const Section& older, const Section& newer);
// the leading rows `newer` holds unchanged from `older` (the same stored
// rows): the update then matches only the rows after them, so a section
// that grew at its end costs the rows it gained.
//
//   auto source = std::make_shared<TableViewSectionedAnimatedDataSource<Section>>(
//       [](auto& source, TableView& table, IndexPath path, const Item& item) { return cell; });
//   items.subscribe([weakTable, source](const std::vector<Section>& s) { source->apply(*table, s); });
//   table->setDataSource(source);
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rx/SectionedDiff.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"

namespace platform::rx {

struct TableAnimationConfiguration {
    ui::TableViewRowAnimation insertAnimation = ui::TableViewRowAnimation::automatic;
    ui::TableViewRowAnimation reloadAnimation = ui::TableViewRowAnimation::automatic;
    ui::TableViewRowAnimation deleteAnimation = ui::TableViewRowAnimation::automatic;
};

template <class Section>
class TableViewSectionedAnimatedDataSource : public ui::TableViewDataSource {
public:
    using Item = typename std::decay_t<decltype(std::declval<const Section&>().items())>::value_type;
    using ConfigureCell = std::function<std::shared_ptr<ui::TableViewCell>(
        TableViewSectionedAnimatedDataSource&, ui::TableView&, ui::IndexPath, const Item&)>;

    explicit TableViewSectionedAnimatedDataSource(ConfigureCell configureCell,
                                                  TableAnimationConfiguration animations = {})
        : animationConfiguration(animations), configureCell_(std::move(configureCell)) {}

    TableAnimationConfiguration animationConfiguration;
    /// Whether a row can be edited (swipe actions need it); every row by default.
    std::function<bool(TableViewSectionedAnimatedDataSource&, ui::IndexPath)> canEditRowAtIndexPath;

    const std::vector<Section>& sectionModels() const { return sections_; }
    const Section& operator[](long section) const { return sections_[std::size_t(section)]; }
    const Item& operator[](ui::IndexPath path) const {
        return sections_[std::size_t(path.section)].items()[std::size_t(path.row)];
    }

    /// The changes of the last animated update (empty after a reload).
    const SectionedChanges& lastChanges() const { return lastChanges_; }

    /// Shows `sections` in `table`: a reload the first time (or outside a
    /// window), an animated batch afterwards.
    void apply(ui::TableView& table, std::vector<Section> sections) {
        if (!applied_ || table.window() == nullptr) {
            applied_ = true;
            sections_ = std::move(sections);
            lastChanges_ = {};
            table.reloadData();
            return;
        }
        lastChanges_ = differencesForSectionedView(
            sections_, sections, [](const Section& s) { return s.identity(); },
            [](const Section& s) -> const auto& { return s.items(); },
            [](const Item& item) { return Section::itemIdentity(item); },
            [](const Item& a, const Item& b) { return a == b; },
            [](const Section& older, const Section& newer) -> std::size_t {
                if constexpr (requires { Section::sharedItemCount(older, newer); })
                    return Section::sharedItemCount(older, newer);
                else
                    return 0;
            });
        const auto& c = lastChanges_;
        if (c.deletedSections.empty() && c.insertedSections.empty() && c.movedSections.empty() &&
            c.deletedItems.empty() && c.insertedItems.empty() && c.movedItems.empty()) {
            sections_ = std::move(sections);
        } else {
            table.performBatchUpdates([&] {
                sections_ = std::move(sections);
                const auto& a = animationConfiguration;
                if (!c.deletedSections.empty()) table.deleteSections(toLongs(c.deletedSections), a.deleteAnimation);
                if (!c.insertedSections.empty()) table.insertSections(toLongs(c.insertedSections), a.insertAnimation);
                for (const auto& move : c.movedSections) table.moveSection(long(move.from), long(move.to));
                if (!c.deletedItems.empty()) table.deleteRows(toPaths(c.deletedItems), a.deleteAnimation);
                if (!c.insertedItems.empty()) table.insertRows(toPaths(c.insertedItems), a.insertAnimation);
                for (const auto& move : c.movedItems) table.moveRow(toPath(move.from), toPath(move.to));
            });
        }
        if (!c.updatedItemsAfter.empty()) table.reloadRows(toPaths(c.updatedItemsAfter), animationConfiguration.reloadAnimation);
    }

    long numberOfSections(ui::TableView&) override { return long(sections_.size()); }
    long numberOfRows(ui::TableView&, long section) override {
        return section >= 0 && std::size_t(section) < sections_.size() ? long(sections_[std::size_t(section)].items().size())
                                                                        : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override {
        return configureCell_(*this, table, path, (*this)[path]);
    }
    bool canEditRow(ui::TableView&, ui::IndexPath path) override {
        return canEditRowAtIndexPath ? canEditRowAtIndexPath(*this, path) : true;
    }
    bool canMoveRow(ui::TableView&, ui::IndexPath) override { return false; }

private:
    static std::vector<long> toLongs(const std::vector<std::size_t>& values) {
        return std::vector<long>(values.begin(), values.end());
    }
    static ui::IndexPath toPath(ItemPosition p) { return ui::IndexPath{long(p.section), long(p.item)}; }
    static std::vector<ui::IndexPath> toPaths(const std::vector<ItemPosition>& positions) {
        std::vector<ui::IndexPath> paths;
        paths.reserve(positions.size());
        for (const auto& p : positions) paths.push_back(toPath(p));
        return paths;
    }

    ConfigureCell configureCell_;
    std::vector<Section> sections_;
    SectionedChanges lastChanges_;
    bool applied_ = false;
};

}  // namespace platform::rx
