/*
 * Runs an in-app rating flow as a stack of screens: rating dialog, thanks popup, written review
 * and sent popup. A screen creates the next one, sets itself as its delegate and presents it; the
 * rating and the source are handed along as far as the review page. Closing goes back through the
 * delegates, with the next step waiting in the completion of each dismissal, until the dialog
 * tells its own delegate. The rating is sent when the user submits it, and a second time with
 * title and text if a review is written; the screens do not wait for either result.
 */
#include "QuorvoSettings/ReviewScreens.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSettings/FeedbackPrompt.hpp"
#include "QuorvoSDK/SupportService.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/uikit/AnimationOptions.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::settings {

using namespace platform::ui;

namespace {

constexpr const char* storyboardName = managers::ReviewManagerViewController::storyboardName;

// Null both when `identifier` is not registered and when its controller is of another type, so
// callers test the result before use.
template <class Screen>
std::shared_ptr<Screen> scene(const char* identifier) {
    if (!Storyboard::hasController(storyboardName, identifier)) return nullptr;
    return std::dynamic_pointer_cast<Screen>(Storyboard(storyboardName).instantiateViewController(identifier));
}

// For callbacks kept by the screen's own views: a shared pointer held by a button inside the
// screen would form a cycle and keep both alive. The screen must already be owned by a shared_ptr,
// so this cannot be called from a constructor, and the cast to `Screen` is unchecked.
template <class Screen>
std::weak_ptr<Screen> weakOf(Screen& screen) {
    return std::static_pointer_cast<Screen>(screen.shared_from_this());
}

/// The next screen of the stack (scene `identifier`) over `screen`, its
/// delegate, with the rating and the source; `screen` turns transparent
/// once it is covered. Nothing when the scene is no such screen.
template <class Next, class Screen>
void presentNextScreen(Screen& screen, const char* identifier, int rating, const std::string& source, bool animated) {
    auto next = scene<Next>(identifier);
    if (!next) return;
    // Set before the presentation, because the next screen reads totalStars in its viewDidLoad.
    next->delegate = std::static_pointer_cast<Screen>(screen.shared_from_this());
    next->totalStars = rating;
    next->source = source;
    std::weak_ptr<Screen> weak = weakOf(screen);
    // Made transparent in the completion, not earlier, so the screen stays visible until the next
    // one is in place. It is not dismissed: it stays in the stack as presenter and delegate.
    screen.present(next, animated, [weak] {
        if (auto self = weak.lock()) self->view()->setAlpha(0);
    });
}

/// Fades the screen's view out in 0.2 s (ease-out), then runs `then` on
/// it while it lives; both hold the screen weakly.
template <class Screen, class Then>
void fadeOut(Screen& screen, Then then) {
    std::weak_ptr<Screen> weak = weakOf(screen);
    View::animate(
        0.2, 0, AnimationOption::curveEaseOut,
        [weak] {
            if (auto self = weak.lock()) self->view()->setAlpha(0);
        },
        [weak, then](bool) {
            if (auto self = weak.lock()) then(*self);
        });
}

template <class V>
std::shared_ptr<V> place(View& parent, Rect frame, const char* identifier = nullptr) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    if (identifier) view->setAccessibilityIdentifier(identifier);
    parent.addSubview(view);
    return view;
}

void onTap(Button& button, std::function<void()> action) {
    button.addTarget([action = std::move(action)](Control&) { action(); }, ControlEvent::touchUpInside);
}

// The rating screens are light whatever the app's appearance: dark texts on
// their white cards and page, and a blue for the buttons' titles that reads
// on white (4.5:1 at the least).
Color reviewTextColor() { return Color{0.11, 0.11, 0.12, 1}; }
Color reviewButtonColor() { return Color{0, 0.4, 0.8, 1}; }

/// A full-screen root with a popup card centred in it.
std::shared_ptr<View> popupRoot(const char* identifier, std::shared_ptr<View>& card, double height) {
    // Laid out for a 375 by 812 page. The card leaves 27 points on either side (27 + 321 + 27 =
    // 375) and is centred by its height: 340 gives a top of (812 - 340) / 2 = 236, and 160 gives
    // 326.
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    root->setAccessibilityIdentifier(identifier);
    root->setBackgroundColor(Color{0, 0, 0, 0.4});
    card = place<View>(*root, {27, (812 - height) / 2, 321, height});
    // With all four margins flexible and the size fixed, the card stays centred when the root is
    // resized.
    card->autoresizingMask = AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                             AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin;
    card->setBackgroundColor(Color::white());
    return root;
}

// Clipping makes the radius cut the content too, such as the icon's image. It would also cut off a
// shadow, which is why the sent popup sets its radius itself. A null view is ignored.
void roundCorners(View* view, double radius) {
    if (!view) return;
    view->setClipsToBounds(true);
    view->layer().setCornerRadius(radius);
}

Image appIcon() { return Image::named("AppIcon").value_or(Image("AppIcon", {60, 60})); }

}  // namespace

// Ties the scene names to factories that make a new controller for each request. This has to run
// before the flow opens, since presentNextScreen does nothing for an unregistered name, and the
// names must match those the screens pass to it and to scene().
void registerReviewInterfaceFiles() {
    Storyboard::setInitialController(storyboardName, [] { return std::make_shared<ReviewManagerViewController>(); });
    Storyboard::registerController(storyboardName, "thanks",
                                   [] { return std::make_shared<ReviewManagerThanksViewController>(); });
    Storyboard::registerController(storyboardName, "review",
                                   [] { return std::make_shared<ReviewManagerReviewViewController>(); });
    Storyboard::registerController(storyboardName, "sent",
                                   [] { return std::make_shared<ReviewManagerSentViewController>(); });
    FeedbackPrompt::install();
}

// Hands a rating, with optional title and text, to the support service. When the SDK or that
// service is absent, nothing is sent or reported. A failure is printed to the console and the
// other two callbacks are empty, so the screens go on without knowing the outcome.
void sendFeedback(int rating, std::optional<std::string> title, std::optional<std::string> body,
                  const std::string& source) {
    auto root = sdk::QuorvoSDK::shared();
    if (!root || !root->support) return;
    root->support->sendFeedback(rating, std::move(title), std::move(body), source, [] {}, [] {},
                                [](const platform::Error& error, bool) {
                                    platform::console::print("Failed to submit feedback: " +
                                                             error.localizedDescription());
                                });
}

// MARK: - Rating dialog

void ReviewManagerViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    root->setAccessibilityIdentifier("ReviewManagerViewController");
    // The dimming is a view of its own rather than the root's colour, so it can fade in while the
    // popup scales.
    background = place<View>(*root, root->bounds());
    background->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    background->setBackgroundColor(Color{0, 0, 0, 0.4});
    ratingPopup = place<View>(*root, {27, 246, 321, 320}, "ReviewRatingPopup");
    ratingPopup->setBackgroundColor(Color::white());
    applicationIcon = place<ImageView>(*ratingPopup, {130, 20, 60, 60});
    applicationIcon->setImage(appIcon());
    titleLabel = place<Label>(*ratingPopup, {20, 90, 281, 44}, "ReviewTitleLabel");
    titleLabel->setTextColor(reviewTextColor());
    titleLabel->setNumberOfLines(0);
    titleLabel->textAlignment = TextAlignment::center;
    instructionsLabel = place<Label>(*ratingPopup, {20, 136, 281, 22}, "ReviewInstructionsLabel");
    instructionsLabel->setTextColor(reviewTextColor());
    instructionsLabel->textAlignment = TextAlignment::center;
    stars = place<ReviewManagerStars>(*ratingPopup, {60, 170, 200, 30}, "ReviewStars");
    divider = place<View>(*ratingPopup, {0, 230, 321, 0.5});
    divider->setBackgroundColor(Color{0.8, 0.8, 0.8, 1});
    // Not now spans the row that Cancel and Submit share (160 + 1 + 160 = 321). They overlap, so
    // either the first or the other two must be hidden; viewDidLoad and firstSelection see to
    // that.
    notNowButton = place<Button>(*ratingPopup, {0, 240, 321, 60}, "ReviewNotNowButton");
    cancelButton = place<Button>(*ratingPopup, {0, 240, 160, 60}, "ReviewCancelButton");
    submitButton = place<Button>(*ratingPopup, {161, 240, 160, 60}, "ReviewSubmitButton");
    for (auto* button : {notNowButton.get(), cancelButton.get(), submitButton.get()}) {
        button->setTitleColor(reviewButtonColor());
    }
    setView(root);
    std::weak_ptr<ReviewManagerViewController> weak = weakOf(*this);
    onTap(*notNowButton, [weak] { if (auto self = weak.lock()) self->pressedNotNowButton(); });
    onTap(*cancelButton, [weak] { if (auto self = weak.lock()) self->pressedCancelButton(); });
    onTap(*submitButton, [weak] { if (auto self = weak.lock()) self->pressedSubmitButton(); });
}

// Sets the state before a star is picked: dimming transparent, popup hidden until viewDidAppear
// animates it, and Not now as the one visible button.
void ReviewManagerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    background->setAlpha(0);
    roundCorners(ratingPopup.get(), 16);
    ratingPopup->setHidden(true);
    roundCorners(applicationIcon.get(), 13);
    divider->setHidden(true);
    notNowButton->setHidden(false);
    cancelButton->setHidden(true);
    submitButton->setHidden(true);
    std::weak_ptr<ReviewManagerViewController> weak = weakOf(*this);
    stars->onSelected = [weak](int) {
        if (auto self = weak.lock()) self->firstSelection();
    };
    titleLabel->setText(ui::localize("label.enjoying_app", ui::appDisplayName()));
    instructionsLabel->setText(ui::localized("text.tap_a_star"));
    cancelButton->setTitle(ui::localized("label.cancel"));
    notNowButton->setTitle(ui::localized("label.not_now"));
    submitButton->setTitle(ui::localized("label.submit"));
}

// The popup starts transparent at one and a half times its size and settles to normal in 0.3 s
// while the dimming appears. The start values are set outside the animation block so that they
// apply at once and the block animates away from them.
void ReviewManagerViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    ratingPopup->setAlpha(0);
    ratingPopup->setHidden(false);
    ratingPopup->setTransform(AffineTransform::scale(1.5, 1.5));
    auto popup = ratingPopup;
    auto dim = background;
    View::animate(0.3, 0, AnimationOption::curveEaseOut, [popup, dim] {
        popup->setTransform(AffineTransform::identity());
        popup->setAlpha(1);
        dim->setAlpha(1);
    });
}

// Swaps Not now for Cancel and Submit at the first star. The flag makes later picks do nothing
// here, so going from 3 stars to 5 changes the rating but not the buttons.
void ReviewManagerViewController::firstSelection() {
    if (hasSelectedStars) return;
    hasSelectedStars = true;
    divider->setHidden(false);
    notNowButton->setHidden(true);
    cancelButton->setHidden(false);
    submitButton->setHidden(false);
}

void ReviewManagerViewController::pressedCancelButton() { close(); }
void ReviewManagerViewController::pressedNotNowButton() { close(); }

// Cancel and Not now both end here. The flag is set before the fade, so a second tap does not
// notify the delegate twice, and the delayed step in pressedSubmitButton reads it to leave out the
// thanks popup.
void ReviewManagerViewController::close() {
    if (didCancel) return;
    didCancel = true;
    fadeOut(*this, [](ReviewManagerViewController& self) {
        if (auto manager = self.delegate.lock()) manager->reviewManagerViewControllerDidFinish();
    });
}

// Sends the bare rating and shows the thanks popup after thanksDelay. Stars and Submit are
// disabled first, so the rating cannot be changed or sent again by a tap. Cancel stays active:
// tapped during the delay it closes the dialog, though the rating has already been handed over.
void ReviewManagerViewController::pressedSubmitButton() {
    stars->isEnabled = false;
    submitButton->setEnabled(false);
    sendFeedback(stars->stars, std::nullopt, std::nullopt, source);
    auto self = std::static_pointer_cast<ReviewManagerViewController>(shared_from_this());
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + thanksDelay, [self] {
        if (!self->didCancel) self->showThanks();
    });
}

void ReviewManagerViewController::showThanks() {
    presentNextScreen<ReviewManagerThanksViewController>(*this, "thanks", stars->stars, source, false);
}

// Passes the end of the flow on without the fade in close(), since the dialog's view turned
// transparent once the thanks popup covered it.
void ReviewManagerViewController::reviewManagerThanksViewControllerDidFinish() {
    if (auto manager = delegate.lock()) manager->reviewManagerViewControllerDidFinish();
}

// MARK: - Thanks popup

void ReviewManagerThanksViewController::loadView() {
    auto root = popupRoot("ReviewManagerThanksViewController", popup, 340);
    applicationIcon = place<ImageView>(*popup, {130, 20, 60, 60});
    applicationIcon->setImage(appIcon());
    titleLabel = place<Label>(*popup, {20, 90, 281, 44}, "ReviewThanksTitle");
    titleLabel->setTextColor(reviewTextColor());
    titleLabel->setNumberOfLines(0);
    titleLabel->textAlignment = TextAlignment::center;
    stars = place<ReviewManagerStars>(*popup, {60, 140, 200, 30}, "ReviewThanksStars");
    instructionsLabel = place<Label>(*popup, {20, 180, 281, 44}, "ReviewThanksInstructions");
    instructionsLabel->setTextColor(reviewTextColor());
    instructionsLabel->setNumberOfLines(0);
    instructionsLabel->textAlignment = TextAlignment::center;
    reviewButton = place<Button>(*popup, {20, 232, 281, 44}, "ReviewThanksWriteButton");
    okButton = place<Button>(*popup, {20, 284, 281, 44}, "ReviewThanksOKButton");
    for (auto* button : {reviewButton.get(), okButton.get()}) {
        button->setTitleColor(reviewButtonColor());
    }
    setView(root);
    std::weak_ptr<ReviewManagerThanksViewController> weak = weakOf(*this);
    onTap(*reviewButton, [weak] { if (auto self = weak.lock()) self->pressedReview(); });
    onTap(*okButton, [weak] { if (auto self = weak.lock()) self->pressedOK(); });
}

void ReviewManagerThanksViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    roundCorners(popup.get(), 16);
    roundCorners(applicationIcon.get(), 13);
    // The stars only show the given rating here and take no input.
    stars->isEnabled = false;
    stars->altStyle = true;
    stars->setStars(stars->stars);
    stars->setStars(totalStars);
    titleLabel->setText(ui::localized("label.thanks_feedback"));
    instructionsLabel->setText(ui::localized("text.can_write_review"));
    reviewButton->setTitle(ui::localized("label.write_a_review"));
    okButton->setTitle(ui::localized("label.ok"));
}

void ReviewManagerThanksViewController::pressedReview() {
    presentNextScreen<ReviewManagerReviewViewController>(*this, "review", stars->stars, source, true);
}

// Fades out, has the presenting dialog dismiss this popup, and notifies it once that is done. The
// delegate is cast to a ViewController to reach the dismissal, then back to its delegate interface
// in the completion; if it is no view controller or presents nothing, the callback ends there.
void ReviewManagerThanksViewController::pressedOK() {
    fadeOut(*this, [](ReviewManagerThanksViewController& self) {
        auto dialog = std::dynamic_pointer_cast<ViewController>(self.delegate.lock());
        auto shown = dialog ? dialog->presentedViewController() : nullptr;
        if (!shown) return;
        std::weak_ptr<ViewController> weakDialog = dialog;
        shown->dismiss(false, [weakDialog] {
            if (auto owner = std::dynamic_pointer_cast<ReviewManagerThanksViewControllerDelegate>(weakDialog.lock()))
                owner->reviewManagerThanksViewControllerDidFinish();
        });
    });
}

// Takes down what lies above the dialog, top first: the review page if it is still presented, then
// this popup, and then the dialog is told. Each step runs in the completion of the one before.
// After a cancel the review page has already been dismissed, while after a send it is still
// presented. There is no fade, since this view turned transparent when the review page covered it.
void ReviewManagerThanksViewController::closeStack() {
    auto self = std::static_pointer_cast<ReviewManagerThanksViewController>(shared_from_this());
    auto closeSelf = [self] {
        auto delegate = self->delegate.lock();
        auto dialog = std::dynamic_pointer_cast<ViewController>(delegate);
        if (!dialog || !dialog->presentedViewController()) return;
        dialog->presentedViewController()->dismiss(false, [delegate] {
            delegate->reviewManagerThanksViewControllerDidFinish();
        });
    };
    if (presentedViewController()) {
        presentedViewController()->dismiss(false, closeSelf);
    } else {
        closeSelf();
    }
}

void ReviewManagerThanksViewController::reviewManagerReviewViewControllerDidCancel() { closeStack(); }
void ReviewManagerThanksViewController::reviewManagerReviewViewControllerDidSend() { closeStack(); }

// MARK: - Written review

ReviewManagerReviewViewController::~ReviewManagerReviewViewController() {
    // Hands the tokens back so that the notification center drops its blocks. Those blocks hold
    // the screen weakly, or they would keep it alive and this destructor would not be reached.
    auto center = platform::NotificationCenter::defaultCenter();
    for (const auto& token : observers_) center->removeObserver(token);
}

void ReviewManagerReviewViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    root->setAccessibilityIdentifier("ReviewManagerReviewViewController");
    root->setBackgroundColor(Color::white());
    navigationBar = place<NavigationBar>(*root, {0, 44, 375, 44});
    navigationBar->autoresizingMask = AutoresizingMask::flexibleWidth;
    stars = place<ReviewManagerStars>(*root, {88, 110, 200, 30}, "ReviewScreenStars");
    starsLabel = place<Label>(*root, {16, 146, 343, 20}, "ReviewStarsLabel");
    starsLabel->setTextColor(reviewTextColor());
    starsLabel->textAlignment = TextAlignment::center;
    titleText = place<TextField>(*root, {16, 180, 343, 40}, "ReviewTitleField");
    reviewText = place<TextView>(*root, {16, 230, 343, 500}, "ReviewTextView");
    // The text view is placed by constraints so that its bottom edge can move; its frame must not
    // become constraints of its own that contradict them.
    reviewText->setTranslatesAutoresizingMaskIntoConstraints(false);
    reviewLabel = place<Label>(*root, {21, 238, 333, 20}, "ReviewPlaceholderLabel");
    // The placeholder lies over the text view, so it has to let touches through, or a tap on it
    // would not start editing.
    reviewLabel->setUserInteractionEnabled(false);
    // Reads as root bottom = text bottom + constant, so a positive constant lifts the text view's
    // lower edge: 300 on an 812-point page makes it end at 512.
    constraintReviewTextBottom = root->bottomAnchor().constraint(reviewText->bottomAnchor(), 0);
    LayoutConstraint::activate({reviewText->topAnchor().constraint(root->topAnchor(), 230),
                                reviewText->leadingAnchor().constraint(root->leadingAnchor(), 16),
                                root->trailingAnchor().constraint(reviewText->trailingAnchor(), 16),
                                constraintReviewTextBottom});
    setView(root);
    std::weak_ptr<ReviewManagerReviewViewController> weak = weakOf(*this);
    titleText->addTarget([weak](Control&) { if (auto self = weak.lock()) self->editingChangedTitle(); },
                         ControlEvent::editingChanged);
}

void ReviewManagerReviewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // A light page (with dark status bar texts) in either appearance: its
    // bar, field and text view draw dark texts on white.
    overrideUserInterfaceStyle = UserInterfaceStyle::light;
    auto application = platform::app::Application::shared();
    // Saved before it is overwritten; restoreStatusBarStyle puts it back on cancel and on send.
    initialStatusBarStyle = application->statusBarStyle();
    application->setStatusBarStyle(static_cast<int>(StatusBarStyle::defaultStyle));

    std::weak_ptr<ReviewManagerReviewViewController> weak = weakOf(*this);
    auto item = std::make_shared<NavigationItem>(ui::localized("label.edit_review"));
    auto cancel = BarButtonItem::withTitle(ui::localized("label.cancel"), BarButtonItemStyle::plain, [weak] {
        if (auto self = weak.lock()) self->pressedCancel();
    });
    cancel->setAccessibilityIdentifier("ReviewCancelBarButton");
    auto send = BarButtonItem::withTitle(ui::localized("label.send"), BarButtonItemStyle::done, [weak] {
        if (auto self = weak.lock()) self->pressedSend();
    });
    send->setAccessibilityIdentifier("ReviewSendBarButton");
    item->setLeftBarButtonItem(cancel);
    item->setRightBarButtonItem(send);
    navigationBar->setItems({item});
    // Title and text are both empty at this point, which updateSendEnabled also counts as ready: a
    // rating alone can be sent.
    setSendEnabled(true);

    stars->setStars(totalStars);
    reviewText->delegate = std::static_pointer_cast<ReviewManagerReviewViewController>(shared_from_this());
    starsLabel->setText(ui::localized("text.tap_star_rate"));
    titleText->setPlaceholder(ui::localized("label.title"));
    reviewLabel->setText(ui::localized("label.review_optional"));

    auto center = platform::NotificationCenter::defaultCenter();
    auto show = [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    };
    observers_.push_back(center->addObserver(Keyboard::willShowNotification, nullptr, show));
    observers_.push_back(center->addObserver(Keyboard::willChangeFrameNotification, nullptr, show));
    observers_.push_back(center->addObserver(Keyboard::willHideNotification, nullptr,
                                             [weak](const platform::Notification& n) {
                                                 if (auto self = weak.lock()) self->keyboardWillHide(n);
                                             }));
}

// Reaches Send through the bar's first item, where viewDidLoad put it, and does nothing while that
// item or its right button is absent.
void ReviewManagerReviewViewController::setSendEnabled(bool enabled) {
    const auto& items = navigationBar->items();
    if (items.empty() || !items.front()) return;
    if (auto send = items.front()->rightBarButtonItem()) send->setEnabled(enabled);
}

// Send is allowed when title and text are both filled or both empty. A title without text, or text
// without a title, disables it. Spaces count as content, since the test is for emptiness.
void ReviewManagerReviewViewController::updateSendEnabled() {
    const bool hasTitle = !titleText->text().empty();
    const bool hasReview = !reviewText->text().empty();
    setSendEnabled(hasTitle == hasReview);
}

// Once there is a title the text is required too, so the placeholder drops its optional wording,
// and regains it when the title is cleared.
void ReviewManagerReviewViewController::editingChangedTitle() {
    updateSendEnabled();
    reviewLabel->setText(ui::localized(titleText->text().empty() ? "label.review_optional" : "label.review"));
}

// The placeholder goes when editing starts, even while the text is empty, and returns at the end
// of editing if nothing was written.
void ReviewManagerReviewViewController::textViewDidBeginEditing(TextView&) { reviewLabel->setHidden(true); }

void ReviewManagerReviewViewController::textViewDidEndEditing(TextView&) {
    reviewLabel->setHidden(!reviewText->text().empty());
}

void ReviewManagerReviewViewController::textViewDidChange(TextView&) { updateSendEnabled(); }

// Raises the bottom of the text view to make room for the keyboard. The constant is replaced, not
// added to, so repeated notifications do not pile up. Without a frame in the notification the
// layout stays as it is.
void ReviewManagerReviewViewController::keyboardWillShow(const platform::Notification& notification) {
    const auto* frame = notification.userInfoValue<Rect>(Keyboard::frameBeginKey);
    if (!frame) return;
    constraintReviewTextBottom->setConstant(frame->height());
    reviewText->layoutIfNeeded();
}

void ReviewManagerReviewViewController::keyboardWillHide(const platform::Notification&) {
    constraintReviewTextBottom->setConstant(0);
    reviewText->layoutIfNeeded();
}

void ReviewManagerReviewViewController::restoreStatusBarStyle() {
    platform::app::Application::shared()->setStatusBarStyle(
        initialStatusBarStyle.value_or(static_cast<int>(StatusBarStyle::defaultStyle)));
}

// Leaves without sending title or text; the dialog's rating was sent earlier. The owner is told
// after the animated dismissal has ended, because it goes on to dismiss the popup beneath.
void ReviewManagerReviewViewController::pressedCancel() {
    restoreStatusBarStyle();
    auto self = std::static_pointer_cast<ReviewManagerReviewViewController>(shared_from_this());
    dismiss(true, [self] {
        if (auto owner = self->delegate.lock()) owner->reviewManagerReviewViewControllerDidCancel();
    });
}

// Sends the review, slides the page away and shows the sent popup sentDelay after the slide. The
// rating is the one now on this page, which may differ from the one the dialog sent. Title and
// text are passed as empty strings, not as absent values, when nothing was typed. The blocks hold
// the page strongly so that it lasts through the delay.
void ReviewManagerReviewViewController::pressedSend() {
    restoreStatusBarStyle();
    sendFeedback(stars->stars, titleText->text(), reviewText->text(), source);
    titleText->resignFirstResponder();
    reviewText->resignFirstResponder();
    auto self = std::static_pointer_cast<ReviewManagerReviewViewController>(shared_from_this());
    View::animate(
        slideDuration, 0, AnimationOption::curveEaseOut,
        [self] {
            Rect frame = self->view()->frame();
            // A top equal to the page's own height puts it just below the visible area: an
            // 812-point page moves from y = 0 to y = 812.
            frame.origin.y = frame.height();
            self->view()->setFrame(frame);
        },
        [self](bool) {
            platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + sentDelay,
                                                       [self] { self->showSent(); });
        });
}

void ReviewManagerReviewViewController::showSent() {
    auto sent = scene<ReviewManagerSentViewController>("sent");
    if (!sent) return;
    sent->delegate = std::static_pointer_cast<ReviewManagerReviewViewController>(shared_from_this());
    present(sent, true);
}

// The page is hidden first so that it cannot show again while the stack is taken down. The popup
// is dismissed next, and then the owner is told, whose closeStack dismisses this page. With
// nothing presented the owner is told at once.
void ReviewManagerReviewViewController::reviewManagerSentViewControllerDidFinish() {
    view()->setHidden(true);
    auto self = std::static_pointer_cast<ReviewManagerReviewViewController>(shared_from_this());
    auto finish = [self] {
        if (auto owner = self->delegate.lock()) owner->reviewManagerReviewViewControllerDidSend();
    };
    if (auto sent = presentedViewController()) {
        sent->dismiss(false, finish);
    } else {
        finish();
    }
}

// MARK: - Sent popup

void ReviewManagerSentViewController::loadView() {
    auto root = popupRoot("ReviewManagerSentViewController", popup, 160);
    // Replaces the dimming from popupRoot, so this popup floats over whatever is beneath it.
    root->setBackgroundColor(Color::clear());
    sentLabel = place<Label>(*popup, {20, 40, 281, 30}, "ReviewSentLabel");
    sentLabel->setTextColor(reviewTextColor());
    sentLabel->textAlignment = TextAlignment::center;
    thanksLabel = place<Label>(*popup, {20, 80, 281, 44}, "ReviewSentThanksLabel");
    thanksLabel->setTextColor(reviewTextColor());
    thanksLabel->setNumberOfLines(0);
    thanksLabel->textAlignment = TextAlignment::center;
    setView(root);
}

void ReviewManagerSentViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto& layer = popup->layer();
    layer.setCornerRadius(16);
    layer.shadowColor = Color::black();
    layer.shadowRadius = 3;
    layer.shadowOffset = Size{0, 0};
    layer.shadowOpacity = 0.4F;
    // A shadow is drawn outside the view's bounds, so clipping must stay off; the radius still
    // rounds the background.
    popup->setClipsToBounds(false);
    sentLabel->setText(ui::localized("label.sent"));
    thanksLabel->setText(ui::localized("label.thanks_feedback"));
}

// There is no button here, so this timer moves the flow on. After showTime the popup fades while
// shrinking to three quarters (321 by 160 becomes 240.75 by 120), then tells its delegate, which
// does the dismissal. The blocks keep the popup alive until then.
void ReviewManagerSentViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    auto self = std::static_pointer_cast<ReviewManagerSentViewController>(shared_from_this());
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + showTime, [self] {
        View::animate(
            fadeDuration,
            [self] {
                self->view()->setAlpha(0);
                self->popup->setTransform(AffineTransform::scale(0.75, 0.75));
            },
            [self](bool) {
                if (auto owner = self->delegate.lock()) owner->reviewManagerSentViewControllerDidFinish();
            });
    });
}

}  // namespace quorvo::settings
