/*
 * Checks a batch of list changes against the counts before and after it, then works out where each
 * surviving section and row ends up. resolve() handles sections first, because row changes are
 * matched through the section map, and stops with a fatal error on an out-of-range index or counts
 * that do not add up. Its Result answers two questions: map() follows an old index path to its new
 * place, and isFresh() tells whether a new one needs new content.
 */
#include "ListUpdate.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Fatal.hpp"

namespace platform::ui {

bool ListUpdate::empty() const {
    return inserted_.empty() && deleted_.empty() && reloaded_.empty() && moves_.empty() &&
           insertedSections_.empty() && deletedSections_.empty() && reloadedSections_.empty() && sectionMoves_.empty();
}

// Translates the section first, then the row, giving nothing if either is gone. Row maps are keyed
// by the old section number and exist just where rows changed, so a missing map means the row
// keeps its number. That case returns the row without a range check.
std::optional<IndexPath> ListUpdate::Result::map(IndexPath old) const {
    if (old.section < 0 || old.section >= long(sectionMap.size())) return std::nullopt;
    const long s = sectionMap[std::size_t(old.section)];
    if (s < 0) return std::nullopt;
    auto it = rowMaps.find(old.section);
    if (it == rowMaps.end()) return IndexPath{s, old.row};
    if (old.row < 0 || old.row >= long(it->second.size())) return std::nullopt;
    const long r = it->second[std::size_t(old.row)];
    if (r < 0) return std::nullopt;
    return IndexPath{s, r};
}

// Looks things up by new numbers. A fresh section makes all its rows fresh; otherwise the row
// lists must be sorted for the binary search, which resolve() ensures.
bool ListUpdate::Result::isFresh(IndexPath p) const {
    if (freshSections.count(p.section)) return true;
    auto it = freshRows.find(p.section);
    return it != freshRows.end() && std::binary_search(it->second.begin(), it->second.end(), p.row);
}

namespace {

// Assigns survivors, in order, to the positions of [0, newCount) not taken;
// `gone` and `taken` are flags per old and new row, `fixed` old -> new.
std::vector<long> fill(long oldCount, long newCount, const std::vector<char>& gone, const std::vector<char>& taken,
                       const std::map<long, long>& fixed) {
    // Everything starts as -1, meaning gone. With four old rows, row 1 deleted and a row inserted
    // at 0, gone is {0,1,0,0} and taken is {1,0,0,0}, so the map becomes {1,-1,2,3}.
    std::vector<long> map(std::size_t(std::max(0L, oldCount)), -1);
    for (auto [from, to] : fixed)
        if (from >= 0 && from < oldCount) map[std::size_t(from)] = to;
    long next = 0;
    for (long old = 0; old < oldCount; ++old) {
        // Explicitly moved entries already have their target. Moving row 0 to 2 among three rows
        // gives {2,0,1}: the other two fill the free places in order.
        if ((std::size_t(old) < gone.size() && gone[std::size_t(old)]) || fixed.count(old)) continue;
        while (next < newCount && std::size_t(next) < taken.size() && taken[std::size_t(next)]) ++next;
        map[std::size_t(old)] = next < newCount ? next : -1;
        ++next;
    }
    return map;
}

void mark(std::vector<char>& flags, long count, long index) {
    // Flags are allocated on the first mark, so an empty vector means nothing is flagged, and
    // fill() reads it that way.
    if (flags.empty()) flags.assign(std::size_t(std::max(0L, count)), 0);
    if (index >= 0 && index < long(flags.size())) flags[std::size_t(index)] = 1;
}

template <class T>
void sortUnique(std::vector<T>& v) {
    // Skips the sort when the input is already in order; duplicates are adjacent by then and
    // collapse to one.
    if (!std::is_sorted(v.begin(), v.end())) std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

ListUpdate::Result ListUpdate::resolve(const std::vector<long>& before, const std::vector<long>& after,
                                       const ListWording& w) {
    const long oldSections = long(before.size());
    const long newSections = long(after.size());

    // Sections.
    for (long s : deletedSections_)
        if (s < 0 || s >= oldSections)
            fatalError(fmt::format("attempt to delete section {}, but there are only {} sections before the update", s,
                                   oldSections));
    for (long s : reloadedSections_)
        if (s < 0 || s >= oldSections)
            fatalError(fmt::format("attempt to delete section {}, but there are only {} sections before the update", s,
                                   oldSections));
    for (long s : insertedSections_)
        if (s < 0 || s >= newSections)
            fatalError(fmt::format("attempt to insert section {} but there are only {} sections after the update", s,
                                   newSections));
    for (auto [from, to] : sectionMoves_) {
        if (from < 0 || from >= oldSections)
            fatalError(fmt::format("attempt to move section {}, but there are only {} sections before the update",
                                   from, oldSections));
        if (to < 0 || to >= newSections)
            fatalError(fmt::format("attempt to move section {} to section {}, but there are only {} sections after "
                                   "the update",
                                   from, to, newSections));
    }
    // Moves and reloads leave the number of sections unchanged, so just insertions and deletions
    // count: 3 before, 2 inserted and 1 deleted must give 4.
    const long expectedSections = oldSections + long(insertedSections_.size()) - long(deletedSections_.size());
    if (newSections != expectedSections) {
        fatalError(fmt::format(
            "Invalid update: invalid number of sections. The number of sections contained in the {} after the update "
            "({}) must be equal to the number of sections contained in the {} before the update ({}), plus or minus "
            "the number of sections inserted or deleted ({} inserted, {} deleted).",
            w.container, newSections, w.container, oldSections, insertedSections_.size(), deletedSections_.size()));
    }

    Result result;
    {
        std::vector<char> gone(std::size_t(oldSections), 0), taken(std::size_t(newSections), 0);
        for (long s : deletedSections_) gone[std::size_t(s)] = 1;
        for (long s : reloadedSections_) gone[std::size_t(s)] = 1;
        for (long s : insertedSections_) taken[std::size_t(s)] = 1;
        for (long s : reloadedSections_)
            if (s < newSections) taken[std::size_t(s)] = 1;
        std::map<long, long> fixed;
        for (auto [from, to] : sectionMoves_) {
            fixed[from] = to;
            taken[std::size_t(to)] = 1;
        }
        result.sectionMap = fill(oldSections, newSections, gone, taken, fixed);
    }
    result.freshSections.insert(insertedSections_.begin(), insertedSections_.end());
    for (long s : reloadedSections_)
        if (s < newSections) result.freshSections.insert(s);

    // Sorting is needed by the binary search and by the grouping of insertions below. Removing
    // duplicates keeps an index path that was listed twice from being counted twice in the row
    // totals.
    sortUnique(inserted_);
    sortUnique(deleted_);
    sortUnique(reloaded_);
    const auto& inserted = inserted_;
    const auto& deleted = deleted_;
    const auto& reloaded = reloaded_;

    // Rows, per surviving old section.
    std::map<long, std::vector<char>> gone;      // old section -> flags per old row
    std::map<long, std::vector<char>> taken;     // new section -> flags per new row
    std::map<long, std::map<long, long>> fixed;  // old section -> old row -> new row (same section)
    // Insertions and arrivals are counted by new section number, deletions and departures by old,
    // matching the side each index path refers to.
    std::map<long, long> insertedIn, deletedFrom, movedIn, movedOut;
    auto oldCount = [&](long s) { return s >= 0 && s < oldSections ? before[std::size_t(s)] : 0; };
    auto newCount = [&](long s) { return s >= 0 && s < newSections ? after[std::size_t(s)] : 0; };
    auto checkOld = [&](IndexPath p, const char* verb) {
        const long count = oldCount(p.section);
        if (p.section < 0 || p.section >= oldSections || p.row < 0 || p.row >= count) {
            fatalError(fmt::format("attempt to {} {} {} from section {} which only contains {} {} before the update",
                                   verb, w.row, p.row, p.section, count, w.rows));
        }
    };
    auto checkNew = [&](IndexPath p, const char* verb) {
        const long count = newCount(p.section);
        if (p.section < 0 || p.section >= newSections || p.row < 0 || p.row >= count) {
            fatalError(fmt::format("attempt to {} {} {} into section {}, but there are only {} {} in section {} after "
                                   "the update",
                                   verb, w.row, p.row, p.section, count, w.rows, p.section));
        }
    };
    for (const IndexPath& p : deleted) {
        checkOld(p, "delete");
        mark(gone[p.section], oldCount(p.section), p.row);
        ++deletedFrom[p.section];
    }
    for (const IndexPath& p : reloaded) {
        checkOld(p, "delete");
        if (std::binary_search(deleted.begin(), deleted.end(), p))
            fatalError("attempt to delete and reload the same index path");
        mark(gone[p.section], oldCount(p.section), p.row);
        const long s = result.sectionMap[std::size_t(p.section)];
        if (s >= 0) {
            mark(taken[s], newCount(s), p.row);
            result.freshRows[s].push_back(p.row);
        }
    }
    // Sorted: the insertions of one section come together, in row order.
    for (auto from = inserted.begin(); from != inserted.end();) {
        const long s = from->section;
        const auto to = std::find_if(from, inserted.end(), [s](const IndexPath& p) { return p.section != s; });
        auto& fresh = result.freshRows[s];
        auto& flags = taken[s];
        fresh.reserve(fresh.size() + std::size_t(to - from));
        insertedIn[s] += long(to - from);
        for (; from != to; ++from) {
            checkNew(*from, "insert");
            mark(flags, newCount(s), from->row);
            fresh.push_back(from->row);
        }
    }
    for (auto [from, to] : moves_) {
        checkOld(from, "move");
        checkNew(to, "move");
        mark(taken[to.section], newCount(to.section), to.row);
        // Whether a move stays within its section is judged after section changes: with old
        // section 0 now at 1, a move from section 0 to section 1 stays inside and pins the row. A
        // source in a deleted section maps to -1 and so counts as a move between sections.
        const long mapped = result.sectionMap[std::size_t(from.section)];
        if (mapped == to.section) {
            fixed[from.section][from.row] = to.row;
        } else {
            // Moved to another section: the content goes with it, made again there.
            mark(gone[from.section], oldCount(from.section), from.row);
            ++movedOut[from.section];
            ++movedIn[to.section];
            result.freshRows[to.section].push_back(to.row);
        }
    }
    // Moves and reloads add rows out of order, so the lists are sorted again for isFresh().
    for (auto& [s, rows] : result.freshRows) sortUnique(rows);

    for (long old = 0; old < oldSections; ++old) {
        const long s = result.sectionMap[std::size_t(old)];
        // Deleted sections have no new count to compare, and fresh ones are rebuilt as a whole, so
        // neither needs a row check or a row map.
        if (s < 0 || result.freshSections.count(s)) continue;
        const long ins = insertedIn.count(s) ? insertedIn[s] : 0;
        const long del = deletedFrom.count(old) ? deletedFrom[old] : 0;
        const long in = movedIn.count(s) ? movedIn[s] : 0;
        const long out = movedOut.count(old) ? movedOut[old] : 0;
        // For example, 5 rows with 2 inserted, 1 deleted and 1 moved in must end as 7. Reloads do
        // not appear, as they leave the count alone.
        const long expected = before[std::size_t(old)] + ins - del + in - out;
        const long actual = after[std::size_t(s)];
        if (actual != expected) {
            fatalError(fmt::format(
                "Invalid update: invalid number of {} in section {}. The number of {} contained in an existing section "
                "after the update ({}) must be equal to the number of {} contained in that section before the update "
                "({}), plus or minus the number of {} inserted or deleted from that section ({} inserted, {} deleted) "
                "and plus or minus the number of {} moved into or out of that section ({} moved in, {} moved out).",
                w.rows, s, w.rows, actual, w.rows, before[std::size_t(old)], w.rows, ins, del, w.rows, in, out));
        }
        const bool changed = gone.count(old) || taken.count(s) || fixed.count(old);
        // No entry is stored for an untouched section, which map() reads as unchanged row numbers.
        if (!changed) continue;
        // Flags of the old section and of its new counterpart are paired here; an entry missing
        // from one of the maps is created empty, which fill() accepts.
        result.rowMaps[old] = fill(before[std::size_t(old)], actual, gone[old], taken[s], fixed[old]);
    }
    return result;
}

}  // namespace platform::ui
