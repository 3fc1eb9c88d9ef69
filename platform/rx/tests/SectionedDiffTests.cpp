// The changes an animated sectioned table applies between two arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rx/SectionedDiff.hpp"

namespace platform::rx {
namespace {

struct Row {
    std::string id;
    int content = 0;
};
struct Section {
    std::string id;
    std::vector<Row> rows;
};

// Each character of rowIds becomes one row with that character as its id, so "abc" gives rows a, b
// and c, all with the same content.
Section section(std::string id, const std::string& rowIds, int content = 0) {
    Section s{std::move(id), {}};
    for (char c : rowIds) {
        s.rows.push_back({std::string(1, c), content});
    }
    return s;
}

// Rows and sections are matched by id; content is compared only to decide whether a matched row
// counts as updated.
SectionedChanges diff(const std::vector<Section>& before, const std::vector<Section>& after) {
    return differencesForSectionedView(
        before, after, [](const Section& s) { return s.id; }, [](const Section& s) { return s.rows; },
        [](const Row& r) { return r.id; }, [](const Row& a, const Row& b) { return a.content == b.content; });
}

// The rows of each new section that neither an insertion nor a move put
// there, in new order: a batch update is only consistent when these are the
// old section's kept, unmoved rows in their old order.
std::vector<std::vector<std::string>> rowsLeftInPlace(const std::vector<Section>& after,
                                                      const SectionedChanges& changes) {
    std::vector<std::vector<bool>> placed(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        placed[i].assign(after[i].rows.size(), false);
    }
    // An inserted section brings its rows along without listing them in insertedItems, so they are
    // marked as placed here.
    for (auto i : changes.insertedSections) placed[i].assign(after[i].rows.size(), true);
    for (const auto& p : changes.insertedItems) placed[p.section][p.item] = true;
    // The target of a move is given in new positions, its source in old ones; this table is
    // indexed by the new list.
    for (const auto& m : changes.movedItems) placed[m.to.section][m.to.item] = true;
    std::vector<std::vector<std::string>> result(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        for (std::size_t r = 0; r < after[i].rows.size(); ++r) {
            if (!placed[i][r]) result[i].push_back(after[i].rows[r].id);
        }
    }
    return result;
}

TEST(SectionedDiffTest, RelabellingARowIsAnUpdateInPlace) {
    auto before = std::vector{section("recording", "abc")};
    auto after = before;
    after[0].rows[1].content = 7;
    auto changes = diff(before, after);
    EXPECT_EQ(changes.updatedItems, (std::vector<ItemPosition>{{0, 1}}));
    EXPECT_TRUE(changes.insertedItems.empty());
    EXPECT_TRUE(changes.deletedItems.empty());
    EXPECT_TRUE(changes.movedItems.empty());
}

TEST(SectionedDiffTest, InsertsDeletesAndTheSmallestSetOfMoves) {
    // c moves to the front; a and b keep their order and are not reported.
    auto changes = diff({section("s", "abcd")}, {section("s", "cabe")});
    EXPECT_EQ(changes.movedItems, (std::vector<ItemMove>{{{0, 2}, {0, 0}}}));
    // This {0, 3} is where d stood in the old list, and the {0, 3} below is where e stands in the
    // new one: deletions count in old positions, insertions in new.
    EXPECT_EQ(changes.deletedItems, (std::vector<ItemPosition>{{0, 3}}));
    EXPECT_EQ(changes.insertedItems, (std::vector<ItemPosition>{{0, 3}}));
    EXPECT_TRUE(changes.updatedItems.empty());
}

TEST(SectionedDiffTest, KeptRowsNotMovedKeepTheirRelativeOrder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abcdef", "fedcba"}, {"abcdef", "badcfe"}, {"aabbc", "cbaab"}, {"abc", ""}, {"", "xyz"}, {"abcde", "eabxd"}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from + " -> " + to);
        auto before = std::vector{section("s", from)};
        auto after = std::vector{section("s", to)};
        auto changes = diff(before, after);
        // Unmoved, kept rows appear in the old order.
        std::vector<std::string> keptOld;
        std::vector<bool> gone(from.size(), false);
        // Deletions and move sources are in old positions, so what stays unmarked is the old
        // list's kept, unmoved rows.
        for (const auto& p : changes.deletedItems) gone[p.item] = true;
        for (const auto& m : changes.movedItems) gone[m.from.item] = true;
        for (std::size_t r = 0; r < from.size(); ++r) {
            if (!gone[r]) keptOld.push_back(std::string(1, from[r]));
        }
        EXPECT_EQ(rowsLeftInPlace(after, changes)[0], keptOld);
        // Each new row is inserted, left in place or moved, exactly one of these. For "abcde" to
        // "eabxd" that is x inserted, then a, b and d left, and e moved: 1 + 3 + 1 = 5.
        EXPECT_EQ(changes.insertedItems.size() + keptOld.size() + changes.movedItems.size(), to.size());
    }
}

TEST(SectionedDiffTest, SectionsAreMatchedByIdentityWhateverTheirRows) {
    auto before = std::vector{section("recording", "ab"), section("loading", "z")};
    auto after = std::vector{section("recording", "abc")};
    auto changes = diff(before, after);
    EXPECT_EQ(changes.deletedSections, std::vector<std::size_t>{1});
    EXPECT_TRUE(changes.deletedItems.empty());  // z goes with its section
    EXPECT_EQ(changes.insertedItems, (std::vector<ItemPosition>{{0, 2}}));

    // The reverse direction mirrors the first: the c that was inserted at item 2 is now deleted
    // from item 2, and the loading section is inserted rather than deleted.
    auto back = diff(after, before);
    EXPECT_EQ(back.insertedSections, std::vector<std::size_t>{1});
    EXPECT_EQ(back.deletedItems, (std::vector<ItemPosition>{{0, 2}}));
    EXPECT_TRUE(back.insertedItems.empty());  // z comes with its section
}

TEST(SectionedDiffTest, RowsMoveAcrossKeptSectionsAndSectionsMoveMinimally) {
    auto before = std::vector{section("A", "ab"), section("B", "cd"), section("C", "e")};
    auto after = std::vector{section("C", "e"), section("A", "a"), section("B", "cbd")};
    auto changes = diff(before, after);
    // Moving C from index 2 to 0 already yields the new order, so A and B, though their indexes
    // shift, are not reported.
    EXPECT_EQ(changes.movedSections, (std::vector<IndexMove>{{2, 0}}));
    // Row b leaves old section 0 (A) for new section 2 (B). Rows in the reordered sections that
    // keep their place among their neighbours are not listed as moves.
    EXPECT_EQ(changes.movedItems, (std::vector<ItemMove>{{{0, 1}, {2, 1}}}));
    EXPECT_TRUE(changes.insertedItems.empty());
    EXPECT_TRUE(changes.deletedItems.empty());
}

TEST(SectionedDiffTest, AMovedRowWhoseContentChangedIsAlsoUpdated) {
    auto before = std::vector{section("s", "abc")};
    auto after = std::vector{section("s", "cab")};
    after[0].rows[0].content = 1;
    auto changes = diff(before, after);
    EXPECT_EQ(changes.movedItems, (std::vector<ItemMove>{{{0, 2}, {0, 0}}}));
    // Row c appears in both lists of updates: at its old position, item 2, and at its new one,
    // item 0, besides being listed as a move.
    EXPECT_EQ(changes.updatedItems, (std::vector<ItemPosition>{{0, 2}}));
    EXPECT_EQ(changes.updatedItemsAfter, (std::vector<ItemPosition>{{0, 0}}));
    EXPECT_TRUE(diff(after, after).empty());
}

TEST(SectionedDiffTest, UpdatedRowsAlsoCarryTheirNewPositions) {
    auto before = std::vector{section("s", "xab")};
    auto after = std::vector{section("s", "abyz")};
    after[0].rows[1].content = 1;  // b changed; x left, y and z came
    auto changes = diff(before, after);
    // Removing x shifts b from item 2 to item 1 without a move, so its old and new positions
    // differ.
    EXPECT_EQ(changes.updatedItems, (std::vector<ItemPosition>{{0, 2}}));
    EXPECT_EQ(changes.updatedItemsAfter, (std::vector<ItemPosition>{{0, 1}}));
}

TEST(SectionedDiffTest, RepeatedIdentitiesPairInOrderAcrossManyRows) {
    // Many identities sharing the table, each repeated: the n-th repeat in
    // the new list takes the n-th occurrence in the old one.
    Section before{"s", {}}, after{"s", {}};
    // Content is the row number, so a wrong pairing would show up as an update: new row 150 has id
    // 50 and content 150, and equals only old row 150, not 50 or 250.
    for (int i = 0; i < 300; ++i) before.rows.push_back({std::to_string(i % 100), i});
    for (int i = 0; i < 200; ++i) after.rows.push_back({std::to_string(i % 100), i});
    auto changes = diff({before}, {after});
    EXPECT_TRUE(changes.insertedItems.empty());
    EXPECT_TRUE(changes.movedItems.empty());
    EXPECT_TRUE(changes.updatedItems.empty());
    // The new list uses up the first two occurrences of each id; the third ones, old rows 200 to
    // 299, are left over and deleted, listed with 200 first and 299 last.
    ASSERT_EQ(changes.deletedItems.size(), 100u);
    EXPECT_EQ(changes.deletedItems.front(), (ItemPosition{0, 200}));
    EXPECT_EQ(changes.deletedItems.back(), (ItemPosition{0, 299}));
}

// Rows the caller vouches are unchanged (a section that shares its leading
// rows with its old self) are neither matched nor compared, and the changes
// are those the full comparison finds: a section grown at its end costs the
// rows it gained.
TEST(SectionedDiffTest, LeadingRowsKnownUnchangedAreSkippedWithTheSameChanges) {
    struct Case {
        const char* name;
        std::vector<Section> before, after;
        // The counts follow the order of after, not of before: in the reordered case 2 belongs to
        // t and 4 to s.
        std::vector<std::size_t> shared;  // per new section
    };
    auto relabelledTail = std::vector{section("s", "abcdxy")};
    // Item 4 is x, the first row past the four shared ones, so the promise that those are
    // unchanged still holds.
    relabelledTail[0].rows[4].content = 3;
    const std::vector<Case> cases{
        {"a page at the end", {section("s", "abcd"), section("loading", "z")},
         {section("s", "abcdefg"), section("loading", "z")}, {4, 0}},
        {"the tail changed", {section("s", "abcdx")}, relabelledTail, {4}},
        {"a tail row moved and one went", {section("s", "abcdxyw")}, {section("s", "abcdyxv")}, {4}},
        {"a row left for another section", {section("s", "abcdx"), section("t", "m")},
         {section("s", "abcd"), section("t", "xm")}, {4, 0}},
        {"sections reordered", {section("s", "abcd"), section("t", "mn")},
         {section("t", "mno"), section("s", "abcde")}, {2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int compared = 0;
        const auto known = differencesForSectionedView(
            c.before, c.after, [](const Section& s) { return s.id; },
            [](const Section& s) -> const std::vector<Row>& { return s.rows; }, [](const Row& r) { return r.id; },
            [&](const Row& a, const Row& b) { return ++compared, a.content == b.content; },
            [&](const Section&, const Section& newer) {
                // The callback gets the sections and not their index, so the new section is looked
                // up by id to find its count.
                for (std::size_t i = 0; i < c.after.size(); ++i)
                    if (c.after[i].id == newer.id) return c.shared[i];
                return std::size_t(0);
            });
        const auto full = diff(c.before, c.after);
        EXPECT_EQ(known.deletedSections, full.deletedSections);
        EXPECT_EQ(known.insertedSections, full.insertedSections);
        EXPECT_EQ(known.movedSections, full.movedSections);
        EXPECT_EQ(known.deletedItems, full.deletedItems);
        EXPECT_EQ(known.insertedItems, full.insertedItems);
        EXPECT_EQ(known.movedItems, full.movedItems);
        EXPECT_EQ(known.updatedItems, full.updatedItems);
        EXPECT_EQ(known.updatedItemsAfter, full.updatedItemsAfter);
        std::size_t unsharedRows = 0;
        for (std::size_t i = 0; i < c.after.size(); ++i) unsharedRows += c.after[i].rows.size() - c.shared[i];
        // For the added page the limit is (7 - 4) + (1 - 0) = 4 comparisons. It is an upper bound
        // because an inserted row has no old row to be compared with.
        EXPECT_LE(std::size_t(compared), unsharedRows) << "only rows after the shared ones are compared";
    }
}

}  // namespace
}  // namespace platform::rx
