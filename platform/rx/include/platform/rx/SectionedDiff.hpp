#pragma once
// The changes between two arrays of sections, for an animated table: each
// section and each row has an identity (rows unique across all sections) and
// rows can be compared for equality. Matching is Heckel's: by identity, in
// order, repeated identities paired first to first. Moves are kept minimal:
// of the rows (or sections) that stay together, those in the longest run
// that keeps its relative order are not reported as moved.
//
// How to read the result, as a table's batch update takes it:
//  - deleted sections and rows use old positions, inserted ones new
//    positions, moves go from the old position to the new one;
//  - rows of deleted or inserted sections are not listed: they go and come
//    with their section; a row that leaves a deleted section for a kept one
//    is an insertion, one that leaves a kept section for a new one a deletion;
//  - a kept row whose content changed (same identity, no longer equal) is
//    listed in updatedItems at its old position, and in movedItems as well
//    when it also moved: reconfigure it at its new position after the moves.
//    updatedItemsAfter lists the same rows at their new positions, in new
//    order (what a refresh after the batch takes).
#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <type_traits>
#include <optional>
#include <utility>
#include <vector>

namespace platform::rx {

struct ItemPosition {
    std::size_t section = 0;
    std::size_t item = 0;
    friend bool operator==(const ItemPosition&, const ItemPosition&) = default;
};

struct ItemMove {
    ItemPosition from;
    ItemPosition to;
    friend bool operator==(const ItemMove&, const ItemMove&) = default;
};

struct IndexMove {
    std::size_t from = 0;
    std::size_t to = 0;
    friend bool operator==(const IndexMove&, const IndexMove&) = default;
};

struct SectionedChanges {
    std::vector<std::size_t> deletedSections;
    std::vector<std::size_t> insertedSections;
    std::vector<IndexMove> movedSections;
    std::vector<ItemPosition> deletedItems;
    std::vector<ItemPosition> insertedItems;
    std::vector<ItemMove> movedItems;
    std::vector<ItemPosition> updatedItems;
    std::vector<ItemPosition> updatedItemsAfter;

    bool empty() const {
        return deletedSections.empty() && insertedSections.empty() && movedSections.empty() &&
               deletedItems.empty() && insertedItems.empty() && movedItems.empty() && updatedItems.empty();
    }
};

namespace detail {

/// For each new element, the old index it is matched to (by identity, in
/// order; the n-th repeat of an identity in the new list takes its n-th
/// occurrence in the old list).
/// An open-addressing table from an identity to the next unmatched old
/// occurrence of it (one allocation); the occurrences of one identity are
/// chained in order through `nextSame`.
template <class Id>
class OccurrenceTable {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    explicit OccurrenceTable(const std::vector<Id>& oldIds) : oldIds_(oldIds), nextSame_(oldIds.size(), none) {
        std::size_t capacity = 16;
        while (capacity < oldIds.size() * 2) capacity *= 2;
        mask_ = capacity - 1;
        first_.assign(capacity, none);
        cursor_.assign(capacity, none);
        for (std::size_t j = oldIds.size(); j-- > 0;) {
            const std::size_t at = slot(oldIds[j]);
            if (first_[at] != none) nextSame_[j] = cursor_[at];
            first_[at] = j;
            cursor_[at] = j;
        }
    }

    /// The next unmatched old occurrence of the identity, taken.
    std::optional<std::size_t> take(const Id& id) {
        const std::size_t at = slot(id);
        if (first_[at] == none || cursor_[at] == none) return std::nullopt;
        const std::size_t found = cursor_[at];
        cursor_[at] = nextSame_[found];
        return found;
    }

private:
    std::size_t slot(const Id& id) const {
        std::size_t h = std::hash<Id>{}(id) * 0x9E3779B97F4A7C15ull;
        std::size_t at = (h ^ (h >> 29)) & mask_;
        while (first_[at] != none && !(oldIds_[first_[at]] == id)) at = (at + 1) & mask_;
        return at;
    }

    const std::vector<Id>& oldIds_;
    std::vector<std::size_t> nextSame_;
    std::vector<std::size_t> first_;
    std::vector<std::size_t> cursor_;
    std::size_t mask_ = 0;
};

template <class Id>
std::vector<std::optional<std::size_t>> heckelMatch(const std::vector<Id>& oldIds, const std::vector<Id>& newIds) {
    OccurrenceTable<Id> table(oldIds);
    std::vector<std::optional<std::size_t>> matched(newIds.size());
    for (std::size_t i = 0; i < newIds.size(); ++i) matched[i] = table.take(newIds[i]);
    return matched;
}

/// Marks the elements of `keys` that lie on one longest strictly increasing
/// subsequence (O(n log n)).
inline std::vector<bool> longestIncreasingRun(const std::vector<std::size_t>& keys) {
    std::vector<std::size_t> tails;  // indices into keys
    std::vector<std::optional<std::size_t>> previous(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        auto at = std::lower_bound(tails.begin(), tails.end(), keys[k],
                                   [&](std::size_t t, std::size_t key) { return keys[t] < key; });
        if (at != tails.begin()) {
            previous[k] = *(at - 1);
        }
        if (at == tails.end()) {
            tails.push_back(k);
        } else {
            *at = k;
        }
    }
    std::vector<bool> onRun(keys.size(), false);
    std::optional<std::size_t> k = tails.empty() ? std::nullopt : std::optional(tails.back());
    while (k) {
        onRun[*k] = true;
        k = previous[*k];
    }
    return onRun;
}

}  // namespace detail

/// Differences between `before` and `after`.
///   sectionId(section) -> hashable identity; items(section) -> the rows;
///   itemId(row) -> hashable identity; itemEqual(a, b) -> same content;
///   sharedRows(oldSection, newSection) -> how many leading rows the new
///   section holds unchanged from the old one of the same identity, known
///   by the caller (for example the same stored rows): those rows are
///   neither matched nor compared, so a section that grew at its end costs
///   the rows it gained. A count the caller cannot vouch for must be 0.
template <class Section, class SectionId, class Items, class ItemId, class ItemEqual, class SharedRows>
SectionedChanges differencesForSectionedView(const std::vector<Section>& before, const std::vector<Section>& after,
                                             SectionId sectionId, Items items, ItemId itemId, ItemEqual itemEqual,
                                             SharedRows sharedRows) {
    using SId = std::decay_t<std::invoke_result_t<SectionId&, const Section&>>;
    SectionedChanges changes;

    // Sections.
    std::vector<SId> oldSectionIds, newSectionIds;
    for (const auto& s : before) oldSectionIds.push_back(sectionId(s));
    for (const auto& s : after) newSectionIds.push_back(sectionId(s));
    const auto sectionMatch = detail::heckelMatch(oldSectionIds, newSectionIds);
    std::vector<std::optional<std::size_t>> newSectionOf(before.size());
    std::vector<std::size_t> keptOldSections;  // old index per kept section, in new order
    std::vector<std::size_t> keptNewSections;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (sectionMatch[i]) {
            newSectionOf[*sectionMatch[i]] = i;
            keptOldSections.push_back(*sectionMatch[i]);
            keptNewSections.push_back(i);
        } else {
            changes.insertedSections.push_back(i);
        }
    }
    for (std::size_t j = 0; j < before.size(); ++j) {
        if (!newSectionOf[j]) changes.deletedSections.push_back(j);
    }
    const auto sectionsInOrder = detail::longestIncreasingRun(keptOldSections);
    for (std::size_t k = 0; k < keptOldSections.size(); ++k) {
        if (!sectionsInOrder[k]) changes.movedSections.push_back({keptOldSections[k], keptNewSections[k]});
    }

    // Rows of kept sections, matched across all of them.
    using Row = std::decay_t<decltype(*std::begin(items(std::declval<const Section&>())))>;
    using IId = std::decay_t<std::invoke_result_t<ItemId&, const Row&>>;
    // The leading rows each kept section shares with its old self stay
    // where they are, unchanged: only the rows after them are matched.
    std::vector<std::size_t> unchangedRows(after.size(), 0);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!sectionMatch[i]) continue;
        const Section& old = before[*sectionMatch[i]];
        unchangedRows[i] = std::min({std::size_t(sharedRows(old, after[i])), std::size_t(std::size(items(old))),
                                     std::size_t(std::size(items(after[i])))});
    }
    std::vector<IId> oldRowIds, newRowIds;
    std::vector<ItemPosition> oldRows, newRows;
    for (std::size_t j = 0; j < before.size(); ++j) {
        if (!newSectionOf[j]) continue;
        const auto& rows = items(before[j]);
        for (std::size_t r = unchangedRows[*newSectionOf[j]]; r < rows.size(); ++r) {
            oldRowIds.push_back(itemId(rows[r]));
            oldRows.push_back({j, r});
        }
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!sectionMatch[i]) continue;
        const auto& rows = items(after[i]);
        for (std::size_t r = unchangedRows[i]; r < rows.size(); ++r) {
            newRowIds.push_back(itemId(rows[r]));
            newRows.push_back({i, r});
        }
    }
    const auto rowMatch = detail::heckelMatch(oldRowIds, newRowIds);
    std::vector<bool> oldRowKept(oldRows.size(), false);

    // Per new section: rows that came from its own old section, in new order;
    // the longest run of them keeping their old order stays in place.
    std::vector<bool> rowMoved(newRows.size(), false);
    {
        std::size_t start = 0;
        while (start < newRows.size()) {
            std::size_t end = start;
            while (end < newRows.size() && newRows[end].section == newRows[start].section) ++end;
            const std::size_t oldSection = *sectionMatch[newRows[start].section];
            std::vector<std::size_t> keys, at;
            for (std::size_t n = start; n < end; ++n) {
                if (!rowMatch[n]) continue;
                const ItemPosition from = oldRows[*rowMatch[n]];
                if (from.section == oldSection) {
                    keys.push_back(from.item);
                    at.push_back(n);
                } else {
                    rowMoved[n] = true;
                }
            }
            const auto inOrder = detail::longestIncreasingRun(keys);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (!inOrder[k]) rowMoved[at[k]] = true;
            }
            start = end;
        }
    }

    for (std::size_t n = 0; n < newRows.size(); ++n) {
        if (!rowMatch[n]) {
            changes.insertedItems.push_back(newRows[n]);
            continue;
        }
        const std::size_t o = *rowMatch[n];
        oldRowKept[o] = true;
        const ItemPosition from = oldRows[o];
        if (rowMoved[n]) changes.movedItems.push_back({from, newRows[n]});
        const auto& oldSectionRows = items(before[from.section]);
        const auto& newSectionRows = items(after[newRows[n].section]);
        if (!itemEqual(oldSectionRows[from.item], newSectionRows[newRows[n].item])) {
            changes.updatedItems.push_back(from);
            changes.updatedItemsAfter.push_back(newRows[n]);
        }
    }
    for (std::size_t o = 0; o < oldRows.size(); ++o) {
        if (!oldRowKept[o]) changes.deletedItems.push_back(oldRows[o]);
    }
    std::sort(changes.updatedItems.begin(), changes.updatedItems.end(),
              [](const ItemPosition& a, const ItemPosition& b) {
                  return a.section != b.section ? a.section < b.section : a.item < b.item;
              });
    return changes;
}

/// The same, with every row matched (no rows known unchanged).
template <class Section, class SectionId, class Items, class ItemId, class ItemEqual>
SectionedChanges differencesForSectionedView(const std::vector<Section>& before, const std::vector<Section>& after,
                                             SectionId sectionId, Items items, ItemId itemId, ItemEqual itemEqual) {
    return differencesForSectionedView(before, after, std::move(sectionId), std::move(items), std::move(itemId),
                                       std::move(itemEqual), [](const Section&, const Section&) { return 0; });
}

}  // namespace platform::rx
