// The driver on small screens of its own: a screen that presents another,
// tapped through, with the tree asserted.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TextField.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A screen with a title and a button that presents `next` full screen.
class HomeScreen : public ViewController {
public:
    // Set this before the button is tapped: calling an empty std::function throws. It is called at
    // each tap, so a test can hand out a fresh screen every time and keep hold of it.
    std::function<std::shared_ptr<ViewController>()> makeNext;
    int closedCount = 0;

    void viewDidLoad() override {
        auto title = std::make_shared<Label>(Rect{16, 100, 200, 21});
        title->setText("Home");
        title->setAccessibilityIdentifier("homeTitle");
        view()->addSubview(title);
        auto open = std::make_shared<Button>(Rect{16, 200, 120, 44});
        open->setTitle("Open details");
        open->setAccessibilityIdentifier("openButton");
        open->addTarget(
            [this](Control&) {
                auto next = makeNext();
                // Full screen takes the presenter's view out of the window, which is why tests can
                // expect the home title to be missing while the next screen is up.
                next->modalPresentationStyle = ModalPresentationStyle::fullScreen;
                present(next, true);
            },
            ControlEvent::touchUpInside);
        view()->addSubview(open);
    }
};

class DetailScreen : public ViewController {
public:
    void viewDidLoad() override {
        view()->setAccessibilityIdentifier("detailView");
        auto name = std::make_shared<TextField>(Rect{16, 120, 300, 34});
        name->setPlaceholder("Name");
        name->setAccessibilityIdentifier("nameField");
        view()->addSubview(name);
        auto close = std::make_shared<Button>(Rect{16, 200, 80, 44});
        close->setTitle("Close");
        // The screen dismisses itself. This works while it is the presented one; a test that shows
        // it as the root must leave Close alone.
        close->addTarget([this](Control&) { dismiss(true); }, ControlEvent::touchUpInside);
        view()->addSubview(close);
        auto ask = std::make_shared<Button>(Rect{16, 260, 80, 44});
        ask->setTitle("Ask");
        ask->addTarget(
            [this](Control&) {
                auto alert = AlertController::make("Delete?", "It cannot be undone.", AlertControllerStyle::alert);
                alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
                // The handler is the one place that sets the flag, so the flag tells whether the
                // action's handler has run, not just whether the button was pressed.
                alert->addAction(AlertAction::make("Delete", AlertActionStyle::destructive,
                                                   [this](AlertAction&) { deleted = true; }));
                present(alert, true);
            },
            ControlEvent::touchUpInside);
        view()->addSubview(ask);
    }
    bool deleted = false;
};

class DriverTest : public UITest {};

TEST_F(DriverTest, PresentsTapsThroughAndDismissesWithTheTreeAsserted) {
    auto home = std::make_shared<HomeScreen>();
    std::shared_ptr<DetailScreen> detail;
    // Assigns and returns in one step: the presenter gets the new screen and the test keeps the
    // same one in its own variable. The variable is captured by reference, so each opening
    // replaces what it held.
    home->makeNext = [&] { return detail = std::make_shared<DetailScreen>(); };
    auto window = show(home);

    // The dump has to match in full. Each level of the view tree is indented by two spaces, and a
    // view shows its identifier and text only where it has them.
    EXPECT_EQ(ui.screen(),
              "Window key frame=(0,0,393,852)\n"
              "  View frame=(0,0,393,852)\n"
              "    Label #homeTitle \"Home\" frame=(16,100,200,21)\n"
              "    Button #openButton \"Open details\" frame=(16,200,120,44)\n");

    ui.tap(byId("openButton"));
    // The button's action runs inside the tap, so the screen already exists here, though the
    // animation has barely begun.
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isBeingPresented());  // the transition is still running
    ui.settle();
    EXPECT_EQ(ui.topViewController(), detail.get());
    // The presenter's view left the window: only the detail screen is there.
    EXPECT_FALSE(ui.exists(byId("homeTitle")));
    // A presented screen sits in a TransitionView of its own, directly under the window, where the
    // home view used to be.
    EXPECT_EQ(ui.screen(),
              "Window key frame=(0,0,393,852)\n"
              "  TransitionView frame=(0,0,393,852)\n"
              "    View #detailView frame=(0,0,393,852)\n"
              "      TextField #nameField placeholder=\"Name\" frame=(16,120,300,34)\n"
              "      Button \"Close\" frame=(16,200,80,44)\n"
              "      Button \"Ask\" frame=(16,260,80,44)\n");

    ui.type(byId("nameField"), "Ada");
    EXPECT_EQ(ui.text(byId("nameField")), "Ada");

    ui.tap(byText("Close"));
    ui.settle();
    EXPECT_EQ(ui.topViewController(), home.get());
    EXPECT_TRUE(ui.exists(byId("homeTitle")));
    EXPECT_FALSE(ui.exists(byId("detailView")));
}

// A journey taps as soon as a screen is found, while its presentation (or
// the dismissal of the one above) still runs: the tap waits for it, so a
// close button is not refused mid-presentation and the screen below is not
// still covered by one leaving.
TEST_F(DriverTest, ATapLandsAfterARunningPresentationOrDismissal) {
    auto home = std::make_shared<HomeScreen>();
    std::shared_ptr<DetailScreen> detail;
    home->makeNext = [&] { return detail = std::make_shared<DetailScreen>(); };
    auto window = show(home);

    ui.tap(byId("openButton"));
    ASSERT_TRUE(detail && detail->isBeingPresented());
    ui.tap(byText("Close"));  // the presentation is still running
    EXPECT_FALSE(world.console().contains("while a presentation or dismiss is in progress"));
    // The tap first let the presentation finish and then started the dismissal, so the screen goes
    // from being presented to being dismissed without a warning.
    ASSERT_TRUE(detail->isBeingDismissed());
    // Waits once more, this time for the dismissal, because the leaving screen still covers this
    // button.
    ui.tap(byId("openButton"));  // the detail screen is still leaving over it
    ui.settle();
    // The second tap made a new detail screen and stored it in the same variable, so this compares
    // with the second one, not the one that was closed.
    EXPECT_EQ(ui.topViewController(), detail.get());
    EXPECT_FALSE(ui.exists(byId("homeTitle")));
}

// Records what the field's delegate is asked, and accepts it.
class RecordingDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> replacements;
    // Each requested change arrives here before it is applied, and returning true lets it through.
    // A deletion comes with an empty replacement.
    bool shouldChangeCharacters(TextField&, TextRange, const std::string& replacement) override {
        replacements.push_back(replacement);
        return true;
    }
};

TEST_F(DriverTest, KeysGoToTheFocusedFieldOneAtATimeAndAPasteArrivesWhole) {
    auto screen = std::make_shared<DetailScreen>();
    auto window = show(screen);
    EXPECT_THROW(ui.typeKeys("a"), platform::ui::test::DriverError) << "no field holds the keyboard";
    auto delegate = std::make_shared<RecordingDelegate>();
    // The driver returns a general view. The cast to a reference throws if the element isn't a
    // text field, so a wrong identifier can't go on unnoticed.
    auto& field = dynamic_cast<TextField&>(ui.element(byId("nameField")));
    field.delegate = delegate;
    // Typing nothing gives the field the keyboard without changing it: the list of replacements
    // below has no entry for this call.
    ui.type(byId("nameField"), "");
    ui.typeKeys("Ad");
    ui.paste("a L");
    // The keys give "Ad", the paste makes it "Ada L", and two deletions leave "Ada". That is five
    // questions to the delegate: two keys, one for the whole paste and two empty ones.
    ui.deleteKey(2);
    EXPECT_EQ(field.text(), "Ada");
    EXPECT_THAT(delegate->replacements, ElementsAre("A", "d", "a L", "", ""));
}

TEST_F(DriverTest, AlertActionsDismissThenRunTheirHandler) {
    auto home = std::make_shared<HomeScreen>();
    std::shared_ptr<DetailScreen> detail;
    home->makeNext = [&] { return detail = std::make_shared<DetailScreen>(); };
    auto window = show(home);
    ui.tap(byId("openButton"));
    ui.settle();

    ui.tap(byText("Ask"));
    ui.settle();
    ASSERT_NE(ui.visibleAlert(), nullptr);
    EXPECT_THAT(ui.screen(), HasSubstr("Label \"Delete?\""));
    // The alert covers the screen: the buttons behind it cannot be tapped.
    EXPECT_THROW(ui.tap(byText("Close")), test::DriverError);

    ui.alertAction("Delete");
    // Choosing the action only starts the dismissal. Running the handler after it lets a handler
    // present something else without meeting the alert that is still leaving.
    EXPECT_FALSE(detail->deleted);  // the handler waits for the dismissal
    ui.settle();
    EXPECT_TRUE(detail->deleted);
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_EQ(ui.topViewController(), detail.get());
    // With no alert up there is nothing to choose from, so the driver reports an error instead of
    // ignoring the call.
    EXPECT_THROW(ui.alertAction("Delete"), test::DriverError);
}

// An alert with text fields gives its first field the keyboard as it
// appears: keys typed go into it without a tap. A change of the text size
// while it is up redraws it and leaves the field, its text and the keyboard
// as they were.
TEST_F(DriverTest, AnAlertsFirstTextFieldTakesTheKeyboardAndKeepsItThroughATextSizeChange) {
    auto home = std::make_shared<HomeScreen>();
    auto window = show(home);
    ui.settle();
    EXPECT_FALSE(Keyboard::isVisible());
    auto alert = AlertController::make("Save the memo", std::nullopt, AlertControllerStyle::alert);
    // The block sets up the field as it is added. The order of adding is the order in
    // textFields(), and the first one gets the keyboard.
    alert->addTextField([](TextField& field) { field.setPlaceholder("Name"); });
    alert->addTextField([](TextField& field) { field.setPlaceholder("Notes"); });
    alert->addAction(AlertAction::make("Save", AlertActionStyle::defaultStyle));
    home->present(alert, true);
    ui.settle();
    ASSERT_EQ(ui.visibleAlert(), alert.get());
    EXPECT_TRUE(alert->textFields()[0]->isFirstResponder());
    EXPECT_FALSE(alert->textFields()[1]->isFirstResponder());
    EXPECT_TRUE(Keyboard::isVisible());
    ui.typeKeys("Road");
    EXPECT_EQ(alert->textFields()[0]->text(), "Road");

    // The setter reports whether it accepted the category. ASSERT stops here otherwise, as the
    // checks below would pass without any change of size.
    ASSERT_TRUE(Screen::setPreferredContentSizeCategory("accessibilityExtraExtraExtraLarge"));
    ui.settle();
    EXPECT_TRUE(alert->textFields()[0]->isFirstResponder());
    EXPECT_TRUE(Keyboard::isVisible());
    // The keys carry on after "Road", which shows that the redraw kept both the text and the place
    // of typing.
    ui.typeKeys(" trip");
    EXPECT_EQ(alert->textFields()[0]->text(), "Road trip");
    // The button must still be in the alert's window after the redraw, and be found just once.
    EXPECT_EQ(ui.element(byText("Save")).window(), alert->view()->window());
    ui.alertAction("Save");
    ui.settle();
    // Closing the alert takes its focused field away, and the keyboard goes with it.
    EXPECT_FALSE(Keyboard::isVisible());

    // An alert without a field leaves the keyboard where it was.
    auto plain = AlertController::make("Saved", std::nullopt, AlertControllerStyle::alert);
    plain->addAction(AlertAction::make("OK", AlertActionStyle::defaultStyle));
    home->present(plain, true);
    ui.settle();
    EXPECT_FALSE(Keyboard::isVisible());
}

TEST_F(DriverTest, FindingPrefersIdentifiersAndSkipsHiddenViews) {
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    auto a = std::make_shared<Label>(Rect{0, 0, 10, 10});
    a->setText("save");
    auto b = std::make_shared<Button>(Rect{0, 20, 10, 10});
    b->setAccessibilityIdentifier("save");
    auto hidden = std::make_shared<View>(Rect{0, 40, 10, 10});
    hidden->setHidden(true);
    // This label isn't hidden itself; its parent is. The search must skip whatever lies below a
    // hidden view and not look at the view's own flag alone.
    auto inner = std::make_shared<Label>();
    inner->setText("ghost");
    hidden->addSubview(inner);
    root->view()->addSubview(a);
    root->view()->addSubview(b);
    root->view()->addSubview(hidden);

    // Identifier and text are different finders: a text equal to another
    // view's identifier does not stand in for it.
    EXPECT_EQ(ui.find(byId("save")), b.get());
    EXPECT_EQ(ui.find(byText("save")), a.get());
    EXPECT_EQ(ui.find(byId("ghost")), nullptr);
    EXPECT_EQ(ui.find(byText("ghost")), nullptr);
    try {
        // find() answers null for a missing view, while element() throws. FAIL catches the case
        // where it doesn't, and the message carries the finder together with a dump of the screen
        // to show what was there.
        ui.element(byId("missing"));
        FAIL();
    } catch (const test::DriverError& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"missing\""));
        EXPECT_THAT(e.what(), HasSubstr("Window key"));
    }
}

TEST_F(DriverTest, SeveralMatchesFailUnlessTheFirstIsAskedFor) {
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    int tapped = 0;
    for (double y : {0.0, 60.0}) {
        auto ok = std::make_shared<Button>(Rect{0, y, 80, 44});
        ok->setTitle("OK");
        // y is captured by value, because the loop variable is gone by the time of the tap. The
        // button at 0 writes 1 and the one at 60 writes 2, so the result tells which was hit.
        ok->addTarget([&tapped, y](Control&) { tapped = y == 0 ? 1 : 2; }, ControlEvent::touchUpInside);
        root->view()->addSubview(ok);
    }

    try {
        ui.tap(byText("OK"));
        FAIL();
    } catch (const test::DriverError& e) {
        EXPECT_THAT(e.what(), HasSubstr("2 visible views match text \"OK\""));
    }
    // The ambiguous tap must fail before it touches anything, not after trying one of the matches.
    EXPECT_EQ(tapped, 0);
    EXPECT_EQ(ui.findAll(byText("OK")).size(), 2u);
    ui.tap(byText("OK").first());
    EXPECT_EQ(tapped, 1);
    // One of several by its place, front to back from 1.
    ui.tap(byText("OK").nth(2));
    EXPECT_EQ(tapped, 2);
    // A place past the last match counts as not found: find() gives null, and the tap below throws
    // with the number in its message.
    EXPECT_EQ(ui.find(byText("OK").nth(3)), nullptr);
    try {
        ui.tap(byText("OK").nth(3));
        FAIL();
    } catch (const test::DriverError& e) {
        EXPECT_THAT(e.what(), HasSubstr("text \"OK\" (number 3)"));
    }
}

TEST_F(DriverTest, ATapThatNothingAnswersSaysWhy) {
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    int tapped = 0;
    // Uses the id as the title too, so that a test can reach the button either way, and returns it
    // so that one property can be changed after it has been set up.
    auto button = [&](const char* id, double y) {
        auto b = std::make_shared<Button>(Rect{0, y, 80, 44});
        b->setAccessibilityIdentifier(id);
        b->setTitle(id);
        b->addTarget([&tapped](Control&) { ++tapped; }, ControlEvent::touchUpInside);
        root->view()->addSubview(b);
        return b;
    };
    button("live", 0);
    button("off", 60)->setEnabled(false);
    button("numb", 120)->setUserInteractionEnabled(false);

    ui.tap(byId("live"));
    EXPECT_EQ(tapped, 1);
    // Empty when the last tap was answered, so it has to be read before the next tap. The last
    // check below shows that a good tap clears an earlier reason.
    EXPECT_EQ(ui.lastTapIgnored(), std::nullopt);
    ui.tap(byId("off"));
    // A tap that nothing answers doesn't throw; the reason is kept. A disabled button still
    // receives the touch and is named as the cause.
    ASSERT_TRUE(ui.lastTapIgnored());
    EXPECT_THAT(*ui.lastTapIgnored(), HasSubstr("#off \"off\""));
    EXPECT_THAT(*ui.lastTapIgnored(), HasSubstr("is disabled"));
    ui.tap(byId("numb"));
    ASSERT_TRUE(ui.lastTapIgnored());
    // With interaction off the button isn't hit at all, so the touch lands on something else and
    // the reason says where it went.
    EXPECT_THAT(*ui.lastTapIgnored(), HasSubstr("the touch went to"));
    EXPECT_EQ(tapped, 1);
    // The label inside a live button is tapped through the button.
    ui.tap(byText("live"));
    EXPECT_EQ(tapped, 2);
    EXPECT_EQ(ui.lastTapIgnored(), std::nullopt);
}

TEST_F(DriverTest, TextIsFoundWithoutItsSurroundingSpacesAndLeadingEmoji) {
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    const std::vector<std::string> shown{"🔎 State Explorer", "  Padded  ", "🕵️ Network Inspector", "👩‍💻  Staff",
                                         "⭐", "Plain 🔎"};
    std::vector<std::shared_ptr<Label>> labels;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Each label is 20 high and they start 30 apart, so none covers another.
        labels.push_back(std::make_shared<Label>(Rect{0, 30.0 * double(i), 200, 20}));
        labels.back()->setText(shown[i]);
        root->view()->addSubview(labels.back());
    }
    struct Case {
        std::string query;
        // Null means that nothing may be found, as for "Explorer", which is only part of a label's
        // text: the match is on the whole text.
        Label* found;
    };
    const Case cases[] = {
        {"State Explorer", labels[0].get()},
        {"🔎 State Explorer", labels[0].get()},
        {" State Explorer ", labels[0].get()},
        {"Padded", labels[1].get()},
        {"Network Inspector", labels[2].get()},  // an emoji with its variation selector
        {"Staff", labels[3].get()},              // joined emoji, two spaces
        {"⭐", labels[4].get()},                 // an emoji alone is its own text
        {"Plain 🔎", labels[5].get()},
        {"Plain", nullptr},  // only a leading emoji goes
        {"Explorer", nullptr},
    };
    // The query may carry the emoji and spaces or leave them out: "🔎 State Explorer" and "State
    // Explorer" both reach the first label. Printing the query names the failing row.
    for (const auto& c : cases) EXPECT_EQ(ui.find(byText(c.query)), c.found) << c.query;
}

TEST_F(DriverTest, NavigationBarButtonsAreTappableByIdentifierAndBackTitle) {
    auto first = recorder("First");
    first->setTitle("Inbox");
    auto nav = std::make_shared<NavigationController>(first);
    auto window = show(nav);
    auto second = recorder("Second");
    second->setTitle("Message");
    bool saved = false;
    auto save = BarButtonItem::withSystemItem(BarButtonSystemItem::save, [&] { saved = true; });
    save->setAccessibilityIdentifier("saveButton");
    // Set before the push, so that the bar already has the button when the second screen arrives.
    second->navigationItem().setRightBarButtonItem(save);
    nav->pushViewController(second, true);
    ui.settle();

    // The back button takes its text from the title of the screen below, "Inbox", and not from the
    // one on top. That is why tapping the text "Inbox" pops the stack.
    EXPECT_THAT(ui.screen(), HasSubstr("BackButton #BackButton \"Inbox\""));
    ui.tap(byId("saveButton"));
    // Read with no settling in between, as the item's action runs within the tap.
    EXPECT_TRUE(saved);
    ui.tap(byText("Inbox"));
    ui.settle();
    EXPECT_EQ(nav->topViewController(), first.get());
}

}  // namespace
}  // namespace uitest
