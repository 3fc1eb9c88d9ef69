// Sources, diffs, typed dequeue, data sources and source-driven collection
// views, shown in a window and driven through the UI test driver.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FrittelElements/CollectionView.hpp"
#include "FrittelElements/SimpleSource.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

using platform::ui::test::byId;

namespace fixture {

/// A row: identity by `id` (the hash), content by `id` and `text`.
struct Row {
    std::string id;
    std::string text;
    friend bool operator==(const Row&, const Row&) = default;
};

}  // namespace fixture

// Hashes the id alone, so rows that share an id and differ in text hash alike. Equal rows still
// hash equal, as hashed containers need, while r("b") against r("b", "B") keeps one identity with
// changed content, which the diff cases below report as an update.
template <>
struct std::hash<fixture::Row> {
    std::size_t operator()(const fixture::Row& row) const noexcept { return std::hash<std::string>{}(row.id); }
};

namespace {

using fixture::Row;
using frittel::DiffWithIndexPath;
using platform::ui::IndexPath;
using platform::ui::Rect;

// An empty text falls back to the id, so r("a") shows "a", while r("b", "B") keeps the identity b
// and shows "B".
Row r(std::string id, std::string text = "") { return {id, text.empty() ? id : text}; }

// Builds its accessibility identifiers from the row's id, so the driver finds the cell as "row-a"
// and its label as "text-a". The counter tells a cell that was given a model again from one that
// was replaced.
class RowCell : public platform::ui::CollectionViewCell, public frittel::ConfigurableCell<Row> {
public:
    RowCell() {
        label->setFrame({0, 0, 320, 44});
        contentView().addSubview(label);
    }
    // The argument is ignored; the content is read from model(), which must therefore hold the new
    // value before update runs. Without a model the identifiers become empty, so a cleared cell no
    // longer matches its former row.
    void update(const std::optional<Row>&) override {
        ++updates;
        setAccessibilityIdentifier(model() ? "row-" + model()->id : "");
        label->setText(model() ? model()->text : "");
        label->setAccessibilityIdentifier(model() ? "text-" + model()->id : "");
    }
    std::string configuredWith;
    int updates = 0;
    std::shared_ptr<platform::ui::Label> label = std::make_shared<platform::ui::Label>();
};

class TitleView : public platform::ui::CollectionReusableView, public frittel::ConfigurableCell<std::string> {
public:
    TitleView() {
        label->setFrame({0, 0, 320, 30});
        addSubview(label);
    }
    void update(const std::optional<std::string>&) override {
        ++updates;
        label->setText(model().value_or("-"));
    }
    int updates = 0;
    std::shared_ptr<platform::ui::Label> label = std::make_shared<platform::ui::Label>();
};

class HeaderView : public TitleView {
public:
    HeaderView() { label->setAccessibilityIdentifier("header"); }
};
class FooterView : public TitleView {
public:
    FooterView() { label->setAccessibilityIdentifier("footer"); }
};

using Simple = frittel::SimpleSource<Row>;
using WithHeader = frittel::SimpleSourceWithHeader<Row, std::string>;
using WithBoth = frittel::SimpleSourceWithHeaderAndFooter<Row, std::string, std::string>;
using Sections = frittel::SourceWithSections<Row>;

std::shared_ptr<Simple> simple(std::vector<Row> rows) { return std::make_shared<Simple>(std::move(rows)); }

// Rows are 44 points high with no gap, so row n starts at 44 * n. A list 480 points high shows
// rows 0 to 10, the last one cut off, since row 11 starts at 484.
std::shared_ptr<platform::ui::CollectionViewFlowLayout> rowsLayout() {
    auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    layout->itemSize = {320, 44};
    layout->minimumLineSpacing = 0;
    return layout;
}

// --- Sources and diffs ---------------------------------------------------------------

TEST(Sources, AnswerPositionsAndNothingOutsideTheContent) {
    Simple source({r("a"), r("b"), r("c")});
    EXPECT_EQ(source.numberOfSections(), 1);
    EXPECT_EQ(source.numberOfItems(0), 3);
    EXPECT_EQ(source.numberOfItems(1), 0);
    EXPECT_EQ(source.item(0, 2), r("c"));
    for (auto [s, i] : std::vector<std::pair<long, long>>{{0, 3}, {1, 0}, {0, -1}, {-1, 0}})
        EXPECT_EQ(source.item(s, i), std::nullopt) << s << "," << i;

    Sections sections({{r("a")}, {}, {r("b"), r("c")}});
    EXPECT_EQ(sections.numberOfSections(), 3);
    EXPECT_EQ(sections.numberOfItems(0), 1);
    EXPECT_EQ(sections.numberOfItems(1), 0);
    EXPECT_EQ(sections.numberOfItems(2), 2);
    EXPECT_EQ(sections.numberOfItems(3), 0);
    EXPECT_EQ(sections.numberOfItems(-1), 0);
    EXPECT_EQ(sections.item(2, 1), r("c"));
    EXPECT_EQ(sections.item(1, 0), std::nullopt);
    EXPECT_EQ(sections.item(3, 0), std::nullopt);
    EXPECT_EQ(sections.item(-1, 0), std::nullopt);
}

TEST(Sources, DiffGivesTheChangesAsIndexPathsOfOneSection) {
    struct Case {
        const char* name;
        std::vector<Row> before, after;
        // The lists are, in order, deletions, insertions, moves as from and to pairs, and updates.
        DiffWithIndexPath expected;
    };
    // In "move", c goes from 2 to 0, and a and b, pushed back one place, get no entries of their
    // own. In "replace", x is deleted at its old index 0; b slides from 2 to 1 through that
    // deletion, which counts as no move, and its new text gives an update at 1, its index in the
    // new source.
    const std::vector<Case> cases = {
        {"append", {r("a"), r("b")}, {r("a"), r("b"), r("c")}, {{}, {{0, 2}}, {}, {}}},
        {"equal", {r("a"), r("b")}, {r("a"), r("b")}, {}},
        {"delete", {r("a"), r("b"), r("c")}, {r("a"), r("c")}, {{{0, 1}}, {}, {}, {}}},
        // Same identity, new content: an update at its new position.
        {"replace", {r("x"), r("a"), r("b")}, {r("a"), r("b", "B")}, {{{0, 0}}, {}, {}, {{0, 1}}}},
        {"move", {r("a"), r("b"), r("c")}, {r("c"), r("a"), r("b")}, {{}, {}, {{{0, 2}, {0, 0}}}, {}}},
        {"empty to some", {}, {r("a")}, {{}, {{0, 0}}, {}, {}}},
    };
    for (const auto& c : cases) {
        Simple before(c.before), after(c.after);
        EXPECT_EQ(after.diff(before), c.expected) << c.name;
    }
}

TEST(Sources, HeaderModelsTakeNoPartInTheDiff) {
    // Only the titles differ, so the empty result shows that a new title cannot reach the view
    // through the diff. The view has to refresh its headers by a separate path, which the header
    // and footer test below covers.
    WithHeader before({r("a")}, "one"), after({r("a")}, "two");
    EXPECT_TRUE(after.diff(before).isEmpty());
}

TEST(Sources, ASectionedSourceHasNoDiff) {
    platform::test::World world;
    Sections a({{r("a")}}), b({{r("a")}});
    try {
        (void)b.diff(a);
        FAIL();
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message(), "Diff not implemented for `SourceWithSections`");
    }
}

// --- Screens ---------------------------------------------------------------------------

class CollectionScreen : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the driver, the controller and the window all go
    // before the world they ran in.
    platform::test::World world;
    platform::ui::test::Driver ui;
    std::shared_ptr<platform::ui::ViewController> root = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::Window> window;

    // Each call makes a new window around the same root controller, and earlier views stay in its
    // view until removed, so a test that shows several lists has to take the old one out. The
    // final settle lets the list load its cells before the test looks at them.
    template <class V>
    std::shared_ptr<V> show(std::shared_ptr<V> view) {
        window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(root);
        root->view()->addSubview(view);
        window->makeKeyAndVisible();
        ui.settle();
        return view;
    }

    // Gives null both when no cell is shown at the position and when the shown cell is of another
    // type, so tests that use the result directly must pick a position on screen.
    template <class V>
    std::shared_ptr<RowCell> cellAt(V& view, IndexPath p) {
        return std::dynamic_pointer_cast<RowCell>(view.cellForItem(p));
    }
};

using Rows = frittel::CollectionView<RowCell, Simple>;

TEST_F(CollectionScreen, FirstSourceReloadsThenDiffsAnimateAndTapsReport) {
    // The last two arguments of make switch diffs on and choose how a changed visible row is
    // handled: true reloads it, false gives the shown cell its new model.
    auto list = show(Rows::make({0, 0, 320, 480}, rowsLayout(), simple({r("a"), r("b")}), true, false));
    EXPECT_EQ(ui.text(byId("text-a")), "a");
    EXPECT_EQ(list->cellRequests(), 2u);

    std::vector<IndexPath> taps;
    list->didTapItem = [&](IndexPath p) { taps.push_back(p); };
    ui.tap(byId("row-b"));
    EXPECT_EQ(taps, (std::vector<IndexPath>{{0, 1}}));

    // Delete, insert and move in one batch; the rows end in the new order.
    list->setSource(simple({r("c"), r("b"), r("a"), r("d")}));
    ui.settle();
    for (long i = 0; i < 4; ++i) EXPECT_EQ(cellAt(*list, {0, i})->model()->id, std::string(1, "cbad"[i]));
    EXPECT_EQ(list->numberOfItems(0), 4);

    // None installs none and reloads.
    list->setSource(nullptr);
    ui.settle();
    EXPECT_EQ(list->numberOfSections(), 0);
    EXPECT_FALSE(ui.exists(byId("row-a")));
    // The next source is a first one again: a full reload.
    list->setSource(simple({r("z")}));
    ui.settle();
    EXPECT_EQ(ui.text(byId("text-z")), "z");
}

TEST_F(CollectionScreen, UpdatedVisibleItemsAreReModelledInPlaceOrReloaded) {
    for (bool animate : {false, true}) {
        auto list = show(Rows::make({0, 0, 320, 480}, rowsLayout(), simple({r("a"), r("b")}), true, animate));
        auto before = cellAt(*list, {0, 1});
        const int updates = before->updates;
        const auto requests = list->cellRequests();
        list->setSource(simple({r("a"), r("b", "B")}));
        ui.settle();
        EXPECT_EQ(ui.text(byId("text-b")), "B") << animate;
        if (animate) {
            // Only b is asked for again; a full reload would add two requests, one for each row.
            EXPECT_EQ(list->cellRequests(), requests + 1);
        } else {
            EXPECT_EQ(cellAt(*list, {0, 1}), before);
            EXPECT_EQ(before->updates, updates + 1);
            EXPECT_EQ(list->cellRequests(), requests);
        }
        // The next round's list is the only one on screen, so the finder reads its row.
        list->removeFromSuperview();
    }
}

TEST_F(CollectionScreen, AnOffScreenUpdatedItemIsReloadedAlone) {
    std::vector<Row> rows;
    for (int i = 0; i < 30; ++i) rows.push_back(r("r" + std::to_string(i)));
    auto list = show(Rows::make({0, 0, 320, 480}, rowsLayout(), simple(rows), true, false));
    // Row 25 starts at 25 * 44 = 1100, far below the visible 480 points, so there is no cell to
    // give a new model. Without this check the test could pass through the in-place path.
    ASSERT_EQ(list->cellForItem({0, 25}), nullptr);
    rows[25].text = "changed";
    // The helper copies the vector, so the edit to rows left the list's current source with the
    // old text, and the diff has a difference to find.
    list->setSource(simple(rows));
    ui.settle();
    list->scrollToItem({0, 25}, platform::ui::CollectionViewScrollPosition::top, false);
    ui.settle();
    EXPECT_EQ(ui.text(byId("text-r25")), "changed");
}

TEST_F(CollectionScreen, SameSourceObjectAgainDiffsAgainstItselfAndChangesNothing) {
    auto source = simple({r("a")});
    auto list = show(Rows::make({0, 0, 320, 480}, rowsLayout(), source, true, false));
    // Changes the object the list already holds. setSource then compares it with itself, two rows
    // against two, finds no difference and leaves the view at its old count. With diffs on, a
    // change has to come as a new source object.
    source->items.push_back(r("b"));
    list->setSource(source);
    ui.settle();
    EXPECT_EQ(list->numberOfItems(0), 1);  // the view still shows one row
    EXPECT_FALSE(ui.exists(byId("row-b")));
}

TEST_F(CollectionScreen, WithoutDiffsEveryAssignmentReloadsAndSectionsNeedIt) {
    using SectionList = frittel::CollectionView<RowCell, Sections>;
    auto list = show(SectionList::make({0, 0, 320, 480}, rowsLayout(),
                                       std::make_shared<Sections>(std::vector<std::vector<Row>>{{r("a")}, {r("b")}}),
                                       false, true));
    EXPECT_EQ(list->numberOfSections(), 2);
    list->setSource(std::make_shared<Sections>(std::vector<std::vector<Row>>{{r("c")}}));
    ui.settle();
    EXPECT_EQ(ui.text(byId("text-c")), "c");
    EXPECT_FALSE(ui.exists(byId("row-a")));

    // From here the same kind of assignment takes the diff path, since a source is already in
    // place, and ends in the stop.
    list->useDiffs = true;
    try {
        list->setSource(std::make_shared<Sections>(std::vector<std::vector<Row>>{{r("d")}}));
        FAIL();
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message(), "Diff not implemented for `SourceWithSections`");
    }
}

TEST_F(CollectionScreen, ConfigureCellRunsBeforeTheModelAndIsHandedToTheDataSource) {
    auto list = Rows::make({0, 0, 320, 480}, rowsLayout(), simple({r("a")}), true, false);
    std::vector<std::string> order;
    // Set before the list is shown, so that the first cell passes through it. The entry depends on
    // whether the cell has a model at that moment: "configure" means the callback ran on a cell
    // still without one.
    list->setConfigureCell([&](IndexPath, RowCell& cell) { order.push_back(cell.model() ? "model" : "configure"); });
    show(list);
    EXPECT_EQ(order, (std::vector<std::string>{"configure"}));

    list->setConfigureCell(nullptr);
    EXPECT_FALSE(list->customDataSource()->configureCell);
    // Positions outside the content read as nothing.
    for (IndexPath p : std::vector<IndexPath>{{0, 1}, {1, 0}, {-1, 0}, {0, -1}})
        EXPECT_EQ(list->customDataSource()->item(p), std::nullopt);

    // A data source that brings its own callback keeps it.
    list->setConfigureCell([](IndexPath, RowCell& cell) { cell.configuredWith = "view"; });
    auto own = std::make_shared<frittel::DataSource<Simple, RowCell>>(*list);
    // Set before the data source is handed over, while the list still has its "view" callback; the
    // handover must leave this one in place.
    own->configureCell = [](IndexPath, RowCell& cell) { cell.configuredWith = "own"; };
    list->setCustomDataSource(own);
    own->install();
    // Assigned to the data source itself, not through setSource, and before the settle, so the
    // cells loaded there find a row to show.
    own->source = simple({r("a")});
    ui.settle();
    EXPECT_EQ(cellAt(*list, {0, 0})->configuredWith, "own");
}

TEST_F(CollectionScreen, HeadersAndFootersFollowTheirModels) {
    using Both = frittel::CollectionViewWithHeaderAndFooter<RowCell, HeaderView, FooterView, WithBoth>;
    auto layout = rowsLayout();
    layout->headerReferenceSize = {320, 30};
    layout->footerReferenceSize = {320, 30};
    auto list = show(Both::make({0, 0, 320, 480}, layout, std::make_shared<WithBoth>(std::vector<Row>{r("a")},
                                                                                      std::nullopt, "end"),
                                true, false));
    EXPECT_EQ(ui.text(byId("header")), "-");
    EXPECT_EQ(ui.text(byId("footer")), "end");
    auto header = std::dynamic_pointer_cast<HeaderView>(
        list->supplementaryView(platform::ui::CollectionViewFlowLayout::sectionHeader, {0, 0}));
    ASSERT_NE(header, nullptr);
    const int headerUpdates = header->updates;

    // None to a value: visible headers are not refreshed (same items: no batch).
    list->setSource(std::make_shared<WithBoth>(std::vector<Row>{r("a")}, "title", "end"));
    EXPECT_EQ(header->updates, headerUpdates);
    EXPECT_EQ(ui.text(byId("header")), "-");
    // One value to another: refreshed at once.
    list->setSource(std::make_shared<WithBoth>(std::vector<Row>{r("a")}, "other", "fin"));
    // Checked without a settle in between, so the refresh has to happen inside setSource. The old
    // value it goes by is the previous source's "title", not the "-" still on screen.
    EXPECT_EQ(ui.text(byId("header")), "other");
    EXPECT_EQ(ui.text(byId("footer")), "fin");
}

TEST_F(CollectionScreen, APlainDataSourceAskedForHeadersStops) {
    auto layout = rowsLayout();
    // Giving headers a height makes the layout ask for one, and the plain data source has none to
    // give. The stop then comes while the list is being shown, not when it is made.
    layout->headerReferenceSize = {320, 30};
    auto list = Rows::make({0, 0, 320, 480}, layout, simple({r("a")}), true, false);
    try {
        show(list);
        FAIL();
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message(), "Subclass this class to handle supplementary views");
    }
}

TEST_F(CollectionScreen, AHeaderDataSourceAnswersOtherKindsWithAnEmptyView) {
    using Headed = frittel::CollectionViewWithHeader<RowCell, HeaderView, WithHeader>;
    auto layout = rowsLayout();
    layout->headerReferenceSize = {320, 30};
    layout->footerReferenceSize = {320, 30};
    auto list = show(Headed::make({0, 0, 320, 480}, layout,
                                  std::make_shared<WithHeader>(std::vector<Row>{r("a")}, "top"), true, false));
    EXPECT_EQ(ui.text(byId("header")), "top");
    auto footer = list->supplementaryView(platform::ui::CollectionViewFlowLayout::sectionFooter, {0, 0});
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->className(), "CollectionReusableView");
}

TEST_F(CollectionScreen, AVisibleCellOfAnotherTypeAtAnUpdateIsTheWrongCellTypeStop) {
    class OtherCell : public platform::ui::CollectionViewCell, public frittel::ConfigurableCell<Row> {
        void update(const std::optional<Row>&) override {}
    };
    using Others = frittel::CollectionView<OtherCell, Simple>;
    auto list = show(Others::make({0, 0, 320, 480}, rowsLayout(), simple({r("a")}), true, false));
    // A data source for another cell type takes over the shown cells.
    auto foreign = std::make_shared<frittel::DataSource<Simple, RowCell>>(*list);
    foreign->source = simple({r("a")});
    try {
        // The row keeps its id and changes its text, so the diff has one update at {0, 0}. Passing
        // false asks for the in-place way, which needs the shown cell as a RowCell; it finds an
        // OtherCell and stops.
        foreign->update(simple({r("a")}), simple({r("a", "A")}), false);
        FAIL();
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message(), "Wrong Cell type");
    }
}

}  // namespace

// Two cell types with the same unqualified name share the default reuse
// identifier.
namespace one {
class SameCell : public platform::ui::CollectionViewCell {};
}  // namespace one
namespace two {
class SameCell : public platform::ui::CollectionViewCell {};
}  // namespace two

namespace {

TEST(TypedDequeue, SameUnqualifiedNamesCollideAndTheWrongTypeStopsWithItsMessage) {
    platform::test::World world;
    EXPECT_EQ(frittel::reuseIdentifier<one::SameCell>(), "SameCell");
    auto view = std::make_shared<platform::ui::CollectionView>(Rect{0, 0, 100, 100}, nullptr);
    frittel::registerCell<one::SameCell>(*view);
    // Takes over the identifier from the registration above, so asking for two::SameCell works
    // from now on and asking for one::SameCell stops.
    frittel::registerCell<two::SameCell>(*view);
    EXPECT_NE(frittel::dequeueCell<two::SameCell>(*view, {0, 0}), nullptr);
    try {
        frittel::dequeueCell<one::SameCell>(*view, {0, 0});
        FAIL();
    } catch (const platform::FatalError& e) {
        // rfind with position 0 tests for a prefix: it gives 0 when the message starts with this
        // text, and what follows is left open.
        EXPECT_EQ(e.message().rfind("Dequeued wrong cell type. Expected SameCell, found <SameCell", 0), 0u)
            << e.message();
    }
    frittel::registerHeader<one::SameCell>(*view);
    frittel::registerFooter<one::SameCell>(*view);
    EXPECT_NE(frittel::dequeueHeader<one::SameCell>(*view, {0, 0}), nullptr);
    EXPECT_THROW(frittel::dequeueHeader<HeaderView>(*view, {0, 0}), platform::FatalError);  // never registered
    // Registers a plain view by hand under the identifier FooterView uses by default, so the
    // lookup succeeds and only the type check can fail.
    view->registerSupplementary([](const std::string&) { return std::make_shared<platform::ui::CollectionReusableView>(); },
                                platform::ui::CollectionViewFlowLayout::sectionFooter, "FooterView");
    try {
        frittel::dequeueFooter<FooterView>(*view, {0, 0});
        FAIL();
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message().rfind("Dequeued wrong footer type. Expected FooterView, found <", 0), 0u) << e.message();
    }
}

TEST(Cells, EveryModelAssignmentUpdatesWithTheOldModel) {
    platform::test::World world;
    RowCell cell;
    EXPECT_EQ(cell.model(), std::nullopt);
    cell.setModel(r("a"));
    // Sets an equal model on purpose: assignments are not compared, so the count still goes to 2.
    cell.setModel(r("a"));
    EXPECT_EQ(cell.updates, 2);
}

}  // namespace
