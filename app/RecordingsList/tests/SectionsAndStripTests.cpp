// The section model and the animated table data source that compares its
// arrays, the paging row, and the what's-new strip on its own.
#include "ListTestSupport.hpp"

#include "QuorvoRecordingsList/AnnouncementView.hpp"
#include "QuorvoRecordingsList/RecordingSection.hpp"
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"
#include "platform/rx/TableViewSectionedAnimatedDataSource.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;
namespace ui = platform::ui;
using Source = platform::rx::TableViewSectionedAnimatedDataSource<RecordingSection>;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SectionsTest : public ListTest {};

TEST_F(SectionsTest, ASectionIsKnownByItsKindAndALoadingTemplateKeepsItsPlaceholder) {
    const std::vector<sdk::Call> calls{makeCall("a"), makeCall("b")};
    const auto recording = RecordingSection::recording(calls);
    const auto loading = RecordingSection::loading(calls);
    // The identity depends on the kind alone. Both sections hold the same calls and still differ,
    // while a section whose calls change keeps its identity and can be animated in place.
    EXPECT_EQ(recording.identity(), "recording");
    EXPECT_EQ(loading.identity(), "loading");
    EXPECT_EQ(RecordingSection::recording({}).items().size(), 0u) << "an empty section is a section";

    // Rebuilding from a template keeps the kind and takes the new items, so a and b give way to c.
    const RecordingSection rebuilt(recording, {makeCall("c")});
    EXPECT_EQ(idsOf(rebuilt.items()), std::vector<std::string>{"c"});
    // With a loading template the items passed in are ignored: c is dropped and the placeholder
    // call stays, so the paging row survives a rebuild.
    const RecordingSection placeholder(RecordingSection::loading({sdk::Call::empty()}), {makeCall("c")});
    EXPECT_EQ(placeholder.kind(), RecordingSection::Kind::loading);
    EXPECT_EQ(idsOf(placeholder.items()), std::vector<std::string>{std::string(sdk::Call::emptyCallID)});
}

TEST_F(SectionsTest, TheTableAnimatesRelabelsInPlaceAndMovesAndPagingRowsAsSections) {
    auto screen = std::make_shared<ui::ViewController>();
    auto window = show(screen);
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 393, 700}, ui::TableViewStyle::plain);
    screen->view()->addSubview(table);
    table->registerCell<ui::TableViewCell>("row");
    // The cell shows the label, or the id when there is no label, so a changed label can be read
    // back from the row.
    auto source = std::make_shared<Source>([](Source&, ui::TableView& t, ui::IndexPath path, const sdk::Call& call) {
        auto cell = t.dequeueReusableCell("row", path);
        cell->textLabel().setText(call.label.value_or(call.id));
        return cell;
    });
    table->setDataSource(source);
    const auto a = makeCall("a", "A"), b = makeCall("b", "B"), c = makeCall("c", "C");
    source->apply(*table, {RecordingSection::recording({a, b, c})});
    window->layoutIfNeeded();

    // A copy with the same id and a new label must count as an update of row 1, not as a deletion
    // and an insertion.
    auto relabelled = b;
    relabelled.label = "B2";
    source->apply(*table, {RecordingSection::recording({a, relabelled, c})});
    ui.settle();
    auto changes = source->lastChanges();
    EXPECT_TRUE(changes.deletedItems.empty() && changes.insertedItems.empty() && changes.movedItems.empty());
    EXPECT_EQ(changes.updatedItemsAfter, (std::vector<platform::rx::ItemPosition>{{0, 1}}));
    EXPECT_EQ(table->cellForRow({0, 1})->textLabel().text(), "B2");

    // Two changes in one step: the order goes from a, b, c to c, a, b, and a loading section
    // appears at index 1. The calls must be reported as moved, with none deleted.
    source->apply(*table, {RecordingSection::recording({c, a, relabelled}),
                           RecordingSection::loading({sdk::Call::empty()})});
    ui.settle();
    changes = source->lastChanges();
    EXPECT_EQ(changes.insertedSections, std::vector<std::size_t>{1});
    EXPECT_FALSE(changes.movedItems.empty());
    EXPECT_TRUE(changes.deletedItems.empty());
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->cellForRow({0, 0})->textLabel().text(), "C");

    // Drops the loading section and empties the recordings at once. Section 0 stays with no rows,
    // since only index 1 may be reported as deleted.
    source->apply(*table, {RecordingSection::recording({})});
    ui.settle();
    EXPECT_EQ(source->lastChanges().deletedSections, std::vector<std::size_t>{1});
    EXPECT_EQ(table->numberOfRows(0), 0);
}

TEST_F(SectionsTest, ThePagingRowSpinsWhenLoadedOnceWhenStartedAndFadesWhenStopped) {
    registerRecordingsListInterfaceFiles();
    auto views = ui::Nib::load(SyncTableViewCell::nibName);
    ASSERT_EQ(views.size(), 1u);
    auto row = std::dynamic_pointer_cast<SyncTableViewCell>(views.front());
    ASSERT_TRUE(row);
    auto indicator = row->syncIndicator.lock();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isAnimating);
    EXPECT_EQ(row->backgroundColor(), ui::Color::clear());
    // The indicator has been turning since the nib was loaded. Starting it again must not add a
    // second animation, so exactly one key is expected.
    row->startAnimating();
    EXPECT_EQ(indicator->imageView->layer().animationKeys(), std::vector<std::string>{"rotationAnimation"});

    row->stopAnimating();
    EXPECT_FALSE(indicator->isAnimating);
    // The two steps straddle the end of the fade: after 100 ms the indicator still shows, and
    // after 250 ms in all it is hidden and its animation removed.
    ui.advance(100ms);
    EXPECT_FALSE(indicator->isHidden()) << "fading";
    ui.advance(150ms);
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_TRUE(indicator->imageView->layer().animationKeys().empty());
    EXPECT_EQ(row->backgroundColor(), ui::Color::clear());
    // A restart has to undo both effects of the fade, the hidden flag and the lowered alpha, or a
    // reused row would turn unseen.
    row->startAnimating();
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(indicator->alpha(), 1);
}

TEST_F(SectionsTest, TheStripReportsTapsOnlyToWhatIsSetAndAnArchivedOneIsBlank) {
    AnnouncementView strip(ui::Rect{0, 0, 393, 208});
    // Both callbacks are still unset here, so the strip has to check each one before calling it.
    strip.dismissTapped();  // nothing set: nothing happens
    strip.continueTapped();
    int dismissed = 0, continued = 0;
    strip.onDismiss = [&] { ++dismissed; };
    strip.onContinue = [&] { ++continued; };
    strip.dismissTapped();
    strip.continueTapped();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(strip.titleLabel().text(), "There's something new in the app. Take a look at what changed.");
    EXPECT_EQ(strip.backgroundColor(), ui::Color::black());

    // The tag picks the constructor for an archived strip, which builds no subviews at all.
    AnnouncementView archived{AnnouncementView::FromArchive{}};
    EXPECT_TRUE(archived.subviews().empty());
}

}  // namespace
}  // namespace quorvo::recordings::test
