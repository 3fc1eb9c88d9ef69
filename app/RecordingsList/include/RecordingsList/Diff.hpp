#pragma once
// The difference between an old and a new ordered collection: which
// positions of the old one survive (`common`), which positions of the new one
// are new (`added`) and which positions of the old one are gone (`removed`).
// The recordings tables diff the calls they show against the store's new
// calls and, in one batch update of section 0, delete the removed rows and
// insert the added ones.
//
//   const auto d = quorvo::recordings::diff(shownCalls, newCalls);
//   table.performBatchUpdates([&] {
//       table.deleteRows(paths(d.removedIndexes()));
//       table.insertRows(paths(d.addedIndexes()));
//   });
//
// Algorithm: the common suffix, then the common prefix, are matched first
// (the suffix first, so a longer run of equal elements matches at its end);
// the changed middle is aligned by a longest-common-subsequence table whose
// backtrack prefers, in order, reporting an old element removed, a new
// element added, and a match. A middle whose table would exceed
// `kTableCellLimit` cells is aligned instead by Myers' linear-space
// algorithm over interned element ids (hashed when the elements are
// hashable): the common indexes are then still a longest common
// subsequence, but where several exist it may be another one than the
// table's. The added indexes come from one greedy pass over the new
// collection matching the surviving elements in order, so their number is
// always (new size − common size).
//
// Collections: any random-access range (indexes are zero-based row numbers,
// `startIndex` 0), or a type with `startIndex()`, `endIndex()` (one past
// the last) of an integral index type and `operator[](index)`. Pure
// functions: nothing is kept and any thread may call them.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvo::recordings {

/// Indexes of one collection (ascending) and that collection's start index.
template <class Index>
struct DiffIndexes {
    std::vector<Index> indexes;
    Index startIndex{};
    friend bool operator==(const DiffIndexes&, const DiffIndexes&) = default;
};

template <class Index = std::ptrdiff_t>
struct Diff {
    using IndexType = Index;
    DiffIndexes<Index> common;   ///< old indexes that survive; old start
    DiffIndexes<Index> added;    ///< new indexes that are new; new start
    DiffIndexes<Index> removed;  ///< old indexes that are gone; old start

    const std::vector<Index>& commonIndexes() const { return common.indexes; }
    const std::vector<Index>& addedIndexes() const { return added.indexes; }
    const std::vector<Index>& removedIndexes() const { return removed.indexes; }
    friend bool operator==(const Diff&, const Diff&) = default;
};

/// Middles larger than this many table cells are aligned by the
/// linear-space path.
inline constexpr std::size_t kTableCellLimit = std::size_t(1) << 20;

namespace diff_detail {

template <class C>
concept CustomIndexed = requires(const C& c) {
    { c.startIndex() } -> std::integral;
    { c.endIndex() } -> std::integral;
    c[c.startIndex()];
};

template <class C>
struct Access;

template <class C>
    requires(!CustomIndexed<C> && std::ranges::random_access_range<const C>)
struct Access<C> {
    using Index = std::ptrdiff_t;
    static Index start(const C&) { return 0; }
    static std::size_t size(const C& c) { return std::size_t(std::ranges::size(c)); }
    static decltype(auto) at(const C& c, std::size_t offset) { return std::ranges::begin(c)[std::ptrdiff_t(offset)]; }
};

template <CustomIndexed C>
struct Access<C> {
    using Index = std::remove_cvref_t<decltype(std::declval<const C&>().startIndex())>;
    static Index start(const C& c) { return c.startIndex(); }
    static std::size_t size(const C& c) { return std::size_t(c.endIndex() - c.startIndex()); }
    static decltype(auto) at(const C& c, std::size_t offset) { return c[Index(c.startIndex() + Index(offset))]; }
};

template <class T>
concept Hashable = requires(const T& v) {
    { std::hash<T>{}(v) } -> std::convertible_to<std::size_t>;
};

/// Matched offsets of the old middle (relative to the middle's start), by
/// the table: (n+1)×(m+1) cells, backtracked from the bottom-right corner.
template <class Eq>
void tableAlign(std::size_t n, std::size_t m, Eq&& eq, std::vector<std::size_t>& out) {
    const std::size_t w = m + 1;
    std::vector<std::uint32_t> t((n + 1) * w, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            t[(i + 1) * w + j + 1] =
                eq(i, j) ? t[i * w + j] + 1 : std::max(t[i * w + j + 1], t[(i + 1) * w + j]);
    const std::size_t first = out.size();
    std::size_t i = n, j = m;
    while (i > 0 && j > 0) {
        const auto cell = t[i * w + j];
        if (cell == t[(i - 1) * w + j]) {
            --i;
        } else if (cell == t[i * w + j - 1]) {
            --j;
        } else {
            out.push_back(i - 1);
            --i;
            --j;
        }
    }
    std::reverse(out.begin() + std::ptrdiff_t(first), out.end());
}

/// Myers' linear-space alignment (bisection at a point of an optimal
/// path) of a[aLo, aHi) with b[bLo, bHi); appends the matched offsets of a
/// in ascending order.
class Myers {
public:
    Myers(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
        : a_(a), b_(b), v1_(a.size() + b.size() + 4), v2_(v1_.size()) {}

    void align(std::size_t aLo, std::size_t aHi, std::size_t bLo, std::size_t bHi, std::vector<std::size_t>& out) {
        // Common prefix and suffix of this box.
        while (aLo < aHi && bLo < bHi && a_[aLo] == b_[bLo]) out.push_back(aLo++), ++bLo;
        std::size_t tail = 0;
        while (aLo < aHi - tail && bLo < bHi - tail && a_[aHi - tail - 1] == b_[bHi - tail - 1]) ++tail;
        const std::size_t aEnd = aHi - tail, bEnd = bHi - tail;
        if (aLo < aEnd && bLo < bEnd) {
            const auto [x, y] = bisect(aLo, aEnd, bLo, bEnd);
            // The split lies strictly inside the box (both ends differ);
            // a corner would not shrink the problem, so it ends the search.
            const bool corner = (x == aLo && y == bLo) || (x == aEnd && y == bEnd);
            if (!corner) {
                align(aLo, x, bLo, y, out);
                align(x, aEnd, y, bEnd, out);
            }
        }
        for (std::size_t x = aEnd; x < aHi; ++x) out.push_back(x);
    }

private:
    std::pair<std::size_t, std::size_t> bisect(std::size_t aLo, std::size_t aHi, std::size_t bLo, std::size_t bHi) {
        const long n = long(aHi - aLo), m = long(bHi - bLo);
        const long maxD = (n + m + 1) / 2;
        const long vOffset = maxD, vLength = 2 * maxD + 2;
        std::fill(v1_.begin(), v1_.begin() + vLength, -1);
        std::fill(v2_.begin(), v2_.begin() + vLength, -1);
        v1_[std::size_t(vOffset + 1)] = 0;
        v2_[std::size_t(vOffset + 1)] = 0;
        const long delta = n - m;
        const bool front = (delta % 2) != 0;
        const auto A = [&](long x) { return a_[aLo + std::size_t(x)]; };
        const auto B = [&](long y) { return b_[bLo + std::size_t(y)]; };
        const auto split = [&](long x, long y) { return std::pair{aLo + std::size_t(x), bLo + std::size_t(y)}; };
        long k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (long d = 0; d < maxD; ++d) {
            for (long k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const long k1o = vOffset + k1;
                long x1 = (k1 == -d || (k1 != d && v1_[std::size_t(k1o - 1)] < v1_[std::size_t(k1o + 1)]))
                              ? v1_[std::size_t(k1o + 1)]
                              : v1_[std::size_t(k1o - 1)] + 1;
                long y1 = x1 - k1;
                while (x1 < n && y1 < m && A(x1) == B(y1)) ++x1, ++y1;
                v1_[std::size_t(k1o)] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    const long k2o = vOffset + delta - k1;
                    if (k2o >= 0 && k2o < vLength && v2_[std::size_t(k2o)] != -1 && x1 >= n - v2_[std::size_t(k2o)])
                        return split(x1, y1);
                }
            }
            for (long k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const long k2o = vOffset + k2;
                long x2 = (k2 == -d || (k2 != d && v2_[std::size_t(k2o - 1)] < v2_[std::size_t(k2o + 1)]))
                              ? v2_[std::size_t(k2o + 1)]
                              : v2_[std::size_t(k2o - 1)] + 1;
                long y2 = x2 - k2;
                while (x2 < n && y2 < m && A(n - x2 - 1) == B(m - y2 - 1)) ++x2, ++y2;
                v2_[std::size_t(k2o)] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const long k1o = vOffset + delta - k2;
                    if (k1o >= 0 && k1o < vLength && v1_[std::size_t(k1o)] != -1) {
                        const long x1 = v1_[std::size_t(k1o)];
                        const long y1 = vOffset + x1 - k1o;
                        if (x1 >= n - x2) return split(x1, y1);
                    }
                }
            }
        }
        return split(0, 0);  // not reached: the paths meet by maxD
    }

    const std::vector<std::uint32_t>& a_;
    const std::vector<std::uint32_t>& b_;
    std::vector<long> v1_, v2_;
};

/// Ids for the elements of two middles: equal elements get equal ids.
template <class C, class D>
void intern(const C& a, std::size_t aFrom, std::size_t n, const D& b, std::size_t bFrom, std::size_t m,
            std::vector<std::uint32_t>& ia, std::vector<std::uint32_t>& ib) {
    using Acc = Access<C>;
    using T = std::remove_cvref_t<decltype(Acc::at(a, 0))>;
    ia.resize(n);
    ib.resize(m);
    if constexpr (Hashable<T>) {
        struct H {
            std::size_t operator()(const T* v) const { return std::hash<T>{}(*v); }
        };
        struct E {
            bool operator()(const T* x, const T* y) const { return *x == *y; }
        };
        std::unordered_map<const T*, std::uint32_t, H, E> ids;
        ids.reserve(n + m);
        auto id = [&](const T& v) { return ids.try_emplace(&v, std::uint32_t(ids.size())).first->second; };
        for (std::size_t i = 0; i < n; ++i) ia[i] = id(Acc::at(a, aFrom + i));
        for (std::size_t j = 0; j < m; ++j) ib[j] = id(Acc::at(b, bFrom + j));
    } else {
        // Elements that only compare for equality: a list of distinct
        // representatives (quadratic in the number of distinct elements).
        std::vector<const T*> reps;
        auto id = [&](const T& v) {
            for (std::size_t r = 0; r < reps.size(); ++r)
                if (*reps[r] == v) return std::uint32_t(r);
            reps.push_back(&v);
            return std::uint32_t(reps.size() - 1);
        };
        for (std::size_t i = 0; i < n; ++i) ia[i] = id(Acc::at(a, aFrom + i));
        for (std::size_t j = 0; j < m; ++j) ib[j] = id(Acc::at(b, bFrom + j));
    }
}

}  // namespace diff_detail

/// The diff of `oldCollection` with `newCollection` (see the top of this
/// file); middles of more than `tableCellLimit` table cells take the
/// linear-space path.
template <class C>
    requires requires { typename diff_detail::Access<C>::Index; }
auto diff(const C& oldCollection, const C& newCollection, std::size_t tableCellLimit = kTableCellLimit) {
    using Acc = diff_detail::Access<C>;
    using Index = typename Acc::Index;
    const C& a = oldCollection;
    const C& b = newCollection;
    const std::size_t n = Acc::size(a), m = Acc::size(b);

    std::size_t s = 0;  // common suffix
    while (s < n && s < m && Acc::at(a, n - 1 - s) == Acc::at(b, m - 1 - s)) ++s;
    std::size_t p = 0;  // common prefix of the rest
    while (p < n - s && p < m - s && Acc::at(a, p) == Acc::at(b, p)) ++p;

    std::vector<std::size_t> common;  // offsets into a
    common.reserve(std::min(n, m));
    for (std::size_t i = 0; i < p; ++i) common.push_back(i);
    const std::size_t nm = n - p - s, mm = m - p - s;
    if (nm > 0 && mm > 0) {
        const std::size_t before = common.size();
        if ((nm + 1) <= tableCellLimit / (mm + 1)) {
            diff_detail::tableAlign(
                nm, mm, [&](std::size_t i, std::size_t j) { return Acc::at(a, p + i) == Acc::at(b, p + j); }, common);
        } else {
            std::vector<std::uint32_t> ia, ib;
            diff_detail::intern(a, p, nm, b, p, mm, ia, ib);
            diff_detail::Myers(ia, ib).align(0, nm, 0, mm, common);
        }
        for (std::size_t k = before; k < common.size(); ++k) common[k] += p;
    }
    for (std::size_t i = n - s; i < n; ++i) common.push_back(i);

    Diff<Index> result;
    const Index aStart = Acc::start(a), bStart = Acc::start(b);
    result.common.startIndex = aStart;
    result.removed.startIndex = aStart;
    result.added.startIndex = bStart;
    result.common.indexes.reserve(common.size());
    for (auto i : common) result.common.indexes.push_back(Index(aStart + Index(i)));
    result.removed.indexes.reserve(n - common.size());
    for (std::size_t i = 0, c = 0; i < n; ++i) {
        if (c < common.size() && common[c] == i)
            ++c;
        else
            result.removed.indexes.push_back(Index(aStart + Index(i)));
    }
    // The surviving elements, matched in order against the new collection.
    result.added.indexes.reserve(m - std::min(m, common.size()));
    std::size_t q = 0;
    for (std::size_t j = 0; j < m; ++j) {
        if (q < common.size() && Acc::at(a, common[q]) == Acc::at(b, j))
            ++q;
        else
            result.added.indexes.push_back(Index(bStart + Index(j)));
    }
    return result;
}

/// The receiver's elements at the common indexes of its diff with `other`:
/// a longest common subsequence, as a new collection of the same type.
template <class C>
C commonSubsequence(const C& collection, const C& other) {
    using Acc = diff_detail::Access<C>;
    const auto d = diff(collection, other);
    std::vector<std::remove_cvref_t<decltype(Acc::at(collection, 0))>> elements;
    elements.reserve(d.commonIndexes().size());
    for (auto index : d.commonIndexes()) elements.push_back(Acc::at(collection, std::size_t(index - d.common.startIndex)));
    if constexpr (std::is_same_v<C, decltype(elements)>)
        return elements;
    else
        return C(elements.begin(), elements.end());
}

/// A `Diff` built from an old and a new collection (both consumed): the
/// same as `diff(oldCollection, newCollection)`.
template <class C>
auto makeDiff(C&& oldCollection, C&& newCollection) {
    const std::remove_cvref_t<C> a(std::forward<C>(oldCollection)), b(std::forward<C>(newCollection));
    return diff(a, b);
}

}  // namespace quorvo::recordings
