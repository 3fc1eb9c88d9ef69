// Tables: lazy rows, reuse, heights, batch updates, selection, swipe actions.
#include <gmock/gmock.h>

#include <map>

#include "UITestSupport.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TextView.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives a table view through a simulated screen and checks which rows get cells, how heights and
// content size come out, how batch updates reconcile with the model, and what taps and swipes
// report. A shared rows object acts as both data source and delegate: tests fill its sections,
// connect it to the table, then read back its event log or the table's geometry. The order
// matters, because the table compares its earlier counts with the model's current ones. So a test
// first changes the model, then tells the table about it, then lets the interface settle before
// looking at cells.
class RowCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    // Counts the times the table took this cell from its pool; a freshly made cell stays at 0.
    int reuses = 0;
    void prepareForReuse() override { ++reuses; }
};

// A list of rows in one or more sections, with a log of what the table told it.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // Starts as one empty section, not as no sections, so a test can push into sections[0] at
    // once.
    std::vector<std::vector<std::string>> sections{{}};
    std::vector<std::string> events;
    // Left empty, the table falls back on its own row height. A value overrides that height for
    // every row, and automaticDimension asks for self-sizing.
    std::optional<double> fixedHeight;
    bool editable = true;

    long numberOfSections(TableView&) override { return long(sections.size()); }
    long numberOfRows(TableView&, long s) override { return long(sections[std::size_t(s)].size()); }
    // The identifier "row" must be registered before the first layout, or the dequeue ends in a
    // fatal error. A pooled cell still carries its former row's content, so both the text and the
    // identifier are set on each call. The identifier comes from the text, not the position: "r12"
    // is found as "row-r12" wherever it moves.
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("row", p);
        cell->textLabel().setText(sections[std::size_t(p.section)][std::size_t(p.row)]);
        cell->setAccessibilityIdentifier("row-" + sections[std::size_t(p.section)][std::size_t(p.row)]);
        return cell;
    }
    bool canEditRow(TableView&, IndexPath) override { return editable; }
    std::optional<double> heightForRow(TableView&, IndexPath) override { return fixedHeight; }
    void didSelectRow(TableView&, IndexPath p) override {
        events.push_back("select " + std::to_string(p.section) + "," + std::to_string(p.row));
    }
    void didDeselectRow(TableView&, IndexPath p) override {
        events.push_back("deselect " + std::to_string(p.section) + "," + std::to_string(p.row));
    }
    // The two actions differ in how they end. Delete calls done(true), which closes the row, while
    // Rename never calls its completion, so the row stays swiped open. Delete only logs; the model
    // keeps its row.
    std::shared_ptr<SwipeActionsConfiguration> trailingSwipeActions(TableView&, IndexPath p) override {
        // The path is captured by value, so the handler reports the row the actions were built
        // for. The captured this pointer owns nothing, so this object must outlive the actions.
        auto remove = ContextualAction::make(ContextualActionStyle::destructive, "Delete",
                                             [this, p](ContextualAction&, View&, std::function<void(bool)> done) {
                                                 events.push_back("delete " + std::to_string(p.row));
                                                 done(true);
                                             });
        auto rename = ContextualAction::make(ContextualActionStyle::normal, "Rename",
                                             [this](ContextualAction&, View&, std::function<void(bool)>) {
                                                 events.push_back("rename");  // keeps the row open
                                             });
        return SwipeActionsConfiguration::make({remove, rename});
    }
};

// Counts from zero: numbered(3, "a") gives a0, a1, a2, and n = 0 gives an empty list.
std::vector<std::string> numbered(int n, const std::string& prefix = "r") {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

class TableViewTest : public UITest {
protected:
    // A test may replace this with a subclass, but only before attach() hands it to the table.
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table;
    std::shared_ptr<Window> window;

    void SetUp() override {
        auto root = std::make_shared<ViewController>();
        window = show(root);
        table = std::make_shared<TableView>(Rect{0, 0, 393, 440}, TableViewStyle::plain);
        // Without automatic insets the content starts at offset 0, so expected positions are plain
        // multiples of the row height.
        table->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
        table->setRowHeight(44);
        table->registerCell<RowCell>("row");
        table->setAccessibilityIdentifier("list");
        root->view()->addSubview(table);
    }
    // Kept apart from SetUp so that a test can fill the model, register other cells or resize the
    // table first. Settling runs the layout, after which the visible rows have cells.
    void attach() {
        table->setDataSource(rows);
        table->setDelegate(rows);
        ui.settle();
    }
};

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndCellsAreReused) {
    rows->sections = {numbered(1000)};
    attach();
    EXPECT_EQ(table->visibleCells().size(), 10u);  // 440 / 44
    // The request count equals the visible count, so no cell was asked for beyond the screen,
    // although the content size covers all 1000 rows.
    EXPECT_EQ(table->cellRequests(), 10u);
    EXPECT_EQ(table->contentSize(), (Size{393, 44000}));
    auto first = table->cellForRow({0, 0});
    ASSERT_TRUE(first);
    // Exactly one screen: 440 points are ten rows of 44, so rows 0 to 9 leave and row 10 becomes
    // the first.
    ui.scroll(byId("list"), {0, 440});
    ui.settle();
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{0, 10}));
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);
    auto reused = std::dynamic_pointer_cast<RowCell>(table->cellForRow({0, 10}));
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->reuses, 1);  // came from the pool
    EXPECT_TRUE(ui.exists(byId("row-r12")));
    EXPECT_FALSE(ui.exists(byId("row-r0")));
}

TEST_F(TableViewTest, AnEmptyBatchRemeasuresTheRowsAndKeepsTheScrolledRowsOnScreen) {
    // Self-sizing rows far taller than the estimate, the table scrolled to
    // its end: an empty batch (a row growing with its text) measures the
    // rows on screen again while the others keep their heights.
    rows->sections = {numbered(30, "a long text that wraps onto several lines of its narrow cell, row ")};
    table->setRowHeight(automaticDimension);
    // Replaces the plain registration from SetUp, because each label needs unlimited lines for its
    // cell to grow with the text.
    table->registerCell(
        [](const std::string& id) {
            auto cell = std::make_shared<RowCell>(TableViewCellStyle::defaultStyle, id);
            cell->textLabel().setNumberOfLines(0);
            return cell;
        },
        "row");
    table->setFrame({0, 0, 120, 440});
    attach();
    // Rows sized by their content grow as they come into view: the end moves.
    for (int i = 0; i < 10 && !table->indexPathsForVisibleRows().empty() &&
                    table->indexPathsForVisibleRows().back() != IndexPath{0, 29};
         ++i) {
        // The distance is far beyond the content, so each pass aims at the end as currently known.
        // Newly measured rows push that end further down, hence the repeats; the limit of ten
        // keeps a table that never reaches row 29 from looping forever.
        ui.scroll(byId("list"), {0, 100000});
        ui.settle();
    }
    const Size size = table->contentSize();
    const auto shown = table->indexPathsForVisibleRows();
    // Guards the premise: with rows of only 44 points the content would be 1320 high and the test
    // would prove nothing about self-sizing.
    ASSERT_GT(size.height, 30 * 44.0);
    ASSERT_EQ(shown.back(), (IndexPath{0, 29}));
    // Only the text changes. The row count stays at 30, so an empty batch passes the count check.
    rows->sections[0][29] += " and a few more words";
    table->beginUpdates();
    table->endUpdates();
    ui.settle();
    const auto after = table->indexPathsForVisibleRows();
    ASSERT_FALSE(after.empty()) << "the rows on screen went away";
    EXPECT_EQ(after.front(), shown.front());
    EXPECT_EQ(after.back(), (IndexPath{0, 29}));
    // Not strictly greater, since the added words may still fit on the last line.
    EXPECT_GE(table->contentSize().height, size.height);
    // The content must end where the last row ends; a stale total would leave a gap or cut the row
    // off.
    EXPECT_EQ(table->contentSize().height, table->rectForRow({0, 29}).maxY());
}

TEST_F(TableViewTest, DelegateHeightsAndAutomaticHeights) {
    rows->sections = {numbered(3)};
    rows->fixedHeight = 100;
    attach();
    // The delegate's 100 wins over the table's 44: two rows above put row 2 at 200.
    EXPECT_EQ(table->rectForRow({0, 2}), Rect(0, 200, 393, 100));

    // Automatic: the estimate until the cell is made, then its fitting height.
    auto autoRows = std::make_shared<Rows>();
    autoRows->sections = {{"short", "a much longer text that wraps onto several lines of the cell"}};
    auto automatic = std::make_shared<TableView>(Rect{0, 0, 393, 440}, TableViewStyle::plain);
    automatic->registerCell(
        [](const std::string& id) {
            auto cell = std::make_shared<RowCell>(TableViewCellStyle::defaultStyle, id);
            cell->textLabel().setNumberOfLines(0);
            cell->textLabel().setFont(Font::systemFont(10));
            return cell;
        },
        "row");
    window->rootViewController()->view()->addSubview(automatic);
    automatic->setDataSource(autoRows);
    // A delegate that answers automaticDimension asks for the same self-sizing.
    autoRows->fixedHeight = automaticDimension;
    automatic->setDelegate(autoRows);
    ui.settle();
    EXPECT_EQ(automatic->rectForRow({0, 0}).height(), 44);  // one line + 22 < 44
    // 60 characters at 5 points each make 300, which fits the 393-point table less the 32 points a
    // cell keeps beside its text.
    EXPECT_EQ(automatic->rectForRow({0, 1}).height(), 44);  // 300 points: still one line
    automatic->setFrame({0, 0, 120, 440});
    // Both rows were measured at the wide frame, so their heights have to be worked out again for
    // 120 points.
    automatic->invalidateHeights();
    ui.settle();
    // 88 points (17 characters): "a much longer" / "text that wraps" / "onto several" / "lines of the cell"
    EXPECT_EQ(automatic->rectForRow({0, 1}).height(), 4 * 12 + 22);
    EXPECT_EQ(automatic->rectForRow({0, 1}).minY(), 44);
}

// The model goes from r0 r1 r2 r3 r4 to new r0 r2 r3 r4.
TEST_F(TableViewTest, BatchUpdatesKeepSurvivingCellsAndCheckCounts) {
    rows->sections = {numbered(5)};
    attach();
    auto keptCell = table->cellForRow({0, 3});
    rows->sections[0].erase(rows->sections[0].begin() + 1);
    rows->sections[0].insert(rows->sections[0].begin(), "new");
    bool finished = false;
    table->performBatchUpdates(
        [&] {
            // Deletions are named by positions before the update and insertions by positions after
            // it. So r1 is row 1 here although it would be row 2 once "new" is in, and the order
            // of the two calls does not shift either index.
            table->deleteRows({{0, 1}}, TableViewRowAnimation::fade);
            table->insertRows({{0, 0}}, TableViewRowAnimation::fade);
        },
        [&](bool f) { finished = f; });
    ui.settle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(table->cellForRow({0, 3}), keptCell);  // r3 stayed at row 3 (one out above, one in)
    EXPECT_THAT(table->cellForRow({0, 0})->textLabel().text(), "new");
    auto rec = AnimationLog::last();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->kind, "rows");
    EXPECT_EQ(rec->duration, 0.3);
    EXPECT_TRUE(rec->changed("TableView#list", "insert 1 rows"));
}

// One faulty update: the change edits the model and tells the table something that does not match.
// The message need only be part of the reported one.
struct BadBatch {
    std::string name;
    std::function<void(Rows&, TableView&)> change;
    std::string message;
    // googletest picks this up when it prints a parameter; without it the struct would appear as
    // raw bytes.
    friend void PrintTo(const BadBatch& b, std::ostream* os) { *os << b.name; }
};

class BadBatchTest : public TableViewTest, public ::testing::WithParamInterface<BadBatch> {};

// The table has already counted 3 rows in one section when the change runs, which is where the
// "before the update" figures come from.
TEST_P(BadBatchTest, GoesToTheFatalHookWithThePlatformsMessage) {
    rows->sections = {numbered(3)};
    attach();
    try {
        GetParam().change(*rows, *table);
        // Reached only when the change returned normally, so a mismatch that goes unnoticed fails
        // the test.
        FAIL() << "no fatal error";
    } catch (const platform::FatalError& e) {
        EXPECT_THAT(e.message(), HasSubstr(GetParam().message));
    }
}

// The last argument turns each name into the test's suffix, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBatchTest,
    ::testing::Values(
        BadBatch{"CountsDoNotAddUp",
                 [](Rows& r, TableView& t) {
                     r.sections[0].push_back("x");
                     r.sections[0].push_back("y");
                     // Even a single insert outside a batch is checked: 3 rows plus 1 inserted is
                     // 4, but the model holds 5.
                     t.insertRows({{0, 3}});
                 },
                 "Invalid update: invalid number of rows in section 0. The number of rows contained in an existing "
                 "section after the update (5) must be equal to the number of rows contained in that section before "
                 "the update (3), plus or minus the number of rows inserted or deleted from that section (1 inserted, "
                 "0 deleted) and plus or minus the number of rows moved into or out of that section (0 moved in, 0 "
                 "moved out)."},
        BadBatch{"DeleteBeyondTheEnd",
                 [](Rows& r, TableView& t) {
                     // Removing one row makes the totals agree (3 - 1 = 2), so the index 7 is the
                     // only thing wrong. The insert case below is balanced in the same way.
                     r.sections[0].pop_back();
                     t.deleteRows({{0, 7}});
                 },
                 "attempt to delete row 7 from section 0 which only contains 3 rows before the update"},
        BadBatch{"InsertBeyondTheEnd",
                 [](Rows& r, TableView& t) {
                     r.sections[0].push_back("x");
                     t.insertRows({{0, 9}});
                 },
                 "attempt to insert row 9 into section 0, but there are only 4 rows in section 0 after the update"},
        BadBatch{"SectionCount",
                 [](Rows& r, TableView& t) {
                     r.sections.push_back({});
                     r.sections.push_back({});
                     t.beginUpdates();
                     // One section plus one inserted is 2, while the model now has 3. The check
                     // comes with the end of the batch, when the changes are complete.
                     t.insertSections({1});
                     t.endUpdates();
                 },
                 "Invalid update: invalid number of sections. The number of sections contained in the table view "
                 "after the update (3) must be equal to the number of sections contained in the table view before "
                 "the update (1), plus or minus the number of sections inserted or deleted (1 inserted, 0 deleted)."},
        BadBatch{"EmptyBatchStillChecks",
                 [](Rows& r, TableView& t) {
                     r.sections[0].push_back("x");
                     t.performBatchUpdates([] {});
                 },
                 "Invalid update: invalid number of rows in section 0"},
        BadBatch{"UnregisteredIdentifier",
                 [](Rows&, TableView& t) { t.dequeueReusableCell("nope", IndexPath{0, 0}); },
                 "unable to dequeue a cell with identifier nope - must register a nib or a class for the identifier"}),
    [](const auto& info) { return info.param.name; });

TEST_F(TableViewTest, ATapSelectsAndDeselectsTheOthers) {
    rows->sections = {numbered(5)};
    attach();
    ui.tap(byId("row-r1"));
    ui.tapRow({0, 2});
    // Only one row is selected at a time, and the old row's deselection is reported before the new
    // selection.
    EXPECT_THAT(rows->events, ElementsAre("select 0,1", "deselect 0,1", "select 0,2"));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, 1})->isSelected());
    table->allowsSelection = false;
    ui.tapRow({0, 3});
    // Still the three earlier events: with selection off, the tap neither selects row 3 nor
    // deselects row 2.
    EXPECT_EQ(rows->events.size(), 3u);
}

TEST_F(TableViewTest, ATapOnAnEditableTextViewInARowEditsItAndSelectsNoRow) {
    rows->sections = {numbered(3)};
    attach();
    auto text = std::make_shared<TextView>(Rect{100, 4, 200, 36});
    text->setAccessibilityIdentifier("note");
    // The text view spans 4 to 40 inside the 44-point row, so a tap on it also lies within the
    // row, and the two compete for it.
    table->cellForRow({0, 1})->contentView().addSubview(text);
    ui.tap(byId("note"));
    EXPECT_TRUE(text->isFirstResponder());
    EXPECT_TRUE(rows->events.empty());
    EXPECT_FALSE(table->cellForRow({0, 1})->isHighlighted());

    // Editing is ended first, so the later check tells whether the second tap started it again.
    text->resignFirstResponder();
    text->isEditable = false;  // read-only text passes the tap to its row
    ui.tap(byId("note"));
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_THAT(rows->events, ElementsAre("select 0,1"));
}

TEST_F(TableViewTest, SwipeActionsRunByTitle) {
    rows->sections = {numbered(3)};
    attach();
    EXPECT_THAT(ui.swipeActions({0, 1}), ElementsAre("Delete", "Rename"));
    EXPECT_THAT(ui.screen(), HasSubstr("Button \"Delete\""));
    ui.swipeAction({0, 1}, "Rename");
    // Rename left the row open, so Delete can follow on the same row, and its done(true) then
    // closes it.
    EXPECT_EQ(table->swipedRow(), (IndexPath{0, 1}));  // the handler has not completed
    ui.swipeAction({0, 1}, "Delete");
    EXPECT_THAT(rows->events, ElementsAre("rename", "delete 1"));
    EXPECT_FALSE(table->swipedRow());
    // A title the row does not offer is an error, not a silent no-op.
    EXPECT_THROW(ui.swipeAction({0, 1}, "Archive"), test::DriverError);
    // The data source's refusal hides the actions even though the delegate would still supply
    // them.
    rows->editable = false;
    EXPECT_TRUE(ui.swipeActions({0, 1}).empty());
}

TEST_F(TableViewTest, SectionHeadersFromTitles) {
    class Titled : public Rows {
    public:
        std::optional<std::string> titleForHeader(TableView&, long s) override { return "Section " + std::to_string(s); }
    };
    rows = std::make_shared<Titled>();
    rows->sections = {numbered(2, "a"), numbered(2, "b")};
    attach();
    // Section 0 takes a 28-point header and two 44-point rows, so the next header starts at 116
    // and its first row at 144.
    EXPECT_EQ(table->rectForHeader(1), Rect(0, 28 + 88, 393, 28));
    EXPECT_EQ(table->rectForRow({1, 0}).minY(), 28 + 88 + 28);
    EXPECT_TRUE(ui.exists(byText("Section 1")));
}

TEST_F(TableViewTest, BatchUpdatesLeaveOneHeaderAndFooterViewPerSection) {
    class Titled : public Rows {
    public:
        // Runs parallel to sections and is indexed by section number, so each step that adds or
        // moves a section must change both lists alike.
        std::vector<std::string> names;
        std::optional<std::string> titleForHeader(TableView&, long s) override { return "H-" + names[std::size_t(s)]; }
        std::optional<std::string> titleForFooter(TableView&, long s) override { return "F-" + names[std::size_t(s)]; }
    };
    auto titled = std::make_shared<Titled>();
    titled->names = {"a", "b"};
    titled->sections = {numbered(1, "a"), numbered(1, "b")};
    rows = titled;
    attach();

    // Each step changes the model, then tells the table in one batch.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"insert a row",
         [&] {
             titled->sections[0].push_back("a-new");
             table->insertRows({{0, 1}});
         }},
        {"insert a section",
         [&] {
             titled->names.insert(titled->names.begin() + 1, "c");
             titled->sections.insert(titled->sections.begin() + 1, numbered(1, "c"));
             table->performBatchUpdates([&] { table->insertSections({1}); });
         }},
        {"move a section",
         [&] {
             std::swap(titled->names[0], titled->names[2]);
             std::swap(titled->sections[0], titled->sections[2]);
             table->performBatchUpdates([&] {
                 // Sources count from before the batch and destinations from after it, so the pair
                 // swaps the outer sections: a c b becomes b c a. Applied one after the other, the
                 // second move would undo the first.
                 table->moveSection(0, 2);
                 table->moveSection(2, 0);
             });
         }},
        {"move a row",
         [&] {
             // Section c gives its only row to section a. It ends up empty but must keep its
             // header and footer.
             titled->sections[2].insert(titled->sections[2].begin(), "c0");
             titled->sections[1].erase(titled->sections[1].begin());
             table->performBatchUpdates([&] { table->moveRow({1, 0}, {2, 0}); });
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        ui.settle();
        std::map<std::string, const View*> shown;
        for (const auto& view : table->subviews()) {
            // Cells are subviews too; the cast leaves only the header and footer views.
            auto* section = dynamic_cast<TableViewHeaderFooterView*>(view.get());
            if (!section) continue;
            const std::string title = section->textLabel().text();
            // Titles are unique per section and kind, so a repeated one means an update left an
            // old view behind.
            EXPECT_FALSE(shown.contains(title)) << "a second view titled " << title;
            shown[title] = section;
        }
        // One header and one footer for each section. At most the content is 3 × 56 + 4 × 44 = 344
        // points high, which fits the 440-point table, so nothing is absent for being off screen.
        ASSERT_EQ(shown.size(), 2 * titled->names.size());
        for (long s = 0; s < long(titled->names.size()); ++s) {
            const std::string header = "H-" + titled->names[std::size_t(s)];
            ASSERT_TRUE(shown.contains(header)) << header;
            EXPECT_EQ(shown[header]->frame(), table->rectForHeader(s)) << header;
            EXPECT_EQ(table->headerView(s), shown[header]);
            EXPECT_TRUE(ui.exists(byText(header)));
        }
    }
}

TEST_F(TableViewTest, CellsFromANib) {
    // The builder gives the cell no reuse identifier, so the "row" checked below has to come from
    // the registration with the table.
    platform::ui::Nib::registerNib("RowCellNib", [](Responder*) {
        auto cell = std::make_shared<RowCell>();
        cell->setAccessibilityIdentifier("fromNib");
        return std::vector<std::shared_ptr<View>>{cell};
    });
    table->registerCellNib("RowCellNib", "row");
    rows->sections = {numbered(1)};
    attach();
    EXPECT_EQ(table->cellForRow({0, 0})->reuseIdentifier(), "row");
    // The registration was made through a static call and does not belong to the fixture, so it is
    // removed here to keep it from later tests.
    Nib::unregister("RowCellNib");
}

TEST_F(TableViewTest, UnderATranslucentBarTheFirstRowStartsBelowIt) {
    auto list = std::make_shared<ViewController>();
    auto nav = std::make_shared<NavigationController>(list);
    auto w = show(nav);
    // Unlike the fixture's table, this one keeps the default inset adjustment, which is the
    // behaviour under test.
    auto t = std::make_shared<TableView>(list->view()->bounds(), TableViewStyle::plain);
    t->setRowHeight(44);
    t->registerCell<RowCell>("row");
    list->view()->addSubview(t);
    rows->sections = {numbered(50)};
    t->setDataSource(rows);
    ui.settle();
    const double barBottom = 59 + 44;
    // The inset shows as a negative offset: content position 0 sits 103 points below the table's
    // top edge.
    EXPECT_EQ(t->contentOffset(), (Point{0, -barBottom}));
    EXPECT_EQ(t->indexPathsForVisibleRows().front(), (IndexPath{0, 0}));
    // Converting to a null view gives window coordinates, so this checks where the row really
    // lands on screen, not only the offset.
    EXPECT_EQ(t->cellForRow({0, 0})->convert(Point{0, 0}, nullptr), (Point{0, barBottom}));
}

}  // namespace
}  // namespace uitest
