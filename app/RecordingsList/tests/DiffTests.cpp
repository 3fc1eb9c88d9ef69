// The collection diff: the documented cases (table path), a collection with
// its own start index, and the invariants over random lists on both the
// table path and the linear-space path.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "RecordingsList/Diff.hpp"

namespace {

using quorvo::recordings::commonSubsequence;
using quorvo::recordings::diff;
using quorvo::recordings::makeDiff;
using Ix = std::vector<std::ptrdiff_t>;
using Str = std::vector<std::string>;

TEST(CollectionDiff, DocumentedCases) {
    struct Case {
        const char* name;
        Str before, after;
        // common and removed hold positions in before, added holds positions in after.
        Ix common, added, removed;
    };
    // Several cases have more than one longest answer, and the table pins which one is chosen. For
    // "swapped", keeping either a or b would give length 1; the expected result keeps a (old 0),
    // removes b (old 1) and adds b (new 0).
    const std::vector<Case> cases{
        {"equal", {"a", "b", "c"}, {"a", "b", "c"}, {0, 1, 2}, {}, {}},
        {"empty old", {}, {"a", "b"}, {}, {0, 1}, {}},
        {"empty new", {"a", "b"}, {}, {}, {}, {0, 1}},
        {"both empty", {}, {}, {}, {}, {}},
        {"middle replaced", {"a", "b", "c"}, {"a", "c", "d"}, {0, 2}, {2}, {1}},
        {"swapped", {"a", "b"}, {"b", "a"}, {0}, {0}, {1}},
        {"shorter run matches as suffix", {"a", "a"}, {"a"}, {1}, {}, {0}},
        {"surrounded", {"x", "a", "y"}, {"a"}, {1}, {}, {0, 2}},
        {"appended page", {"a", "b"}, {"a", "b", "c", "d"}, {0, 1}, {2, 3}, {}},
        {"new at the top", {"b", "c"}, {"a", "b", "c"}, {0, 1}, {0}, {}},
        // Repeated elements: the backtrack removes before it adds.
        {"repeats", {"a", "b", "a"}, {"b", "a", "a"}, {0, 2}, {0}, {1}},
    };
    for (const auto& c : cases) {
        const auto d = diff(c.before, c.after);
        EXPECT_EQ(d.commonIndexes(), c.common) << c.name;
        EXPECT_EQ(d.addedIndexes(), c.added) << c.name;
        EXPECT_EQ(d.removedIndexes(), c.removed) << c.name;
        EXPECT_EQ(d, makeDiff(Str(c.before), Str(c.after))) << c.name;
    }
}

TEST(CollectionDiff, CommonSubsequence) {
    const Str abc{"a", "b", "c"};
    EXPECT_EQ(commonSubsequence(abc, abc), abc);
    EXPECT_TRUE(commonSubsequence(abc, Str{}).empty());
    // Order decides: a then b occurs in both lists, while c comes before them in the second and
    // could only match alone.
    EXPECT_EQ(commonSubsequence(abc, Str{"c", "a", "x", "b"}), (Str{"a", "b"}));
    // Any collection buildable from its elements.
    const std::vector<int> v{5, 1, 2, 9};
    // Both {1, 2} and {1, 9} have length 2, so this also pins the tie.
    EXPECT_EQ(commonSubsequence(v, std::vector<int>{1, 9, 2}), (std::vector<int>{1, 2}));
}

/// A collection whose indexes start at a given number.
struct Shifted {
    long start;
    std::vector<char> items;
    long startIndex() const { return start; }
    long endIndex() const { return start + long(items.size()); }
    // Valid only for startIndex() up to but excluding endIndex(), with no bounds check. With start
    // 10, index 12 reads items[2].
    char operator[](long index) const { return items[std::size_t(index - start)]; }
};

TEST(CollectionDiff, StartIndexesOfTheCollectionsGiven) {
    // The two start indexes differ so that a mix-up shows: a and c survive at old 5 and 7, b goes
    // from old 6, and d arrives at new 12, counted from 10.
    const auto d = diff(Shifted{5, {'a', 'b', 'c'}}, Shifted{10, {'a', 'c', 'd'}});
    EXPECT_EQ(d.common.startIndex, 5);
    EXPECT_EQ(d.removed.startIndex, 5);
    EXPECT_EQ(d.added.startIndex, 10);
    EXPECT_EQ(d.commonIndexes(), (std::vector<long>{5, 7}));
    EXPECT_EQ(d.removedIndexes(), (std::vector<long>{6}));
    EXPECT_EQ(d.addedIndexes(), (std::vector<long>{12}));
    // With no elements to take an index from, the start indexes must still come through.
    const auto empty = diff(Shifted{3, {}}, Shifted{8, {}});
    EXPECT_EQ(empty.common.startIndex, 3);
    EXPECT_EQ(empty.added.startIndex, 8);
    EXPECT_EQ(empty.removed.startIndex, 3);
}

// Reference answer computed apart from the code under test. t[i][j] is the length for the first i
// elements of a and first j of b; row and column 0 stay zero for empty prefixes. Time and memory
// grow with the product of the sizes, so keep inputs short.
std::size_t lcsLength(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its next round; where
// tells which round and path failed.
void expectInvariants(const std::vector<int>& a, const std::vector<int>& b, std::size_t tableLimit,
                      const std::string& where) {
    const auto d = diff(a, b, tableLimit);
    const auto& common = d.commonIndexes();
    const auto& removed = d.removedIndexes();
    const auto& added = d.addedIndexes();
    // is_sorted alone accepts equal neighbours such as 2, 2; adjacent_find rules them out, so the
    // indexes are strictly increasing.
    ASSERT_TRUE(std::is_sorted(common.begin(), common.end()) &&
                std::adjacent_find(common.begin(), common.end()) == common.end())
        << where;
    ASSERT_TRUE(std::is_sorted(removed.begin(), removed.end()) &&
                std::adjacent_find(removed.begin(), removed.end()) == removed.end())
        << where;
    ASSERT_TRUE(std::is_sorted(added.begin(), added.end()) &&
                std::adjacent_find(added.begin(), added.end()) == added.end())
        << where;
    // common and removed partition the old indexes.
    Ix all(common);
    all.insert(all.end(), removed.begin(), removed.end());
    std::sort(all.begin(), all.end());
    Ix expected(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) expected[i] = std::ptrdiff_t(i);
    ASSERT_EQ(all, expected) << where;
    // The survivors equal the new elements that are not added, in order.
    std::vector<int> survivors, kept;
    for (auto i : common) survivors.push_back(a[std::size_t(i)]);
    // k walks added in step with j, which relies on the ascending order checked above. For b = {3,
    // 1} and added = {0}, 3 is skipped and kept becomes {1}.
    for (std::size_t j = 0, k = 0; j < b.size(); ++j) {
        if (k < added.size() && added[k] == std::ptrdiff_t(j))
            ++k;
        else
            kept.push_back(b[j]);
    }
    ASSERT_EQ(survivors, kept) << where;
    // A longest common subsequence.
    ASSERT_EQ(common.size(), lcsLength(a, b)) << where;
    ASSERT_EQ(added.size(), b.size() - common.size()) << where;
}

TEST(CollectionDiff, InvariantsOverRandomListsOnBothPaths) {
    // The fixed seed, with plain remainders instead of library distributions, repeats the same
    // lists on each run, so a reported round can be reproduced.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 3000; ++round) {
        // One to eight distinct values over lists of 0 to 39 elements give many repeats, and so
        // many ties, as well as empty lists.
        const int alphabet = 1 + int(rng() % 8);
        const auto randomList = [&] {
            std::vector<int> v(rng() % 40);
            for (auto& x : v) x = int(rng() % unsigned(alphabet));
            return v;
        };
        auto a = randomList();
        auto b = round % 3 == 0 ? a : randomList();
        if (round % 3 == 0) {  // a few edits of the same list
            // The emptiness check also prevents a remainder by zero when a is shorter than three
            // elements.
            for (int e = 0; e < 3 && !b.empty(); ++e) b.erase(b.begin() + long(rng() % b.size()));
            // Random elements stay below alphabet, so this value is never in a and has to be
            // reported as added. The + 1 allows insertion at the end and into an empty list.
            b.insert(b.begin() + long(rng() % (b.size() + 1)), alphabet);
        }
        const auto where = "round " + std::to_string(round);
        expectInvariants(a, b, quorvo::recordings::kTableCellLimit, where + " table");
        expectInvariants(a, b, 0, where + " linear");
    }
}

TEST(CollectionDiff, LargeListsTakeTheLinearPath) {
    // 10,000 calls with 1 % of them replaced and a page prepended: far over
    // the table's limit, still exact.
    std::vector<int> a(10'000), b;
    for (int i = 0; i < 10'000; ++i) a[std::size_t(i)] = i;
    for (int i = 0; i < 50; ++i) b.push_back(20'000 + i);
    // Replaces 7, 107, up to 9907, 100 elements in all. The new values, like the prepended ones,
    // lie outside 0 to 9999 and cannot match by accident, which leaves 9,900 common and 50 + 100
    // added.
    for (int i = 0; i < 10'000; ++i) b.push_back(i % 100 == 7 ? 30'000 + i : i);
    const auto d = diff(a, b);
    EXPECT_EQ(d.commonIndexes().size(), 9'900u);
    EXPECT_EQ(d.removedIndexes().size(), 100u);
    EXPECT_EQ(d.addedIndexes().size(), 150u);
    EXPECT_EQ(d.removedIndexes().front(), 7);
    // Entries 0 to 49 are the prepended page; the next is the replacement for old index 7, moved
    // by 50 to 57.
    EXPECT_EQ(d.addedIndexes()[50], 57);
}

}  // namespace
