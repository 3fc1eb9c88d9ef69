#include "ListUpdate.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Fatal.hpp"

namespace platform::ui {

bool ListUpdate::empty() const {
    return inserted_.empty() && deleted_.empty() && reloaded_.empty() && moves_.empty() &&
           insertedSections_.empty() && deletedSections_.empty() && reloadedSections_.empty() && sectionMoves_.empty();
}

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

namespace {
// Assigns survivors, in order, to the positions of [0, count) not taken.
std::vector<long> fill(long oldCount, long newCount, const std::set<long>& gone, const std::set<long>& taken,
                       const std::map<long, long>& fixed) {
    std::vector<long> map(std::size_t(std::max(0L, oldCount)), -1);
    for (auto [from, to] : fixed)
        if (from >= 0 && from < oldCount) map[std::size_t(from)] = to;
    long next = 0;
    for (long old = 0; old < oldCount; ++old) {
        if (gone.count(old) || fixed.count(old)) continue;
        while (next < newCount && taken.count(next)) ++next;
        map[std::size_t(old)] = next < newCount ? next : -1;
        ++next;
    }
    return map;
}
}  // namespace

ListUpdate::Result ListUpdate::resolve(const std::vector<long>& before, const std::vector<long>& after,
                                       const ListWording& w) const {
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
        std::set<long> gone(deletedSections_.begin(), deletedSections_.end());
        gone.insert(reloadedSections_.begin(), reloadedSections_.end());
        std::set<long> taken(insertedSections_.begin(), insertedSections_.end());
        taken.insert(reloadedSections_.begin(), reloadedSections_.end());
        std::map<long, long> fixed;
        for (auto [from, to] : sectionMoves_) {
            fixed[from] = to;
            taken.insert(to);
        }
        result.sectionMap = fill(oldSections, newSections, gone, taken, fixed);
    }
    std::set<long> freshSections(insertedSections_.begin(), insertedSections_.end());
    freshSections.insert(reloadedSections_.begin(), reloadedSections_.end());
    for (long s : freshSections)
        for (long r = 0; r < after[std::size_t(s)]; ++r) result.fresh.insert({s, r});

    // Rows, per surviving old section.
    std::map<long, std::set<long>> gone;      // old section -> old rows
    std::map<long, std::set<long>> taken;     // new section -> new rows
    std::map<long, std::map<long, long>> fixed;  // old section -> old row -> new row (same section)
    std::map<long, long> movedIn, movedOut;   // new / old section
    auto checkOld = [&](IndexPath p, const char* verb) {
        const long count = p.section >= 0 && p.section < oldSections ? before[std::size_t(p.section)] : 0;
        if (p.section < 0 || p.section >= oldSections || p.row < 0 || p.row >= count) {
            fatalError(fmt::format("attempt to {} {} {} from section {} which only contains {} {} before the update",
                                   verb, w.row, p.row, p.section, count, w.rows));
        }
    };
    auto checkNew = [&](IndexPath p, const char* verb) {
        const long count = p.section >= 0 && p.section < newSections ? after[std::size_t(p.section)] : 0;
        if (p.section < 0 || p.section >= newSections || p.row < 0 || p.row >= count) {
            fatalError(fmt::format("attempt to {} {} {} into section {}, but there are only {} {} in section {} after "
                                   "the update",
                                   verb, w.row, p.row, p.section, count, w.rows, p.section));
        }
    };
    for (const IndexPath& p : deleted_) {
        checkOld(p, "delete");
        gone[p.section].insert(p.row);
    }
    for (const IndexPath& p : reloaded_) {
        checkOld(p, "delete");
        if (deleted_.count(p)) fatalError("attempt to delete and reload the same index path");
        gone[p.section].insert(p.row);
        const long s = result.sectionMap[std::size_t(p.section)];
        if (s >= 0) {
            taken[s].insert(p.row);
            result.fresh.insert({s, p.row});
        }
    }
    for (const IndexPath& p : inserted_) {
        checkNew(p, "insert");
        taken[p.section].insert(p.row);
        result.fresh.insert(p);
    }
    for (auto [from, to] : moves_) {
        checkOld(from, "move");
        checkNew(to, "move");
        taken[to.section].insert(to.row);
        const long mapped = result.sectionMap[std::size_t(from.section)];
        if (mapped == to.section) {
            fixed[from.section][from.row] = to.row;
        } else {
            gone[from.section].insert(from.row);
            ++movedOut[from.section];
            ++movedIn[to.section];
        }
    }

    for (long old = 0; old < oldSections; ++old) {
        const long s = result.sectionMap[std::size_t(old)];
        if (s < 0 || freshSections.count(s)) continue;
        long inserted = 0, deleted = 0;
        for (const IndexPath& p : inserted_) inserted += p.section == s;
        for (const IndexPath& p : deleted_) deleted += p.section == old;
        const long in = movedIn.count(s) ? movedIn[s] : 0;
        const long out = movedOut.count(old) ? movedOut[old] : 0;
        const long expected = before[std::size_t(old)] + inserted - deleted + in - out;
        const long actual = after[std::size_t(s)];
        if (actual != expected) {
            fatalError(fmt::format(
                "Invalid update: invalid number of {} in section {}. The number of {} contained in an existing section "
                "after the update ({}) must be equal to the number of {} contained in that section before the update "
                "({}), plus or minus the number of {} inserted or deleted from that section ({} inserted, {} deleted) "
                "and plus or minus the number of {} moved into or out of that section ({} moved in, {} moved out).",
                w.rows, s, w.rows, actual, w.rows, before[std::size_t(old)], w.rows, inserted, deleted, w.rows, in, out));
        }
        const bool changed = gone.count(old) || taken.count(s) || fixed.count(old);
        if (!changed) continue;
        result.rowMaps[old] = fill(before[std::size_t(old)], actual, gone[old], taken[s], fixed[old]);
    }
    // Rows moved between sections: their cells follow them.
    for (auto [from, to] : moves_) {
        const long mapped = result.sectionMap[std::size_t(from.section)];
        if (mapped != to.section) {
            auto& rows = result.rowMaps[from.section];
            if (rows.empty()) rows.assign(std::size_t(before[std::size_t(from.section)]), -1);
            // A cross-section move keeps its content but changes section: the
            // cell is made again at the new place.
            result.fresh.insert(to);
        }
    }
    return result;
}

}  // namespace platform::ui
