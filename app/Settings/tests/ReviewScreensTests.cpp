// The rating screens through the driver: the star control's geometry and
// touches, the rating dialog's states, submit and close, the thanks popup,
// the written review with its sending rule, keyboard and status bar, the
// sent popup and the closing of the whole stack; feedback lands in the
// sandbox.
#include "SettingsTestSupport.hpp"

#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoSettings/ReviewScreens.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "sandbox/Database.hpp"

namespace quorvo::settings::test {
namespace {

using namespace std::chrono_literals;
using managers::ReviewManager;
using platform::PropertyList;

// One row of app_feedback. Title and body are optional so that the NULL of a bare rating stays
// distinct from an empty text.
struct Feedback {
    std::int64_t rating;
    std::optional<std::string> title, body;
    std::string source;
    // The defaulted comparison covers all four fields, so whole rows can be compared in one
    // expectation.
    friend bool operator==(const Feedback&, const Feedback&) = default;
};

// Opens the rating flow through the review manager over a presented base screen. The flow is a
// stack of presented controllers, and it counts as closed only when base presents nothing and the
// manager's rootViewController is null.
class ReviewScreens : public SettingsFlowTest {
protected:
    void SetUp() override {
        SettingsFlowTest::SetUp();
        registerReviewInterfaceFiles();
        window = show(base);
        // The lambda reads the fixture's window when it is called, so the manager gets the current
        // one and not a copy made here.
        ReviewManager::setAppDelegateWindow([this] { return window; });
        auto defaults = platform::UserDefaults::standard();
        // With the lockdown state unknown, the rate button opens the store page, as the settings
        // cells' tests show. Here the stored version, the stored flag and the manager's own flag
        // are all set to the unlocked case, and a request brings up the dialog.
        defaults->set(PropertyList("1.0"), app::LockdownManager::versionKey);
        defaults->set(PropertyList(false), app::LockdownManager::isLockedDownKey);
        app::LockdownManager::shared()->isLockedDown = false;
    }

    /// The rating dialog as the settings screen's rate button opens it.
    std::shared_ptr<ReviewManagerViewController> openDialog() {
        // The second argument travels with the whole flow and ends up in the source column of both
        // the rating and the written review.
        ReviewManager::shared()->requestReview(true, "social buttons");
        ui.advance(300ms);
        ui.settle();
        // The cast gives null if the manager holds no dialog or another kind of controller; tests
        // that use the result assert on it first.
        return std::dynamic_pointer_cast<ReviewManagerViewController>(ReviewManager::shared()->rootViewController);
    }

    // Ordered by rowid, so rows come in the order of their insertion: the rating at index 0, the
    // written review after it at index 1.
    std::vector<Feedback> feedback() {
        std::vector<Feedback> out;
        for (const auto& row :
             sandbox->database().query("SELECT rating, title, body, source FROM app_feedback ORDER BY rowid")) {
            auto text = [](const auto& v) -> std::optional<std::string> {
                if (quorvo::sandbox::Database::isNull(v)) return std::nullopt;
                return quorvo::sandbox::Database::text(v);
            };
            out.push_back({quorvo::sandbox::Database::integer(row[0]), text(row[1]), text(row[2]),
                           quorvo::sandbox::Database::text(row[3])});
        }
        return out;
    }
    // Waits for at least this many rows, so a surplus row does not hang the wait; tests that care
    // about the exact number compare it afterwards. The settling lets the screens catch up with
    // the answer.
    void waitForFeedback(std::size_t count) {
        waitFor([&] { return feedback().size() >= count; });
        ui.settle();
    }

    /// Names of the star images of the control `id`, "on"/"off" per star.
    std::string starLook(const char* id) {
        // A cast to a reference throws if the element is not a star control, which ends the test
        // instead of reading a wrong view.
        auto& stars = dynamic_cast<ReviewManagerStars&>(ui.element(byId(id)));
        std::string look;
        for (auto* star : {stars.star1.get(), stars.star2.get(), stars.star3.get(), stars.star4.get(), stars.star5.get()}) {
            // A star without an image has an empty name and therefore reads as off.
            const auto name = star->image() ? star->image()->name() : "";
            look += name.ends_with("On") ? "*" : ".";
            // An "a" follows each star drawn from the alternate images, so "*a*a*a*a.a" means four
            // of five in that set, while "****." is the same rating in the normal set.
            if (name.find("Alt") != std::string::npos) look += "a";
        }
        return look;
    }
    bool shown(const char* id) { return ui.exists(byId(id)); }
};

// MARK: - Star control

TEST_F(ReviewScreens, StarsSitEdgeToEdgeAndTouchesMapToFifthsWithStrictBoundaries) {
    // A holder of its own gives the control a fixed frame, 200 points wide, from which all the
    // numbers below follow.
    auto holder = std::make_shared<ui::ViewController>();
    holder->view()->setFrame({0, 0, 375, 812});
    auto stars = std::make_shared<ReviewManagerStars>(ui::Rect{100, 300, 200, 30});
    stars->setAccessibilityIdentifier("ReviewStars");
    holder->view()->addSubview(stars);
    base->present(holder, false);
    ui.settle();
    stars->layoutIfNeeded();
    // Five stars of 32.1 points take 160.5 of the 200, and the remaining 39.5 make four gaps of
    // 9.875. Each star thus begins 41.975 after the one before, the fifth at 167.9.
    const double expected[] = {0, 41.975, 83.95, 125.925, 167.9};
    int k = 0;
    for (auto* star : {stars->star1.get(), stars->star2.get(), stars->star3.get(), stars->star4.get(), stars->star5.get()}) {
        EXPECT_NEAR(star->frame().origin.x, expected[k], 1e-9) << k;
        EXPECT_NEAR(star->frame().width(), 32.1, 1e-9);
        EXPECT_EQ(star->frame().height(), 30);
        ++k;
    }
    // 167.9 + 32.1 = 200: the last star ends exactly at the control's right edge.
    EXPECT_NEAR(stars->star5->frame().origin.x + stars->star5->frame().width(), 200, 1e-9);

    std::vector<int> selected;
    stars->onSelected = [&](int value) { selected.push_back(value); };
    // The fifths are 40 points wide and do not follow the drawn stars: 40 already selects star 2,
    // although its image begins at 41.975. Places left of the control count as star 1, places
    // right of it as star 5.
    const std::pair<double, int> touches[] = {{-30, 1}, {39.999, 1}, {40, 2}, {79.9, 2}, {80, 3},
                                              {120, 4}, {160, 5},   {230, 5}};
    for (auto [x, star] : touches) {
        // Makes each place a new touch, as a lifted finger does; real touches leave this at 0,
        // too.
        stars->touchingStar = 0;
        stars->handleTouch(x);
        EXPECT_EQ(stars->stars, star) << x;
    }
    // The hit area reaches 40 points beside the control and 20 above and below.
    EXPECT_TRUE(stars->pointInside({-39, 15}));
    EXPECT_FALSE(stars->pointInside({-41, 15}));
    EXPECT_TRUE(stars->pointInside({239, 15}));
    EXPECT_TRUE(stars->pointInside({100, -19}));
    // The control is 30 points high, so 51 lies 21 below its lower edge, one more than allowed.
    EXPECT_FALSE(stars->pointInside({100, 51}));

    // A drag reports each star it crosses once; wobbling inside a star reports nothing more.
    stars->setStars(0);
    // The loop above has reported its own selections, which must not count for the drag.
    selected.clear();
    stars->touchingStar = 0;
    // 10 and 12 fall into the first fifth, 50 and 48 into the second, 90 into the third, 130 and
    // 131 into the fourth, 170 into the fifth: eight moves, five reports.
    for (double x : {10.0, 12.0, 50.0, 48.0, 90.0, 130.0, 131.0, 170.0}) stars->handleTouch(x);
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 3, 4, 5}));

    // Through real touches: the same star again reports nothing, another star once.
    selected.clear();
    // The drag has left five stars, so star 2 is a change and gets reported, its repetition is
    // not, and star 4 is again.
    ui.tap(byId("ReviewStar2"));
    ui.tap(byId("ReviewStar2"));
    ui.tap(byId("ReviewStar4"));
    EXPECT_EQ(selected, (std::vector<int>{2, 4}));
    EXPECT_EQ(stars->touchingStar, 0);

    // A disabled control ignores the tap altogether: the four stars stay and no touch is left
    // open.
    stars->isEnabled = false;
    ui.tap(byId("ReviewStar1"));
    EXPECT_EQ(stars->stars, 4);
    EXPECT_EQ(stars->touchingStar, 0);

    // Values outside 0 to 5 are brought to the nearer end, so 7 shows five stars and -1 none.
    stars->setStars(7);
    EXPECT_EQ(stars->stars, 5);
    EXPECT_EQ(starLook("ReviewStars"), "*****");
    stars->setStars(-1);
    EXPECT_EQ(stars->stars, 0);
    EXPECT_EQ(starLook("ReviewStars"), ".....");
    EXPECT_EQ(selected.size(), 2u);  // setting never reports
}

// MARK: - Rating dialog

TEST_F(ReviewScreens, TheDialogOffersNotNowUntilAStarIsChosenThenSubmitsAndThanksASecondLater) {
    auto dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ui.text(byId("ReviewTitleLabel")), "Enjoying Quorvo Call Recorder?");
    EXPECT_TRUE(shown("ReviewNotNowButton"));
    EXPECT_FALSE(shown("ReviewSubmitButton"));
    EXPECT_FALSE(shown("ReviewCancelButton"));

    // The first choice exchanges the buttons: "Not now" goes, submit and cancel come.
    ui.tap(byId("ReviewStar3"));
    EXPECT_FALSE(shown("ReviewNotNowButton"));
    EXPECT_TRUE(shown("ReviewSubmitButton"));
    EXPECT_TRUE(shown("ReviewCancelButton"));
    ui.tap(byId("ReviewStar2"));  // later choices change only the stars
    EXPECT_EQ(starLook("ReviewStars"), "**...");

    ui.tap(byId("ReviewSubmitButton"));
    // Submitting locks the stars and the button itself, which keeps a second tap from sending the
    // rating twice. Cancel stays usable, as the next test needs.
    EXPECT_FALSE(dialog->stars->isEnabled);
    EXPECT_FALSE(dialog->submitButton->isEnabled());
    // 999 ms and then 1 ms more pin the delay to a full second on the driver's clock.
    ui.advance(999ms);
    EXPECT_FALSE(shown("ReviewManagerThanksViewController"));
    ui.advance(1ms);
    ui.settle();
    EXPECT_TRUE(shown("ReviewManagerThanksViewController"));
    // The dialog stays in the stack beneath the popup and is only made invisible.
    EXPECT_EQ(dialog->view()->alpha(), 0);
    waitForFeedback(1);
    // The row holds 2, the last choice, not the 3 tapped first. A bare rating leaves title and
    // body NULL.
    EXPECT_EQ(feedback(), (std::vector<Feedback>{{2, std::nullopt, std::nullopt, "social buttons"}}));

    // OK fades the popup out and the store-review manager takes the stack away.
    ui.tap(byId("ReviewThanksOKButton"));
    ui.settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
    // The manager has to let go of the dialog as well, not only remove it from the screen.
    EXPECT_EQ(ReviewManager::shared()->rootViewController, nullptr);
}

TEST_F(ReviewScreens, CancelWithinTheSecondClosesAndTheThanksNeverCome) {
    auto dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ui.tap(byId("ReviewStar5"));
    ui.tap(byId("ReviewSubmitButton"));
    ui.tap(byId("ReviewCancelButton"));
    // Two seconds are twice the delay of the thanks popup, so one still pending would have
    // appeared by now.
    ui.advance(2s);
    ui.settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(ReviewManager::shared()->rootViewController, nullptr);
    EXPECT_FALSE(shown("ReviewManagerThanksViewController"));
    waitForFeedback(1);
    EXPECT_EQ(feedback().at(0).rating, 5);  // the rating was sent before the close
}

// Runs once through "Not now" and once through cancel; the extra presses must not reach the
// delegate a second time.
TEST_F(ReviewScreens, ClosingTwiceRunsOnceAndNotNowClosesLikeCancel) {
    // Stands in for the manager as the dialog's delegate and only counts the calls.
    struct Counter : managers::ReviewManagerViewControllerDelegate {
        int finished = 0;
        void reviewManagerViewControllerDidFinish() override { ++finished; }
    };
    for (bool notNow : {true, false}) {
        auto counter = std::make_shared<Counter>();
        // Built straight from the storyboard, so the manager has no part in it and the counter is
        // the only one told of the end.
        auto dialog = std::dynamic_pointer_cast<ReviewManagerViewController>(
            ui::Storyboard(managers::ReviewManagerViewController::storyboardName).instantiateInitialViewController());
        ASSERT_NE(dialog, nullptr);
        dialog->delegate = counter;
        base->present(dialog, false);
        ui.settle();
        if (notNow) {
            // The handlers are called one after another without settling, so the later presses
            // arrive while the first one's closing is still under way.
            dialog->pressedNotNowButton();
            dialog->pressedNotNowButton();
            dialog->pressedCancelButton();
        } else {
            dialog->pressedCancelButton();
            dialog->pressedCancelButton();
        }
        ui.settle();
        EXPECT_EQ(counter->finished, 1) << notNow;
        // The dialog fades itself out but stays presented: taking it away is left to the delegate.
        // The counter does not do that, hence the dismissal below.
        EXPECT_EQ(dialog->view()->alpha(), 0);
        dialog->dismiss(false);
        ui.settle();
    }
}

// MARK: - Thanks, written review, sent

TEST_F(ReviewScreens, AWrittenReviewChangesTheStarsAndClosesTheWholeStackAfterTheSentPopup) {
    auto application = platform::app::Application::shared();
    // A style other than 0, so that both the change on the review screen and the return to the
    // earlier value can be seen.
    application->setStatusBarStyle(1);
    openDialog();
    ui.tap(byId("ReviewStar4"));
    ui.tap(byId("ReviewSubmitButton"));
    ui.advance(1s);
    ui.settle();
    EXPECT_EQ(starLook("ReviewThanksStars"), "*a*a*a*a.a");
    ui.tap(byId("ReviewThanksStars"));
    EXPECT_EQ(starLook("ReviewThanksStars"), "*a*a*a*a.a");  // touches change nothing here

    ui.tap(byId("ReviewThanksWriteButton"));
    ui.settle();
    ASSERT_TRUE(shown("ReviewManagerReviewViewController"));
    EXPECT_EQ(application->statusBarStyle(), 0);
    EXPECT_EQ(starLook("ReviewScreenStars"), "****.");
    EXPECT_EQ(ui.text(byId("ReviewPlaceholderLabel")), "Review (optional)");

    // The stack is the dialog, the thanks popup on it and the review screen on that, hence three
    // steps from base.
    auto& screen = dynamic_cast<ReviewManagerReviewViewController&>(*base->presentedViewController()
                                                                          ->presentedViewController()
                                                                          ->presentedViewController());
    // Reads the button anew on each call, because its state changes with the typing.
    auto sendEnabled = [&] { return screen.navigationBar->items().front()->rightBarButtonItem()->isEnabled(); };
    // The sending rule: title and text are either both empty or both filled. A title alone or a
    // text alone disables the button, and the placeholder drops its "(optional)" while a title
    // stands without a text.
    EXPECT_TRUE(sendEnabled());
    ui.type(byId("ReviewTitleField"), "Merging");
    EXPECT_FALSE(sendEnabled());
    EXPECT_EQ(ui.text(byId("ReviewPlaceholderLabel")), "Review");
    // Seven deletions remove the whole of "Merging" and bring back the empty state.
    ui.deleteBackward(byId("ReviewTitleField"), 7);
    EXPECT_TRUE(sendEnabled());
    EXPECT_EQ(ui.text(byId("ReviewPlaceholderLabel")), "Review (optional)");
    ui.type(byId("ReviewTextView"), "The merge button does nothing");
    EXPECT_TRUE(screen.reviewLabel->isHidden());
    EXPECT_FALSE(sendEnabled());
    ui.type(byId("ReviewTitleField"), "Merging");
    EXPECT_TRUE(sendEnabled());

    // The keyboard's begin frame lifts the text; a notification without it changes nothing.
    auto center = platform::NotificationCenter::defaultCenter();
    // The constraint takes the frame's height, 280, not its position at 500.
    center->post({ui::Keyboard::willShowNotification, nullptr, {{ui::Keyboard::frameBeginKey, std::any(ui::Rect{0, 500, 375, 280})}}});
    EXPECT_EQ(screen.constraintReviewTextBottom->constant(), 280);
    // The key is there but holds a string instead of a rectangle; this must be passed over like
    // the missing key in the next post, and the 280 stays.
    center->post({ui::Keyboard::willChangeFrameNotification, nullptr, {{ui::Keyboard::frameBeginKey, std::any(std::string("x"))}}});
    center->post({ui::Keyboard::willShowNotification, nullptr, {}});
    EXPECT_EQ(screen.constraintReviewTextBottom->constant(), 280);
    // Hiding needs no frame: the distance goes back to 0.
    center->post({ui::Keyboard::willHideNotification, nullptr, {}});
    EXPECT_EQ(screen.constraintReviewTextBottom->constant(), 0);

    // Unlike on the thanks popup the stars react here, and the new value goes out with the review.
    ui.tap(byId("ReviewStar2"));
    ui.tap(byId("ReviewSendBarButton"));
    // The status bar is back as soon as sending starts, before the screen has slid away.
    EXPECT_EQ(application->statusBarStyle(), 1);
    ui.advance(300ms);
    // An origin equal to the height means that the screen has moved down by exactly its own height
    // and is out of sight.
    EXPECT_EQ(screen.view()->frame().origin.y, screen.view()->frame().height());
    ui.advance(200ms);
    ui.settle(2s);
    waitForFeedback(2);
    // The second row carries the changed rating of 2; the rating of the first dialog was sent on
    // its own as the row before it.
    EXPECT_EQ(feedback().at(1), (Feedback{2, "Merging", "The merge button does nothing", "social buttons"}));
    // The sent popup needs no tap: time alone closes it, and the whole stack goes with it.
    ui.advance(1200ms);
    ui.advance(300ms);
    ui.settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(ReviewManager::shared()->rootViewController, nullptr);
}

TEST_F(ReviewScreens, CancelOnTheWrittenReviewClosesEverythingAndRestoresTheStatusBar) {
    auto application = platform::app::Application::shared();
    application->setStatusBarStyle(1);
    openDialog();
    // One star is enough to reach the review screen; the rating does not decide whether a review
    // can be written.
    ui.tap(byId("ReviewStar1"));
    ui.tap(byId("ReviewSubmitButton"));
    ui.advance(1s);
    ui.settle();
    ui.tap(byId("ReviewThanksWriteButton"));
    ui.settle();
    EXPECT_EQ(application->statusBarStyle(), 0);
    ui.tap(byId("ReviewTextView"));
    // Beginning to edit hides the placeholder even before a character is typed.
    EXPECT_FALSE(ui.exists(byId("ReviewPlaceholderLabel")));
    ui.tap(byId("ReviewTitleField"));  // the review stays empty: its placeholder returns
    EXPECT_TRUE(ui.exists(byId("ReviewPlaceholderLabel")));
    ui.tap(byId("ReviewCancelBarButton"));
    ui.settle();
    EXPECT_EQ(application->statusBarStyle(), 1);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(ReviewManager::shared()->rootViewController, nullptr);
    waitForFeedback(1);
    EXPECT_EQ(feedback().size(), 1u);  // only the rating; cancel sends nothing
}

TEST_F(ReviewScreens, AFailedFeedbackOnlyPrintsAndTheSentPopupStillCloses) {
    root->session->current = nullptr;  // the request cannot be made
    openDialog();
    ui.tap(byId("ReviewStar3"));
    ui.tap(byId("ReviewSubmitButton"));
    ui.advance(1s);
    ui.settle();
    ui.tap(byId("ReviewThanksWriteButton"));
    ui.settle();
    // Both fields are empty, which the sending rule allows, so the button works.
    ui.tap(byId("ReviewSendBarButton"));
    // Long enough for the screen's sliding away, the sent popup and its closing; none of them
    // waits for the request to succeed.
    ui.advance(3s);
    ui.settle();
    // The failure is printed when the request ends, so the network is settled before the console
    // is read.
    settleNetwork();
    EXPECT_TRUE(world.console().contains("Failed to submit feedback: "));
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_TRUE(feedback().empty());
}

TEST_F(ReviewScreens, EveryTextOfTheRatingScreensReadsOnItsWhiteCardInTheDarkAppearance) {
    // Set before the dialog is opened, so the screens are built in the dark appearance from the
    // start.
    ui::Screen::setUserInterfaceStyle(ui::UserInterfaceStyle::dark);
    // Texts below the contrast the guidelines ask for, on each screen.
    auto faults = [&] {
        std::string out;
        // Other findings of the audit are left out. The descriptions are joined into one text, so
        // a failed comparison with "" names the texts at fault.
        for (const auto& finding : ui.audit())
            if (finding.issue == ui::test::AuditIssue::contrast) out += finding.description() + "\n";
        return out;
    };
    openDialog();
    EXPECT_EQ(faults(), "");
    // A chosen star brings other buttons into view, and their texts need a check of their own.
    ui.tap(byId("ReviewStar4"));
    EXPECT_EQ(faults(), "");
    ui.tap(byId("ReviewSubmitButton"));
    ui.advance(1s);
    ui.settle();
    ASSERT_TRUE(shown("ReviewThanksTitle"));
    EXPECT_EQ(faults(), "");
    ui.tap(byId("ReviewThanksWriteButton"));
    ui.settle();
    // With both fields filled the audit sees the typed texts and the enabled send button.
    ui.type(byId("ReviewTitleField"), "Merging");
    ui.type(byId("ReviewTextView"), "The merge button does nothing");
    EXPECT_EQ(faults(), "");
    ui.tap(byId("ReviewSendBarButton"));
    ui.advance(500ms);
    ui.settle(2s);
    waitForFeedback(2);
    // The popup closes by itself after a while; without this assertion the audit could pass on a
    // screen that no longer shows it.
    ASSERT_TRUE(shown("ReviewSentLabel"));
    EXPECT_EQ(faults(), "");
}

}  // namespace
}  // namespace quorvo::settings::test
