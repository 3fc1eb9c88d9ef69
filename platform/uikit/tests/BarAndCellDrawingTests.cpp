// What the tab bar shows for its items, and cells whose files lay them out
// for one size before the list gives them another.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/GraphicsImageRenderer.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TextField.hpp"

namespace uitest {
namespace {

// Draws a 24 by 24 black square. The frame checks below are worked out from that side length, so a
// change here moves their numbers too. The mode is set on the finished drawing, so both tabs share
// one shape and differ just in how it is rendered.
Image squareIcon(ImageRenderingMode mode) {
    const auto drawn = GraphicsImageRenderer({24, 24}, GraphicsImageRendererFormat{1, false}).image([](auto& c) {
        c.fill(BezierPath::rect({{0, 0}, {24, 24}}), Color::black());
    });
    return drawn.withRenderingMode(mode);
}

// Two tabs whose icons differ in rendering mode: the first is automatic and can be turned into a
// template, the second is alwaysOriginal and must stay as it is.
class TabBarDrawingTest : public UITest {
protected:
    std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
    std::shared_ptr<Window> window;

    void SetUp() override {
        auto first = std::make_shared<ViewController>();
        first->tabBarItem().setTitle("Recordings");
        first->tabBarItem().setImage(squareIcon(ImageRenderingMode::automatic));
        first->tabBarItem().setAccessibilityIdentifier("recordingsTab");
        auto second = std::make_shared<ViewController>();
        second->tabBarItem().setTitle("Calendar");
        second->tabBarItem().setImage(squareIcon(ImageRenderingMode::alwaysOriginal));
        second->tabBarItem().setAccessibilityIdentifier("calendarTab");
        tabs->setViewControllers({first, second});
        // Black, blue and white are all different, so each colour a test reads back points to one
        // of these three settings. They are set before the window shows the tabs, so they are in
        // place for the first layout.
        tabs->tabBar().barTintColor = Color::black();
        tabs->tabBar().setTintColor(Color::systemBlue());
        tabs->tabBar().unselectedItemTintColor = Color::white();
        window = show(tabs);
    }

    // Buttons stand in item order, 0 for Recordings and 1 for Calendar. at() throws on an index
    // past the end, so a missing button fails the test instead of reading beyond the list.
    TabBarButton& button(std::size_t index) { return *tabs->tabBar().buttons().at(index); }
};

TEST_F(TabBarDrawingTest, EachItemShowsItsImageAboveItsTitleInTheStateColours) {
    auto& recordings = button(0);
    // Compares addresses: the item's identifier has to lead to the button itself, not to the label
    // or image view inside it.
    EXPECT_EQ(&ui.element(byId("recordingsTab")), &recordings);
    // The title: 10 points, centred across the button, at its foot.
    EXPECT_EQ(recordings.titleLabel().text(), "Recordings");
    EXPECT_FALSE(recordings.titleLabel().isHidden());
    // The bar is 49 points high. A 12-point title with 3 points under it starts at 34, and two
    // tabs share the 393-point width, which gives 196.5 each.
    EXPECT_EQ(recordings.titleLabel().frame(), Rect(0, 49 - 3 - 12, 196.5, 12));
    EXPECT_EQ(recordings.titleLabel().textColor(), Color::systemBlue());
    // The image at its size, centred at the top, drawn as a template.
    ASSERT_TRUE(recordings.imageView().image());
    // Centring gives x = 86.25. The image runs from 6 to 30, which leaves 4 points before the
    // title at 34.
    EXPECT_EQ(recordings.imageView().frame(), Rect((196.5 - 24) / 2, 6, 24, 24));
    // The item was given an automatic image. The button shows it as a template, and that is what
    // lets the tint on the image view colour it.
    EXPECT_EQ(recordings.imageView().image()->renderingMode(), ImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(recordings.imageView().tintColor(), Color::systemBlue());

    // The unselected item takes the unselected tint; an original image stays so.
    auto& calendar = button(1);
    EXPECT_EQ(calendar.titleLabel().textColor(), Color::white());
    EXPECT_EQ(calendar.imageView().image()->renderingMode(), ImageRenderingMode::alwaysOriginal);
    // The bar is drawn in its bar tint.
    EXPECT_EQ(tabs->tabBar().backgroundColor(), Color::black());
    // The item's parts do not show in the screen's text, which stays one line a tab.
    EXPECT_THAT(ui.screen(), ::testing::Not(::testing::HasSubstr("Label")));

    // The references taken above are read again after the tap, so these checks also rely on the
    // bar recolouring its existing buttons when the selection moves.
    ui.tap(byId("calendarTab"));
    ui.settle();
    EXPECT_EQ(calendar.titleLabel().textColor(), Color::systemBlue());
    EXPECT_EQ(recordings.titleLabel().textColor(), Color::white());
    EXPECT_EQ(recordings.imageView().tintColor(), Color::white());
}

TEST_F(TabBarDrawingTest, TitleAttributesAndAppearanceOverrideTheTints) {
    TextAttributes green;
    green.foregroundColor = Color::systemGreen();
    // Set on the unselected item itself, so green has to win over the bar's white unselected tint
    // from SetUp.
    tabs->tabBar().items()[1]->setTitleTextAttributes(green, ControlStates::normal);
    TabBarAppearance appearance;
    // Just the selected state is filled in, so the appearance affects button 0 here and leaves the
    // green of button 1 alone.
    appearance.stackedLayoutAppearance.selected.titleTextAttributes.foregroundColor = Color::systemRed();
    appearance.stackedLayoutAppearance.selected.iconColor = Color::systemRed();
    appearance.stackedLayoutAppearance.selected.titlePositionAdjustment = {0, -4};
    tabs->tabBar().standardAppearance = appearance;
    // Removes the title altogether, which switches button 0 from the stacked placing to the
    // image-only one checked at the end.
    tabs->tabBar().items()[0]->setTitle(std::nullopt);
    // The test asks for the layout itself, and settle lets it run before the colours and frames
    // are read.
    tabs->tabBar().setNeedsLayout();
    ui.settle();
    EXPECT_EQ(button(1).titleLabel().textColor(), Color::systemGreen());
    EXPECT_EQ(button(0).imageView().tintColor(), Color::systemRed());
    // Without a title the image is centred in the button and no title is drawn.
    EXPECT_TRUE(button(0).titleLabel().isHidden());
    // With no title to make room for, the image moves from y = 6 to 12.5, half of the 25 points
    // left over in the bar.
    EXPECT_EQ(button(0).imageView().frame().origin.y, (49 - 24) / 2.0);
}

// A tab controller that gives its opaque bar a taller frame after its own
// layout, as the app's does.
class TallBarTabs : public TabBarController {
public:
    void viewDidLayoutSubviews() override {
        // The base class goes first because it lays out the bar as well. Called last, it could put
        // its own frame back over the taller one set here.
        TabBarController::viewDidLayoutSubviews();
        Rect frame = tabBar().frame();
        frame.size.height = 117;
        // The top is worked out from the view's height so that the bar's lower edge stays on the
        // view's lower edge: 852 - 117 = 735.
        frame.origin.y = view()->frame().size.height - 117;
        tabBar().setFrame(frame);
        tabBar().isTranslucent = false;
    }
};

TEST_F(UITest, ATabsScreenEndsAboveAnOpaqueBarSoItsBottomBarCanBeTapped) {
    auto screen = std::make_shared<ViewController>();
    screen->tabBarItem().setTitle("Recordings");
    auto tabs = std::make_shared<TallBarTabs>();
    tabs->setViewControllers({screen});
    auto window = show(tabs);
    // A bar pinned to the bottom of the tab's screen, as the mini player is.
    auto bottomBar = std::make_shared<Button>();
    bottomBar->setTitle("Play");
    bottomBar->setAccessibilityIdentifier("miniPlay");
    // Without this the button's frame would be turned into constraints of its own, which would
    // clash with the four activated below.
    bottomBar->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->view()->addSubview(bottomBar);
    // Both sides, the bottom and a height of 85 fix the button completely. Its top follows from
    // them, so it moves with the bottom edge of the screen's view.
    LayoutConstraint::activate({bottomBar->leadingAnchor().constraint(screen->view()->leadingAnchor()),
                                bottomBar->trailingAnchor().constraint(screen->view()->trailingAnchor()),
                                bottomBar->bottomAnchor().constraint(screen->view()->bottomAnchor()),
                                bottomBar->heightAnchor().constraint(85.0)});
    ui.settle();
    EXPECT_EQ(tabs->tabBar().frame(), Rect(0, 852 - 117, 393, 117));
    EXPECT_EQ(screen->view()->frame(), Rect(0, 0, 393, 852 - 117));
    // Converting to a null view gives window coordinates, so the result can be compared with the
    // bar's place: the button covers 650 to 735 and the bar begins at 735.
    const Rect onScreen = bottomBar->convert(bottomBar->bounds(), nullptr);
    EXPECT_EQ(onScreen, Rect(0, 852 - 117 - 85, 393, 85));
    int taps = 0;
    bottomBar->addTarget([&taps](Control&) { ++taps; }, ControlEvent::touchUpInside);
    // If the screen reached down to 852, the button would lie at 767 to 852, wholly under the bar,
    // and the tap would not get to it. The count of one shows that it does.
    ui.tap(byId("miniPlay"));
    EXPECT_EQ(taps, 1);
}

// A cell file laid out for a 375-point screen, as interface files are.
std::vector<std::shared_ptr<View>> wideCellFile(Responder*) {
    // The reuse identifier is the same string that the test registers and OneRow dequeues.
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::defaultStyle, "wide");
    cell->setFrame({0, 0, 375, 60});
    auto title = std::make_shared<Label>(Rect{16, 8, 260, 24});
    // A flexible width takes up the whole change in the cell's width. From 375 to 393 is 18
    // points, so 260 becomes 278 while the left edge stays at 16.
    title->autoresizingMask = AutoresizingMask::flexibleWidth;
    title->setAccessibilityIdentifier("wideTitle");
    auto chevron = std::make_shared<ImageView>(Rect{343, 23, 8, 13});
    // A flexible left margin keeps the size and the right gap, 375 - 343 - 8 = 24. The 18 extra
    // points go to the left side, so x moves from 343 to 361.
    chevron->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    chevron->setAccessibilityIdentifier("wideChevron");
    cell->contentView().addSubview(title);
    cell->contentView().addSubview(chevron);
    return {cell};
}

class OneRow : public TableViewDataSource {
public:
    long numberOfSections(TableView&) override { return 1; }
    long numberOfRows(TableView&, long) override { return 1; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        // The cell is handed over untouched, so the frames the test reads come from the file and
        // from the table's resizing alone.
        return table.dequeueReusableCell("wide", p);
    }
};

TEST_F(UITest, ACellLaidOutForAnotherWidthKeepsItsMarginsAtTheScreensWidth) {
    Nib::registerNib("WideCell", wideCellFile);
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    auto rows = std::make_shared<OneRow>();
    auto table = std::make_shared<TableView>(root->view()->bounds(), TableViewStyle::plain);
    table->registerCellNib("WideCell", "wide");
    table->setRowHeight(60);
    table->setDataSource(rows);
    root->view()->addSubview(table);
    ui.settle();
    // 393 points wide: the chevron keeps its 24 points to the right edge.
    EXPECT_EQ(ui.element(byId("wideChevron")).frame(), Rect(361, 23, 8, 13));
    EXPECT_EQ(ui.element(byId("wideTitle")).frame(), Rect(16, 8, 278, 24));
    // Checked in window coordinates as well, since a correct frame inside the cell would not show
    // that the cell itself fits the 393-point screen.
    const Rect onScreen = ui.element(byId("wideChevron")).convert(Rect{0, 0, 8, 13}, nullptr);
    EXPECT_LE(onScreen.origin.x + onScreen.size.width, 393);
}

// A row whose file places a wrapping text by frames, pinned to the edges.
std::vector<std::shared_ptr<View>> textRowFile(Responder*) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::defaultStyle, "text");
    cell->setFrame({0, 0, 375, 44});
    // Leaves margins of 16 at both sides (375 - 16 - 343) and 8 above and below (44 - 8 - 28).
    // Both directions are flexible, so these margins hold at other sizes.
    auto label = std::make_shared<Label>(Rect{16, 8, 343, 28});
    label->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    // Zero means no limit on the number of lines. With a limit of one, the long text could not
    // make its row grow.
    label->setNumberOfLines(0);
    label->setFont(Font::systemFont(17));
    cell->contentView().addSubview(label);
    return {cell};
}

class TextRows : public TableViewDataSource {
public:
    // One string a row, and the row count is taken from it, so the test fills it before the table
    // gets its data source.
    std::vector<std::string> texts;
    long numberOfSections(TableView&) override { return 1; }
    long numberOfRows(TableView&, long) override { return long(texts.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("text", p);
        // Relies on the label being the first subview of the content view, where textRowFile puts
        // it. Another view added ahead of it would make the cast give null.
        auto* label = dynamic_cast<Label*>(cell->contentView().subviews().front().get());
        // Text and identifier are both written on each call, so a reused cell carries nothing over
        // from the row it showed before.
        label->setText(texts[std::size_t(p.row)]);
        label->setAccessibilityIdentifier("text-" + std::to_string(p.row));
        return cell;
    }
};

TEST_F(UITest, AutomaticRowsOfFramedCellsAreAsTallAsTheirTexts) {
    Nib::registerNib("TextRow", textRowFile);
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    auto rows = std::make_shared<TextRows>();
    // 17-point text: 8.5 points a character, so a 361-point label holds five
    // words of seven letters a line: fifteen take three lines.
    std::string long_;
    // 361 / 8.5 leaves room for 42 characters. Five words with the spaces between them take 39 and
    // six would take 47, hence five a line.
    for (int i = 0; i < 15; ++i) long_ += "abcdefg ";
    rows->texts = {"One line", long_, "Short"};
    auto table = std::make_shared<TableView>(root->view()->bounds(), TableViewStyle::plain);
    table->registerCellNib("TextRow", "text");
    table->setRowHeight(automaticDimension);
    // The heights expected below come from the font's line height and the margins, not from this
    // estimate, so the rows must really be measured.
    table->setEstimatedRowHeight(80);
    table->setDataSource(rows);
    root->view()->addSubview(table);
    ui.settle();
    auto& first = ui.element(byId("text-0"));
    auto& second = ui.element(byId("text-1"));
    auto& third = ui.element(byId("text-2"));
    // The checks climb two superviews from a label, first to the content view and then to the
    // cell, whose frame is the row.
    const double line = Font::systemFont(17).lineHeight();
    // One line: the file's 8-point margins around it.
    EXPECT_NEAR(first.superview()->superview()->frame().size.height, line + 16, 1e-9);
    // Three lines: the row grows, the label with it, and the next row starts below.
    const Rect secondRow = second.superview()->superview()->frame();
    EXPECT_NEAR(secondRow.size.height, 3 * line + 16, 1e-9);
    EXPECT_NEAR(second.frame().size.height, 3 * line, 1e-9);
    EXPECT_NEAR(third.superview()->superview()->frame().origin.y, secondRow.origin.y + secondRow.size.height, 1e-9);
}

// Adds nothing to TextField. It puts a subclass in the cell, so the tap has to work for a derived
// field too.
class CodeField : public TextField {
public:
    using TextField::TextField;
};

class CodeBoxes : public CollectionViewDataSource {
public:
    long numberOfSections(CollectionView&) override { return 1; }
    long numberOfItems(CollectionView&, long) override { return 2; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath p) override {
        auto cell = view.dequeueReusableCell("box", p);
        // The identifier goes on the field, not on the cell, so looking up box-1 gives the field
        // and its superview is the content view.
        cell->contentView().subviews().front()->setAccessibilityIdentifier("box-" + std::to_string(p.row));
        return cell;
    }
};

TEST_F(UITest, ACollectionCellsFlexibleFieldKeepsTheSizeItsFileGave) {
    Nib::registerNib("BoxCell", [](Responder*) -> std::vector<std::shared_ptr<View>> {
        auto cell = std::make_shared<CollectionViewCell>();
        cell->setFrame({0, 0, 40, 40});
        auto field = std::make_shared<CodeField>(Rect{0, 0, 40, 40});
        // The field follows each change in its parent's size. Were the content view to grow from 0
        // to 40 after the field was added, the field would end up 80 wide.
        field->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
        cell->contentView().addSubview(field);
        return {cell};
    });
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    // The same size as the cell in the file, so the field has no difference to absorb and must
    // still measure 40 by 40.
    layout->itemSize = {40, 40};
    layout->minimumInteritemSpacing = 10;
    auto boxes = std::make_shared<CodeBoxes>();
    auto grid = std::make_shared<CollectionView>(Rect{0, 200, 393, 40}, layout);
    grid->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
    grid->registerCellNib("BoxCell", "box");
    grid->setDataSource(boxes);
    root->view()->addSubview(grid);
    ui.settle();
    auto& second = ui.element(byId("box-1"));
    EXPECT_EQ(second.frame(), Rect(0, 0, 40, 40));
    EXPECT_EQ(second.superview()->frame(), Rect(0, 0, 40, 40));
    // A tap on the box lands in its field, which takes the typing.
    ui.tap(byId("box-1"));
    EXPECT_TRUE(second.isFirstResponder());
}

TEST_F(UITest, SegmentTitlesWithoutAColourTakeTheAppsAppearance) {
    // Gives the colour of the first label directly inside the control. Clear stands for no label
    // found and matches none of the colours expected below.
    auto titleColour = [](const SegmentedControl& control) {
        for (const auto& sub : control.subviews()) {
            if (const auto* label = dynamic_cast<const Label*>(sub.get())) return label->textColor();
        }
        return Color::clear();
    };
    auto light = std::make_shared<SegmentedControl>();
    light->insertSegment("Recorded", 0);
    EXPECT_EQ(titleColour(*light), Color::black());

    // An app whose information dictionary fixes the dark appearance.
    const auto bundle = std::filesystem::temp_directory_path() / ("quorvo-dark-app-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the bundle path is pointed at it.
    std::ofstream(bundle / "Info.json") << R"({"UIUserInterfaceStyle": "Dark"})";
    platform::Bundle::setMainBundlePath(bundle);
    // Created after the bundle path is set, while the light control above was created and checked
    // before it.
    auto dark = std::make_shared<SegmentedControl>();
    dark->insertSegment("Recorded", 0);
    TextAttributes font;
    font.font = Font::systemFont(15, FontWeight::medium);
    // These attributes carry a font and no colour, so the title must still take its white from the
    // dark appearance.
    dark->setTitleTextAttributes(font, ControlStates::normal);
    EXPECT_EQ(titleColour(*dark), Color::white());
    EXPECT_EQ(dark->traitCollection().userInterfaceStyle, UserInterfaceStyle::dark);
    // A colour of the attributes wins.
    TextAttributes red;
    red.foregroundColor = Color::systemRed();
    dark->setTitleTextAttributes(red, ControlStates::normal);
    EXPECT_EQ(titleColour(*dark), Color::systemRed());
    std::filesystem::remove_all(bundle);
}

}  // namespace
}  // namespace uitest
