// The search box, the default cell and section header, the confirmation
// toast and the progress HUD, and the custom alert, driven through the UI
// driver on virtual time.
#include <memory>
#include <string>

#include "QuorvoUI/Alert.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/QvoAlertViewController.hpp"
#include "QuorvoUI/SearchBox.hpp"
#include "QuorvoUI/SocialButton.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "UITestFixture.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/TableView.hpp"

using platform::ui::test::byId;
using platform::ui::test::byText;

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;

class KitViewsTest : public KitScreenTest {};

// Each single edit gives one report, so typing "ab" and deleting twice yields four, and the last
// carries the empty string. A box that skipped empty texts would leave its listener on the stale
// "a".
TEST_F(KitViewsTest, SearchBoxReportsEveryEditAndSearchingDisablesTheField) {
    auto box = place(std::make_shared<SearchBox>(), {20, 100, 300, 36}, "search");
    box->textfield->setAccessibilityIdentifier("searchField");
    std::vector<std::string> reported;
    box->onTextChanged = [&](const std::string& text) { reported.push_back(text); };
    ui.type(byId("searchField"), "ab");
    ui.deleteBackward(byId("searchField"), 2);
    EXPECT_EQ(reported, (std::vector<std::string>{"a", "ab", "a", ""}));

    // The second call repeats the first on purpose: a single setSearching(false) further down must
    // undo both, so the state is a switch and not a count.
    box->setSearching(true);
    box->setSearching(true);
    EXPECT_TRUE(box->icon->isHidden());
    EXPECT_TRUE(box->syncIndicator->isAnimating);
    EXPECT_FALSE(box->textfield->isEnabled());
    // Focus is given up first, so the call below is a fresh request and its false answer can only
    // come from the disabled field.
    box->textfield->resignFirstResponder();
    EXPECT_FALSE(box->becomeFirstResponder()) << "the disabled field refuses";
    box->setSearching(false);
    // Settling lets pending work and animations finish before the icon and the indicator are read.
    ui.settle();
    EXPECT_FALSE(box->icon->isHidden());
    EXPECT_TRUE(box->syncIndicator->isHidden());
    EXPECT_TRUE(box->becomeFirstResponder());
    EXPECT_TRUE(box->textfield->isFirstResponder());
    // The box asks for the expanded fitting width, so a layout that respects intrinsic sizes gives
    // it all the room there is.
    EXPECT_DOUBLE_EQ(box->intrinsicContentSize().width, layoutFittingExpandedSize);
}

// Collects the texts in the order they arrive. The test holds the shared pointer until its end, so
// the delegate lives through the typing however the bar refers to it.
struct TypedSearch : SearchBarDelegate {
    std::vector<std::string> texts;
    void textDidChange(SearchBar&, const std::string& text) override { texts.push_back(text); }
};

// The offset of 25 counts from the safe area's top, not from the screen's. With a top inset of 47,
// for example, the bar starts at y = 72 and the line at y = 66, six points above it. The bar keeps
// 16 points free on each side, hence the width less 32, while the line spans the full width.
TEST_F(KitViewsTest, TheDarkSearchBarSitsBelowTheSafeAreaWithItsLineAboveAndReportsToItsDelegate) {
    auto& root = *screen->view();
    auto delegate = std::make_shared<TypedSearch>();
    auto search = addDarkSearchBar(root, 25, "Search", "darkSearch", delegate);
    root.layoutIfNeeded();
    const auto bounds = root.bounds();
    const double top = root.safeAreaInsets().top;
    EXPECT_EQ(search.bar->frame(), (Rect{16, top + 25, bounds.size.width - 32, 40}));
    EXPECT_EQ(search.separator->frame(), (Rect{0, top + 19, bounds.size.width, 1}));
    EXPECT_EQ(search.bar->placeholder(), std::optional<std::string>("Search"));
    EXPECT_EQ(search.bar->searchTextField().traits.returnKeyType, ReturnKeyType::done);
    ui.type(byId("darkSearch"), "ab");
    EXPECT_EQ(delegate->texts, (std::vector<std::string>{"a", "ab"}));
}

// Two rows that differ only in their callback: row 0 counts its selections, row 1 has none.
// enabledRow is read while a cell is being filled, so a change to it shows only after the next
// reload.
struct SettingsRows : TableViewDataSource {
    long numberOfRows(TableView&, long) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath path) override {
        // The cast is unchecked and relies on the fixture having registered DefaultTableViewCell
        // under this identifier.
        auto cell = std::static_pointer_cast<DefaultTableViewCell>(
            t.dequeueReusableCell(DefaultTableViewCell::reuseIdentifier, path));
        cell->title->setText(path.row == 0 ? "Account" : "Version");
        // Row 1 gets an explicit null because a dequeued cell may have served another row before
        // and would otherwise keep that row's callback. The lambda holds a bare this, so it may
        // run only while the data source lives.
        cell->onSelected = path.row == 0 ? std::function<void()>([this] { ++selections; }) : nullptr;
        cell->enabled = enabledRow;
        return cell;
    }
    int selections = 0;
    bool enabledRow = true;
};

// Puts a table with registered cells on the screen but gives it no data source yet. A test calls
// reload() before it asks for a cell, and again after it changes the rows.
class DefaultCellTest : public KitViewsTest {
protected:
    DefaultCellTest() {
        table = std::make_shared<TableView>();
        table->setFrame({0, 0, 375, 600});
        table->setAccessibilityIdentifier("settings");
        DefaultTableViewCell::registerIn(*table);
        screen->view()->addSubview(table);
    }
    // The layout pass belongs to the reload: it builds the visible cells at once, so that cell()
    // finds them without waiting for the next turn.
    void reload() {
        table->dataSource = rows;
        table->reloadData();
        table->layoutIfNeeded();
    }
    // Dereferences the table's answer without a check, so the row must exist and be laid out.
    // Fetch the cell again after a reload instead of keeping the reference, since the table may
    // then use another cell.
    DefaultTableViewCell& cell(long row) { return static_cast<DefaultTableViewCell&>(*table->cellForRow(IndexPath::forRow(row, 0))); }
    std::shared_ptr<TableView> table;
    std::shared_ptr<SettingsRows> rows = std::make_shared<SettingsRows>();
};

// Row 0 has a callback and row 1 has none, and both are tapped in an enabled and a disabled pass.
// Only the enabled row 0 may change colour and count, which shows that both conditions are needed
// together.
TEST_F(DefaultCellTest, OnlyEnabledRowsWithACallbackShowTheSelectedLookAndReport) {
    const auto palette = *PaletteManager::shared().palette;
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        rows->enabledRow = enabled;
        // The counter lives in the shared data source, so without this reset the disabled pass
        // would start at 1.
        rows->selections = 0;
        reload();
        ui.tapRow(IndexPath::forRow(0, 0));
        EXPECT_EQ(rows->selections, enabled ? 1 : 0);
        EXPECT_EQ(cell(0).title->textColor(), enabled ? palette.cellSelectedColor : palette.cellTitleColor);
        ui.tapRow(IndexPath::forRow(1, 0));
        EXPECT_EQ(cell(1).title->textColor(), palette.cellTitleColor) << "no callback, no selected look";
        // The highlight is set directly, without a tap, so the count must stay where the tap on
        // row 0 left it: 1 when enabled, 0 when disabled.
        cell(0).setHighlighted(true, false);
        EXPECT_EQ(rows->selections, enabled ? 1 : 0) << "a highlight never reports";
    }
}

// Each pass selects the row without animation first, so that there is a background to fade.
TEST_F(DefaultCellTest, DeselectingFadesTheBackgroundOverHalfASecondOnlyWhenAnimated) {
    reload();
    for (bool animated : {true, false}) {
        cell(0).setSelected(true, false);
        EXPECT_NE(cell(0).layer().backgroundColor(), Color::clear());
        // The log keeps growing across passes, so only the difference from this count tells what
        // the deselection added.
        const auto before = AnimationLog::records().size();
        cell(0).setSelected(false, animated);
        // No settling is needed even in the animated pass: the layer's colour takes its final
        // value when the animation starts, and only the log shows that there was a fade.
        EXPECT_EQ(cell(0).layer().backgroundColor(), Color::clear());
        const auto records = AnimationLog::records();
        if (animated) {
            ASSERT_EQ(records.size(), before + 1);
            EXPECT_DOUBLE_EQ(records.back().duration, 0.5);
        } else {
            EXPECT_EQ(records.size(), before);
        }
    }
}

// The indicator's image is set on several paths, namely waking, highlighting and showing it again.
// Each is checked separately, because one path that assigned the plain image would turn the arrow
// the wrong way.
TEST_F(DefaultCellTest, RightToLeftRowsAlwaysShowTheMirroredIndicator) {
    // Registers the kit's interface files by name, which the Nib::load below depends on.
    registerKitInterfaceFiles();
    auto made = Nib::load("DefaultTableViewCell");
    auto rtl = std::static_pointer_cast<DefaultTableViewCell>(made.front());
    // The direction must be set before awakeFromNib runs, since that call is where the cell first
    // picks its image.
    rtl->semanticContentAttribute = SemanticContentAttribute::forceRightToLeft;
    rtl->awakeFromNib();  // as waking in a right-to-left layout
    // Builds the expected image from the cell's own disclosureImage. Waking leaves the rendering
    // mode as it is, while a highlight turns the image into a template, hence the flag.
    const auto mirrored = [&](bool templated) {
        auto image = *rtl->disclosureImage;
        if (templated) image = image.withRenderingMode(ImageRenderingMode::alwaysTemplate);
        return image.withHorizontallyFlippedOrientation();
    };
    EXPECT_EQ(rtl->disclosureIndicator->image(), mirrored(false)) << "after waking";
    rtl->setHighlighted(true, false);
    EXPECT_EQ(rtl->disclosureIndicator->image(), mirrored(true)) << "after a highlight";
    // Hiding and showing makes the cell assign the image anew. It must come back both mirrored and
    // still a template.
    rtl->setDisclosureImage(false);
    rtl->setDisclosureImage(true);
    EXPECT_EQ(rtl->disclosureIndicator->image(), mirrored(true)) << "after being shown again";
}

// The limit is inclusive: 320 still gives body, 321 gives title3. The font is chosen during
// layout, so each new width needs a layout pass before it is read.
TEST_F(DefaultCellTest, TitleIsBodyUpTo320PointsAndTitle3Beyond) {
    reload();
    for (auto [width, style] : {std::pair{320.0, TextStyle::body}, {321.0, TextStyle::title3}}) {
        auto& row = cell(0);
        Rect f = row.frame();
        f.size.width = width;
        row.setFrame(f);
        row.layoutIfNeeded();
        EXPECT_EQ(row.title->font(), Font::preferredFont(style)) << width;
    }
}

TEST_F(DefaultCellTest, DisabledRowsDimTheirTextsAndMakeTheArrowTransparentNotHidden) {
    reload();
    auto& row = cell(0);
    // The arrow is switched on first. Otherwise the check that it is not hidden would say nothing
    // about what disabling does.
    row.setDisclosureImage(true);
    row.enabled = false;
    // The look follows the field only through this call, so code that changes enabled on a visible
    // row has to make it too.
    row.updateEnabledAppearance();
    EXPECT_DOUBLE_EQ(row.title->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(row.details->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(row.disclosureIndicator->alpha(), 0);
    EXPECT_FALSE(row.disclosureIndicator->isHidden());
    EXPECT_TRUE(row.tagLabel->isHidden()) << "the tag is hidden until a screen shows it";
}

TEST_F(KitViewsTest, SectionHeaderUsesFootnoteOnTheHeaderBackground) {
    auto header = place(std::make_shared<DefaultSectionHeader>(), {0, 100, 375, 40}, "header");
    header->label->setText("GENERAL");
    const auto palette = *PaletteManager::shared().palette;
    EXPECT_EQ(header->backgroundColor(), palette.tableHeaderBackgroundColor);
    EXPECT_EQ(header->label->font(), Font::preferredFont(TextStyle::footnote));
    EXPECT_EQ(ui.text(byText("GENERAL")), "GENERAL");
}

// The messages are an empty one, a short one and one of 300 wide letters, far more than two lines
// of 130 points can hold. The square stays 170 in all cases, so its edges lie 85 from the centre:
// in a 375 point wide view the left edge is at 187.5 - 85 = 102.5. Long texts have to shrink, down
// to half size, instead of pushing the toast wider.
TEST_F(KitViewsTest, ConfirmationToastIs170SquareWhateverTheMessage) {
    for (const std::string& message : std::vector<std::string>{"", "Added", std::string(300, 'w')}) {
        auto toast = std::make_shared<ConfirmationView>();
        screen->view()->addSubview(toast);
        toast->setupLayout();
        centerInView(*toast, *screen->view());  // as the screens place it
        toast->message = message;
        toast->messageLabel().setText(message);
        screen->view()->layoutIfNeeded();
        // The toast's own size is fixed, never set by the message.
        const Rect bounds = screen->view()->bounds();
        EXPECT_EQ(toast->frame(), (Rect{bounds.midX() - 85, bounds.midY() - 85, 170, 170})) << message;
        EXPECT_DOUBLE_EQ(toast->messageLabel().frame().width(), 130) << message;
        EXPECT_EQ(toast->messageLabel().numberOfLines(), 2);
        EXPECT_DOUBLE_EQ(toast->messageLabel().minimumScaleFactor, 0.5);
        EXPECT_TRUE(toast->messageLabel().adjustsFontSizeToFitWidth);
        EXPECT_EQ(toast->layer().cornerRadius(), 20);
        // Takes this pass's toast away, so that each message is measured on a screen with a single
        // toast.
        toast->removeFromSuperview();
    }
}

// The delay is pinned from both sides: nothing at 90 ms, one HUD once 100 ms have passed. The
// doubled show() must not stack a second HUD, since the single hide() further down has to clear
// the screen.
TEST_F(KitViewsTest, ProgressHudShowsAfterATenthOfASecondOnceAndHidesEvenWhenPending) {
    ActivityIndicator::show();
    ActivityIndicator::show();
    ui.advance(90ms);
    EXPECT_FALSE(ui.exists(byId(ActivityIndicator::hudIdentifier)));
    ui.advance(10ms);
    ui.settle();
    EXPECT_EQ(ui.findAll(byId(ActivityIndicator::hudIdentifier)).size(), 1u);
    EXPECT_DOUBLE_EQ(ui.element(byId(ActivityIndicator::hudIdentifier)).frame().width(), 100);
    ActivityIndicator::hide();
    ui.settle();
    EXPECT_FALSE(ui.exists(byId(ActivityIndicator::hudIdentifier)));
    // hide() has to cancel the pending show as well. If it removed only a visible HUD, the delayed
    // one would appear during the following second and stay, with nobody left to hide it.
    ActivityIndicator::show();
    ActivityIndicator::hide();  // within the delay
    ui.advance(1s);
    EXPECT_FALSE(ui.exists(byId(ActivityIndicator::hudIdentifier)));
}

// An alert is filled through its add methods and alertInfo before show(). The tests reach its
// controller through qvoAlertViewController only after settling, when the dialog is up.
class CustomAlertTest : public KitViewsTest {};

// The identifiers number the buttons in the order they were added, from 0, so "Stay" is
// QvoAlertButton2. Tapping it first shows that its handler runs while the dialog stays, which
// leaves the same dialog to be closed by "Yes".
TEST_F(CustomAlertTest, ButtonsShowInOrderAndADismissingButtonRunsItsHandlerThenCloses) {
    std::vector<std::string> calls;
    Alert alert("Rate us", "Do you like it?", AlertStyle::popup);
    alert.addButton("Yes", [&] { calls.push_back("yes"); });
    alert.addButton("Later", [&] { calls.push_back("later"); });
    // Pushed straight into alertInfo, because this button must not dismiss: the false is what sets
    // it apart from the two added through addButton.
    alert.alertInfo->buttons.push_back({"Stay", false, Color::white(), Font::systemFont(17), Color::systemBlue(),
                                        [&] { calls.push_back("stay"); }});
    alert.show(screen, true);
    EXPECT_FALSE(ui.exists(byId("QvoAlertTitle"))) << "shown on a later main turn";
    ui.settle();
    EXPECT_EQ(ui.text(byId("QvoAlertTitle")), "Rate us");
    EXPECT_EQ(ui.text(byId("QvoAlertMessage")), "Do you like it?");
    EXPECT_EQ(ui.text(byId("QvoAlertButton0")), "Yes");
    EXPECT_EQ(ui.text(byId("QvoAlertButton1")), "Later");
    EXPECT_FALSE(ui.exists(byId("QvoAlertBack"))) << "the back button is hidden unless asked for";
    auto& scroll = *alert.qvoAlertViewController->scrollView;
    ASSERT_FALSE(scroll.scrollDelegate.expired()) << "the dialog keeps its scroll view from moving sideways";
    // A sideways move of 30 must be undone at once, before any settling. The vertical part is left
    // unchecked, since only the horizontal one is locked.
    scroll.setContentOffset({30, 5});
    EXPECT_EQ(scroll.contentOffset().x, 0);
    ui.tap(byId("QvoAlertButton2"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("QvoAlertTitle"))) << "a button that does not dismiss keeps the dialog open";
    ui.tap(byId("QvoAlertButton0"));
    // Read before settling, while the dismissal is still under way; afterwards the dialog has
    // already gone.
    EXPECT_EQ(alert.qvoAlertViewController->isBeingDismissed(), true);
    ui.settle();
    // The order follows the taps, and "later" is missing because its button was never touched.
    EXPECT_EQ(calls, (std::vector<std::string>{"stay", "yes"}));
    EXPECT_FALSE(ui.exists(byId("QvoAlertTitle")));
}

// Runs the screen audit over a card with a long message and a visible back button, and keeps only
// the findings whose identifier starts with QvoAlert.
TEST_F(CustomAlertTest, ALongMessageGrowsTheCardWhoseTextsReadAndWhoseButtonsTakeAFinger) {
    Alert alert("Sorry to hear that",
                "Your feedback will help us make the app better.\n\nWould you share more about what went wrong "
                "with your recording?",
                AlertStyle::popup);
    alert.alertInfo->isBackButtonHidden = false;
    alert.addButton("Write to us");
    alert.show(screen, false);
    ui.settle();
    std::vector<std::string> findings;
    for (const auto& f : ui.audit()) {
        // (The test's bundle has no images: those findings are not the card's.)
        if (f.identifier.starts_with("QvoAlert") && f.issue != platform::ui::test::AuditIssue::missingImage)
            findings.push_back(f.description());
    }
    // The message after << is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(findings.empty()) << findings.front();
    // What follows the message starts below it.
    const Rect message = ui.element(byId("QvoAlertMessage")).frame();
    // More than 60 points means that the text has wrapped over several lines, and the buttons must
    // then start at or below its end.
    EXPECT_GT(message.height(), 60);
    EXPECT_LE(message.maxY(), ui.element(byId("QvoAlertButtonStack")).frame().minY());
}

// The row's handler looks at the controller itself: it must find the dismissal already begun, so a
// handler may rely on the dialog being on its way out.
TEST_F(CustomAlertTest, DisclosureRowClosesBeforeItsHandlerRunsAndCloseAndBackCallTheirClosures) {
    bool closingWhenHandled = false;
    Alert alert("Help", std::nullopt, AlertStyle::review);
    alert.addDisclosureButton("Read the FAQ", Color::systemBlue(), [&] {
        closingWhenHandled = alert.qvoAlertViewController->isBeingDismissed();
    });
    alert.alertInfo->isBackButtonHidden = false;
    int backs = 0;
    // The first alert counts its back calls too. The final count of 1 therefore proves that
    // closing through the row does not also call onBack.
    alert.onBack = [&] { ++backs; };
    alert.show(screen, false);
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("QvoAlertBack")));
    ui.tap(byText("Read the FAQ"));
    EXPECT_TRUE(closingWhenHandled);
    ui.settle();

    Alert second("Again", std::nullopt, AlertStyle::popup);
    second.alertInfo->isBackButtonHidden = false;
    second.onBack = [&] { ++backs; };
    second.show(screen, false);
    ui.settle();
    ui.tap(byId("QvoAlertBack"));
    ui.settle();
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(ui.exists(byId("QvoAlertTitle")));
}

// Three rounds tell the placeholder from real input: left untouched, typed over, and edited but
// left empty. The placeholder stands in the view as ordinary text, so a careless reader would hand
// over "Tell us more" as feedback.
TEST_F(CustomAlertTest, TextInputHandsTheTypedTextOrNothingForThePlaceholder) {
    writeInfo(R"({"UIUserInterfaceStyle": "Dark"})");  // the app's appearance
    std::vector<std::optional<std::string>> received;
    // Opens a fresh dialog for each round and returns the alert, so the caller keeps it alive and
    // can reach its controller. All handlers append to the same list.
    auto open = [&] {
        auto alert = std::make_shared<Alert>("Feedback", std::nullopt, AlertStyle::review);
        alert->addTextInputButton("Tell us more", "Send", [&](std::optional<std::string> text) { received.push_back(text); });
        alert->show(screen, false);
        ui.settle();
        return alert;
    };
    auto first = open();
    EXPECT_EQ(ui.text(byId("QvoAlertTextView")), "Tell us more");
    // The placeholder reads grey on the white field in the dark app.
    for (const auto& f : ui.audit()) EXPECT_NE(f.identifier, "QvoAlertTextView") << f.description();
    EXPECT_EQ(first->qvoAlertViewController->textView->drawnTextColor(), colors::charcoalGray());
    ui.tap(byText("Send"));
    ui.settle();
    auto second = open();
    // Typing begins an edit, which removes the placeholder first, so "Great app" arrives without
    // "Tell us more" in front of it.
    ui.type(byId("QvoAlertTextView"), "Great app");
    ui.tap(byText("Send"));
    ui.settle();
    auto third = open();
    auto& field = *third->qvoAlertViewController->textView;
    field.becomeFirstResponder();  // editing begins: the placeholder goes
    EXPECT_EQ(field.text(), "");
    // During an edit an empty field answers an empty string, not nothing; nothing stands for the
    // placeholder alone.
    EXPECT_EQ(third->qvoAlertViewController->typedText(), std::optional<std::string>(""));
    field.resignFirstResponder();  // editing ends empty: the placeholder is back
    EXPECT_EQ(field.text(), "Tell us more");
    ui.tap(byText("Send"));
    ui.settle();
    EXPECT_EQ(received, (std::vector<std::optional<std::string>>{std::nullopt, "Great app", std::nullopt}));
}

// The inset is the keyboard's height less the bottom safe area plus a margin of 20. With a safe
// area of 34, a keyboard of 300 gives 300 - 34 + 20 = 286. The scroll indicator gets the same
// value.
TEST_F(CustomAlertTest, KeyboardRaisesTheCardAndHidingRestoresTheInsets) {
    Alert alert("Feedback", std::nullopt, AlertStyle::review);
    alert.addTextInputButton("Tell us more", "Send", {});
    alert.show(screen, false);
    ui.settle();
    auto& scroll = *alert.qvoAlertViewController->scrollView;
    ui.keyboard(true, 300);
    const double safeBottom = alert.qvoAlertViewController->view()->safeAreaInsets().bottom;
    EXPECT_DOUBLE_EQ(scroll.contentInset().bottom, 300 - safeBottom + 20);
    EXPECT_DOUBLE_EQ(scroll.scrollIndicatorInsets.bottom, 300 - safeBottom + 20);
    ui.keyboard(false);
    EXPECT_EQ(scroll.contentInset(), EdgeInsets{});
    // A will-show notification without a frame changes nothing and is logged.
    platform::NotificationCenter::defaultCenter()->post(Keyboard::willShowNotification);
    EXPECT_EQ(scroll.contentInset(), EdgeInsets{});
    EXPECT_TRUE(world.console().contains("without an end frame"));
}

// The disclosure row comes before the descriptions although the descriptions were set first, so
// the stack's order is fixed by the card and not by the order of the calls.
TEST_F(CustomAlertTest, HeaderImageDescriptionsAndRowsFillTheCardInOrder) {
    Alert alert("What's new", std::nullopt, AlertStyle::popup);
    alert.alertInfo->headerImage = Image("Header", {100, 60});
    alert.alertInfo->descriptions = std::vector<AttributedString>{AttributedString("First"), AttributedString("Second")};
    alert.addDisclosureButton("Details", Color::systemBlue());
    alert.show(screen, false);
    ui.settle();
    auto& card = *alert.qvoAlertViewController;
    EXPECT_FALSE(card.titleImageView->isHidden());
    EXPECT_TRUE(card.textView->isHidden()) << "no placeholder, no text field";
    const auto& rows = card.viewStack->arrangedSubviews();
    // Asserted, not just expected, because the lines below index the rows; the same goes for the
    // cast to DisclosureButton.
    ASSERT_EQ(rows.size(), 3u);
    auto* row = dynamic_cast<DisclosureButton*>(rows[0].get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textLabel->text(), "Details");
    EXPECT_DOUBLE_EQ(row->frame().height(), 44);
    EXPECT_EQ(rows[1]->displayText(), "First");
    EXPECT_EQ(rows[2]->displayText(), "Second");
    EXPECT_DOUBLE_EQ(card.viewStack->spacing(), 20);
    EXPECT_EQ(card.view()->backgroundColor(), Color::black().withAlphaComponent(0.7));
}

// A null presenter is accepted and ignored. Settling gives a presentation queued for a later turn
// the chance to appear, so the check does not pass merely by being too early.
TEST_F(CustomAlertTest, ShowWithoutAPresenterShowsNothing) {
    Alert alert("Nowhere", std::nullopt, AlertStyle::popup);
    alert.show(nullptr, true);
    ui.settle();
    EXPECT_FALSE(ui.exists(byId("QvoAlertTitle")));
}

}  // namespace
}  // namespace quorvo::ui::test
