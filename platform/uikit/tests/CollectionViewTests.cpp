// Collection views with the flow layout.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include "platform/uikit/CollectionView.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;

// Runs a collection view with a flow layout inside a real window and checks frames, paging and
// batch updates. One object acts as data source and delegate: the item counts it holds are what
// the grid reads, and tapped index paths collect in it. The fixture joins that object, the layout
// and the grid, so a test sets the layout and counts first, builds the grid, then changes a count
// before it tells the grid about an insert or delete.
class Tiles : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<long> counts{10};
    std::vector<IndexPath> selected;
    long numberOfSections(CollectionView&) override { return long(counts.size()); }
    long numberOfItems(CollectionView&, long s) override { return counts[std::size_t(s)]; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath p) override {
        auto cell = view.dequeueReusableCell("tile", p);
        cell->setAccessibilityIdentifier("tile-" + std::to_string(p.section) + "-" + std::to_string(p.row));
        return cell;
    }
    void didSelectItem(CollectionView&, IndexPath p) override { selected.push_back(p); }
};

class CollectionViewTest : public UITest {
protected:
    std::shared_ptr<Tiles> tiles = std::make_shared<Tiles>();
    std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
    std::shared_ptr<CollectionView> grid;
    std::shared_ptr<Window> window;

    // Set the layout before calling this, as the closing settle lays the grid out with it. Inset
    // adjustment is off so that the offsets and content sizes come from the layout alone.
    void make(Rect frame) {
        auto root = std::make_shared<ViewController>();
        window = show(root);
        grid = std::make_shared<CollectionView>(frame, layout);
        grid->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
        grid->registerCell<CollectionViewCell>("tile");
        grid->setAccessibilityIdentifier("grid");
        root->view()->addSubview(grid);
        grid->setDataSource(tiles);
        grid->setDelegate(tiles);
        ui.settle();
    }
};

TEST_F(CollectionViewTest, FlowLayoutSpreadsFullLinesAndSizesTheContent) {
    layout->itemSize = {100, 50};
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 5;
    layout->sectionInset = {10, 10, 10, 10};
    make({0, 100, 340, 200});
    // 320 points of room: three items per line, spread 10 apart exactly.
    EXPECT_EQ(grid->cellForItem({0, 1})->frame(), Rect(120, 10, 100, 50));
    // Item 3 wraps to the second line: x returns to the left inset, 10, and y is 10 + 50 + 5 = 65.
    EXPECT_EQ(grid->cellForItem({0, 3})->frame(), Rect(10, 65, 100, 50));
    // 4 lines: 10 + 4 x 50 + 3 x 5 + 10
    EXPECT_EQ(grid->contentSize(), (Size{340, 235}));
    EXPECT_EQ(grid->visibleCells().size(), 10u);  // the fourth line starts at 175, inside the 200 shown
}

TEST_F(CollectionViewTest, HorizontalPagingShowsTheNextPage) {
    layout->scrollDirection = CollectionViewScrollDirection::horizontal;
    layout->itemSize = {300, 200};
    layout->minimumLineSpacing = 0;
    tiles->counts = {5};
    make({0, 100, 300, 200});
    grid->isPagingEnabled = true;
    EXPECT_THAT(grid->indexPathsForVisibleItems(), ElementsAre(IndexPath{0, 0}));
    ui.scroll(byId("grid"), {420, 0});  // released past half a page: paging settles on page 2
    ui.settle();
    // 420 / 300 is 1.4 pages, nearest to 1, so the offset comes to rest at 300 and just item 1
    // fills the width.
    EXPECT_EQ(grid->contentOffset(), (Point{300, 0}));
    EXPECT_THAT(grid->indexPathsForVisibleItems(), ElementsAre(IndexPath{0, 1}));
}

TEST_F(CollectionViewTest, BatchInsertKeepsCellsAndATapSelects) {
    layout->itemSize = {100, 100};
    make({0, 100, 320, 400});
    auto kept = grid->cellForItem({0, 2});
    // The count has to change before the insert is announced, because the grid compares the two.
    tiles->counts[0] = 11;
    grid->insertItems({{0, 0}});
    ui.settle();
    EXPECT_EQ(grid->cellForItem({0, 3}), kept);
    // Cells that moved keep what they were configured with: "tile-0-3" now
    // shows item 4, as on the platform.
    ui.tap(byId("tile-0-3"));
    EXPECT_THAT(tiles->selected, ElementsAre(IndexPath{0, 4}));
    // Deleting one of 11 items must leave 10. The source says 3, so the update is refused with a
    // fatal error.
    tiles->counts[0] = 3;
    EXPECT_THROW(grid->deleteItems({{0, 0}}), platform::FatalError);
}

}  // namespace
}  // namespace uitest
