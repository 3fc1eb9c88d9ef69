// The rename screen of a list, presented in its own navigation controller
// over the rename view model and a list service the test answers.
#include "FolderTestSupport.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordingsFolder/EditListViewController.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/screenshot/Screenshot.hpp"

namespace quorvo::recordings::test {
namespace {

using platform::ui::test::byId;
namespace ui = platform::ui;

// Each test starts with the rename screen already presented over a plain root controller. The list
// service keeps every rename with its callbacks in lists->renames, so a save stays pending until
// the test calls success or failure itself.
class EditListScreenTest : public FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        root_ = std::make_shared<ui::ViewController>();
        // The root goes into a window before it presents anything, and the settle() at the end
        // lets the presentation finish before a test reads frames or taps controls.
        window = show(root_);
        screen = std::make_shared<EditListViewController>();
        screen->viewModel = std::make_shared<lists::EditListViewModel>(Category{"list-1", "Work"}, lists);
        wrapper = std::make_shared<quorvo::ui::BaseNavigationController>(screen);
        root_->present(wrapper, false);
        ui.settle();
    }
    // Replaces FolderTest::TearDown, so nothing the base class does there runs for these tests.
    void TearDown() override {}
    // Sets the text directly rather than typing it, so the field need not become first responder.
    // The request is still unanswered when this returns.
    void save(std::string_view name) {
        screen->textField->setText(std::string(name));
        ui.tap(byId("EditListSaveButton"));
        ui.runUntilIdle();
    }
    // Closing is observed from the root, which stops having a presented controller once the sheet
    // is dismissed.
    bool presented() const { return root_->presentedViewController() != nullptr; }

    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<EditListViewController> screen;
    std::shared_ptr<quorvo::ui::BaseNavigationController> wrapper;
};

TEST_F(EditListScreenTest, IsLaidOutBelowItsCloseControlWithoutANavigationBar) {
    EXPECT_TRUE(wrapper->isNavigationBarHidden());
    const double width = screen->view()->bounds().width();
    // The frames follow from the view's width. At 390 points, for example, the close control
    // starts at 390 - 23 - 40 = 327 and the save button at (390 - 167) / 2 = 111.5. The separator
    // sits directly under the field, at 153 + 50 = 203.
    EXPECT_EQ(screen->dismissButton->frame(), (ui::Rect{width - 23 - 40, 13, 40, 40}));
    EXPECT_EQ(screen->textField->frame(), (ui::Rect{20, 153, width - 40, 50}));
    EXPECT_EQ(screen->separatorView->frame(), (ui::Rect{20, 203, width - 40, 1}));
    EXPECT_EQ(screen->editButton->frame(), (ui::Rect{(width - 167) / 2, 279, 167, 50}));
    EXPECT_EQ(screen->textField->text(), "") << "a new name is typed over the placeholder";
    EXPECT_EQ(screen->textField->traits.returnKeyType, ui::ReturnKeyType::done);
    // The save title is drawn in its own black on the white button.
    for (const auto& finding : ui.audit())
        EXPECT_NE(finding.issue, ui::test::AuditIssue::contrast) << finding.description();
}

// The close cross is drawn from the catalogue and seen on the sheet's dark
// #27272A background.
TEST_F(EditListScreenTest, TheCloseCrossShowsOnTheSheetsDarkBackground) {
    const auto& close = *screen->dismissButton;
    ASSERT_TRUE(close.currentImage() && close.currentImage()->bitmap()) << "the catalogue's own cross";
    const auto picture = platform::screenshot::drawScreen();
    // The button's bounds are converted out of its own coordinates to find it in the picture of
    // the whole screen. More than 8 pixels there must differ from the background, so a cross drawn
    // in the sheet's own colour would fail.
    EXPECT_GT(platform::screenshot::pixelsUnlike(picture, close.convert(close.bounds(), nullptr),
                                                 quorvo::ui::colorFromHex("27272A")),
              8)
        << "the cross is not seen on the sheet";
}

TEST_F(EditListScreenTest, ABlankNameIsRefusedAndNothingIsSent) {
    // Tabs, line feeds and carriage returns count as blank just as spaces do, not only the empty
    // string.
    for (const char* blank : {"", "   ", " \n\t \r\n"}) {
        save(blank);
        EXPECT_EQ(banner(), "Give the list a name.");
        EXPECT_TRUE(lists->renames.empty());
        EXPECT_FALSE(screen->activityIndicator->isAnimating());
    }
}

TEST_F(EditListScreenTest, TheNameGoesAsTypedOnceWhileSavingAndAFailureKeepsItForAnotherTry) {
    std::vector<std::string> edited;
    // A notification without a list name is recorded as "?", so it would fail the comparison at
    // the end instead of passing unnoticed.
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(categoryEditedNotification), nullptr,
        [&](const platform::Notification& n) { edited.push_back(listName(n).value_or("?")); });
    save("  Trips  ");
    ASSERT_EQ(lists->renames.size(), 1u);
    EXPECT_EQ(lists->renames[0].listID, "list-1");
    EXPECT_EQ(lists->renames[0].name, "  Trips  ") << "untrimmed";
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    // The second save still changes the field, although it sends nothing. That is why the text
    // kept after the failure below is "Other" and not the name that was sent.
    save("Other");
    EXPECT_EQ(lists->renames.size(), 1u) << "a second tap while saving sends nothing";

    lists->renames[0].failure(FolderService::makeError(500, "Couldn't edit the list"), false);
    ui.runUntilIdle();
    EXPECT_EQ(banner(), "Couldn't edit the list");
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(screen->textField->text(), "Other");
    EXPECT_TRUE(presented());

    // This save is sent only if the failure ended the saving state; otherwise the count would stay
    // at 1, as it did for "Other".
    save("Travel");
    ASSERT_EQ(lists->renames.size(), 2u);
    lists->renames[1].success();
    ui.settle();
    // A single entry shows that the failed attempt posted no notification and that the successful
    // one carried the new name.
    EXPECT_EQ(edited, std::vector<std::string>{"Travel"});
    EXPECT_FALSE(presented()) << "a rename closes the screen";
    // The observer writes to the local vector by reference, so it is removed before that vector
    // goes out of scope.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(EditListScreenTest, ReturnOnlyHidesTheKeyboardAndTheCloseControlCloses) {
    // Typed through the field, unlike in save(), because the keyboard must be up for Return to
    // have something to hide.
    ui.type(byId("EditListTextField"), "Trips");
    ASSERT_TRUE(screen->textField->isFirstResponder());
    ui.pressReturn(byId("EditListTextField"));
    EXPECT_FALSE(screen->textField->isFirstResponder());
    EXPECT_TRUE(lists->renames.empty());
    ui.tap(byId("EditListCloseButton"));
    ui.settle();
    EXPECT_FALSE(presented());
}

}  // namespace
}  // namespace quorvo::recordings::test
