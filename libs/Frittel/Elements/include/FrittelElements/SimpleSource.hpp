#pragma once
// Sources of one section (with optional header and footer models) that
// diff themselves, and the sectioned source that does not.
//
//   auto source = std::make_shared<frittel::SimpleSource<Row>>(std::vector<Row>{a, b});
//   auto next = std::make_shared<frittel::SimpleSource<Row>>(std::vector<Row>{a, b, c});
//   next->diff(*source);   // inserts (0, 2)
//
// Items of a simple source are Diffable: equality-comparable and hashable.
// An item's diff identity is its hash value; items of the same identity are
// matched (in order, Heckel's way) and compared by content: a matched item
// that is no longer equal is an update. Header and footer models take no
// part in the diff. Sectioned sources have no diff: asking for one stops
// the process, so a collection view shows them with diffs switched off.
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "FrittelElements/FatalMessages.hpp"
#include "FrittelElements/Source.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/rx/SectionedDiff.hpp"

namespace frittel {

template <class T>
concept Diffable = std::equality_comparable<T> && requires(const T& item) {
    { std::hash<T>{}(item) } -> std::convertible_to<std::size_t>;
};

namespace detail {
/// The diff of two item lists of one section: Heckel matching by identity
/// (the hash value) and content comparison (equality).
template <class T>
DiffWithIndexPath diffItems(const std::vector<T>& before, const std::vector<T>& after) {
    struct Section {
        const std::vector<T>* items;
    };
    const std::vector<Section> oldSections{{&before}}, newSections{{&after}};
    const auto changes = platform::rx::differencesForSectionedView(
        oldSections, newSections, [](const Section&) { return 0; },
        [](const Section& s) -> const std::vector<T>& { return *s.items; },
        [](const T& item) { return std::hash<T>{}(item); }, [](const T& a, const T& b) { return a == b; });
    DiffWithIndexPath diff;
    const auto path = [](platform::rx::ItemPosition p) { return platform::ui::IndexPath{0, long(p.item)}; };
    diff.deletes.reserve(changes.deletedItems.size());
    for (auto p : changes.deletedItems) diff.deletes.push_back(path(p));
    diff.inserts.reserve(changes.insertedItems.size());
    for (auto p : changes.insertedItems) diff.inserts.push_back(path(p));
    diff.moves.reserve(changes.movedItems.size());
    for (const auto& m : changes.movedItems) diff.moves.push_back({path(m.from), path(m.to)});
    diff.updates.reserve(changes.updatedItemsAfter.size());
    for (auto p : changes.updatedItemsAfter) diff.updates.push_back(path(p));
    return diff;
}
}  // namespace detail

/// One section of items.
template <Diffable T>
class SimpleSource {
public:
    using SourceType = T;

    explicit SimpleSource(std::vector<T> items) : items(std::move(items)) {}
    virtual ~SimpleSource() = default;

    long numberOfSections() const { return 1; }
    long numberOfItems(long section) const { return section == 0 ? long(items.size()) : 0; }
    std::optional<T> item(long section, long row) const {
        if (section != 0 || row < 0 || row >= long(items.size())) return std::nullopt;
        return items[std::size_t(row)];
    }
    /// The changes from `older` to this source (items only).
    DiffWithIndexPath diff(const SimpleSource& older) const { return detail::diffItems(older.items, items); }

    std::vector<T> items;
};

template <Diffable T, std::equality_comparable H>
class SimpleSourceWithHeader : public SimpleSource<T> {
public:
    using HeaderDataType = H;
    SimpleSourceWithHeader(std::vector<T> items, std::optional<H> headerModel)
        : SimpleSource<T>(std::move(items)), headerModel(std::move(headerModel)) {}
    std::optional<H> headerModel;
};

template <Diffable T, std::equality_comparable F>
class SimpleSourceWithFooter : public SimpleSource<T> {
public:
    using FooterDataType = F;
    SimpleSourceWithFooter(std::vector<T> items, std::optional<F> footerModel)
        : SimpleSource<T>(std::move(items)), footerModel(std::move(footerModel)) {}
    std::optional<F> footerModel;
};

template <Diffable T, std::equality_comparable H, std::equality_comparable F>
class SimpleSourceWithHeaderAndFooter : public SimpleSource<T> {
public:
    using HeaderDataType = H;
    using FooterDataType = F;
    SimpleSourceWithHeaderAndFooter(std::vector<T> items, std::optional<H> headerModel, std::optional<F> footerModel)
        : SimpleSource<T>(std::move(items)), headerModel(std::move(headerModel)), footerModel(std::move(footerModel)) {}
    std::optional<H> headerModel;
    std::optional<F> footerModel;
};

/// Several sections; no diff (shown with diffs switched off).
template <std::equality_comparable T>
class SourceWithSections {
public:
    using SourceType = T;

    explicit SourceWithSections(std::vector<std::vector<T>> items) : items(std::move(items)) {}
    virtual ~SourceWithSections() = default;

    long numberOfSections() const { return long(items.size()); }
    long numberOfItems(long section) const {
        if (section < 0 || section >= long(items.size())) return 0;
        return long(items[std::size_t(section)].size());
    }
    std::optional<T> item(long section, long row) const {
        if (section < 0 || section >= long(items.size())) return std::nullopt;
        const auto& rows = items[std::size_t(section)];
        if (row < 0 || row >= long(rows.size())) return std::nullopt;
        return rows[std::size_t(row)];
    }
    /// Not supported: stops the process.
    [[noreturn]] DiffWithIndexPath diff(const SourceWithSections&) const { platform::fatalError(kSectionsDiffMessage); }

    std::vector<std::vector<T>> items;
};

}  // namespace frittel
