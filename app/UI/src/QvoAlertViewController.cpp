/*
 * Presents an alert card with texts, an optional text field, rows and buttons, all described by
 * alertInfo. loadView() builds the fixed parts and calls fillOutlets(), which adds the content and
 * ends in layoutCard(); viewDidLoad() then connects the keyboard observers and delegates.
 * alertInfo has to be set before the view loads, since the content is read from it once. The text
 * field imitates a placeholder with ordinary text, so the editing callbacks and typedText() must
 * agree on how to recognise it.
 */
#include "QuorvoUI/QvoAlertViewController.hpp"

#include <cmath>

#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/SocialButton.hpp"
#include "platform/core/Console.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::ui {

using namespace platform::ui;

QvoAlertViewController::QvoAlertViewController() = default;

// The notification center keeps its observers until they are removed, so each token taken in
// viewDidLoad() is given back here.
QvoAlertViewController::~QvoAlertViewController() {
    for (auto& token : observers_) platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

// The storyboard's card: a scroll view over the dimmed screen holding the
// header image, title, message, text field, the two stacks and the close
// and back buttons.
void QvoAlertViewController::loadView() {
    auto root = std::make_shared<View>();
    // A starting size for the frames below, which are written for a width of 375: the card is 335
    // wide and so leaves 20 points on each side. The autoresizing masks carry the layout over to
    // the real width.
    root->setFrame({0, 0, 375, 667});
    scrollView = std::make_shared<ScrollView>();
    scrollView->setFrame(root->bounds());
    scrollView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    root->addSubview(scrollView);
    auto card = std::make_shared<View>(Rect{20, 80, 335, 520});
    card->setBackgroundColor(Color::white());
    card->layer().setCornerRadius(16);
    card->autoresizingMask = AutoresizingMask::flexibleWidth;
    scrollView->addSubview(card);
    // Places a view on the card and returns it with its concrete type, so one line can both assign
    // the outlet and add the view. The frames are in the card's coordinates.
    auto add = [&](auto view, Rect frame, const char* id) {
        view->setFrame(frame);
        view->setAccessibilityIdentifier(id);
        card->addSubview(view);
        return view;
    };
    // The close and back buttons: 44-point targets around their images.
    closeButton = add(std::make_shared<Button>(), {287, 4, 44, 44}, "QvoAlertClose");
    // "Icon.Close" is the light cross of the dark sheets; on the white card it
    // is drawn in the back arrow's black.
    closeButton->setImage(
        Image::named("Icon.Close").value_or(Image("Icon.Close", {16, 16})).withRenderingMode(ImageRenderingMode::alwaysTemplate));
    closeButton->setTintColor(Color::black());
    backButton = add(std::make_shared<Button>(), {4, 4, 44, 44}, "QvoAlertBack");
    backButton->setImage(Image::named("Icon.Back").value_or(Image("Icon.Back", {16, 16})));
    titleImageView = add(std::make_shared<ImageView>(), {117, 20, 100, 60}, "QvoAlertHeaderImage");
    // Hidden until fillOutlets() finds an image for it; the title keeps its place below either
    // way.
    titleImageView->setHidden(true);
    // The card is white in either appearance: its texts are the dark grey
    // of the alert's text.
    titleLabel = add(std::make_shared<Label>(), {20, 88, 295, 30}, "QvoAlertTitle");
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextColor(colors::charcoalGray());
    bodyLabel = add(std::make_shared<Label>(), {20, 124, 295, 60}, "QvoAlertMessage");
    bodyLabel->setNumberOfLines(0);
    bodyLabel->setTextColor(colors::charcoalGray());
    textView = add(std::make_shared<TextView>(), {20, 190, 295, 80}, "QvoAlertTextView");
    textView->setHidden(true);
    viewStack = add(std::make_shared<StackView>(), {0, 276, 335, 100}, "QvoAlertViewStack");
    viewStack->setAxis(LayoutAxis::vertical);
    buttonStack = add(std::make_shared<StackView>(), {20, 380, 295, 120}, "QvoAlertButtonStack");
    buttonStack->setAxis(LayoutAxis::vertical);
    buttonStack->setSpacing(10);
    // The buttons belong to this controller and hold these closures, so a strong pointer here
    // would form a cycle and the controller would never be freed.
    std::weak_ptr<QvoAlertViewController> weak = std::static_pointer_cast<QvoAlertViewController>(shared_from_this());
    closeButton->addTarget([weak](Control&) { if (auto s = weak.lock()) s->closeTapped(); }, ControlEvent::touchUpInside);
    backButton->addTarget([weak](Control&) { if (auto s = weak.lock()) s->backTapped(); }, ControlEvent::touchUpInside);
    setView(root);
    fillOutlets();
}

// Checks the outlets first, as the code below uses them without a null test. With no alertInfo it
// stops there: the card stays empty and keeps the frames from loadView().
void QvoAlertViewController::fillOutlets() {
    requireOutlet(scrollView, "QvoAlertViewController", "scrollView");
    requireOutlet(closeButton, "QvoAlertViewController", "closeButton");
    requireOutlet(backButton, "QvoAlertViewController", "backButton");
    requireOutlet(buttonStack, "QvoAlertViewController", "buttonStack");
    requireOutlet(viewStack, "QvoAlertViewController", "viewStack");
    requireOutlet(titleLabel, "QvoAlertViewController", "titleLabel");
    requireOutlet(bodyLabel, "QvoAlertViewController", "bodyLabel");
    requireOutlet(titleImageView, "QvoAlertViewController", "titleImageView");
    requireOutlet(textView, "QvoAlertViewController", "textView");
    if (!alertInfo) return;
    const AlertInfo& info = *alertInfo;
    if (info.title) titleLabel->setText(*info.title);
    if (info.message) bodyLabel->setText(*info.message);
    if (info.headerImage) {
        titleImageView->setImage(*info.headerImage);
        titleImageView->setHidden(false);
    }
    // The text field appears only when a placeholder is given, even an empty one. Without it the
    // field stays hidden, yet its space on the card remains.
    if (info.placeholderText) {
        textView->setText(*info.placeholderText);
        textView->textColor = colors::charcoalGray();  // the placeholder's grey, as after an edit left empty
        textView->setBackgroundColor(Color::white());
        textView->layer().borderColor = colors::separatorGray();
        textView->layer().borderWidth = 0.5;
        textView->layer().setCornerRadius(5);
        textView->setHidden(false);
    }
    std::weak_ptr<QvoAlertViewController> weak = std::static_pointer_cast<QvoAlertViewController>(shared_from_this());
    // Numbers the identifiers in the order of the list: QvoAlertButton0, QvoAlertButton1 and so
    // on. Reordering the buttons therefore changes which one an identifier finds.
    int index = 0;
    for (const auto& alertButton : info.buttons) {
        auto button = makeButton(alertButton);
        button->setAccessibilityIdentifier("QvoAlertButton" + std::to_string(index++));
        buttonStack->addArrangedSubview(button);
        // The handler first, then the closing.
        if (alertButton.handler)
            button->addTarget([handler = alertButton.handler](Control&) { handler(); }, ControlEvent::touchUpInside);
        // A button that doesn't dismiss leaves the alert open after its handler, and one with
        // neither handler nor dismissal does nothing when tapped.
        if (alertButton.dismisses)
            button->addTarget([weak](Control&) { if (auto s = weak.lock()) s->dismiss(true); },
                              ControlEvent::touchUpInside);
    }
    if (info.disclosureButtons) {
        for (const auto& row : *info.disclosureButtons) {
            auto disclosure = std::make_shared<DisclosureButton>(row.title, row.textColor);
            disclosure->heightAnchor().constraint(44.0)->setActive(true);
            // The order is the reverse of the buttons above: a row starts the dismissal before it
            // calls its handler. The handler is copied into the closure and so runs even if the
            // controller is already gone.
            disclosure->onPressed = [weak, handler = row.handler] {
                if (auto s = weak.lock()) s->dismiss(true);
                if (handler) handler();
            };
            viewStack->addArrangedSubview(disclosure);
        }
    }
    if (info.descriptions) {
        // The spacing belongs to the whole stack, so it also spreads any disclosure rows added
        // above.
        viewStack->setSpacing(20);
        for (const auto& description : *info.descriptions) addDescription(description);
    }
    // Must come last, because it measures the labels and stacks as they have been filled.
    layoutCard();
}

// The card grows with its texts and stacks: a title or message longer than
// its place pushes what follows down; then rows, buttons and a 20-point margin.
void QvoAlertViewController::layoutCard() {
    // The card isn't kept as a member; it is found as the parent of the button stack, which
    // therefore has to stay a direct child of it.
    auto* card = buttonStack->superview();
    if (!card) return;
    // Measures a stack at its present width and turns a negative size into 0, so that an empty
    // stack takes no height.
    const auto height = [](const StackView& stack) {
        const double h = stack.intrinsicSizeForWidth(stack.frame().width()).height;
        return h > 0 ? h : 0.0;
    };
    // Collects how far the texts have outgrown their places. If the title needs 50 points instead
    // of 30, pushed is 20 and the message moves from 124 to 144; if that needs 100 instead of 60,
    // pushed becomes 60 and the view stack moves from 276 to 336. Shorter texts pull nothing up.
    double pushed = 0;
    for (Label* label : {titleLabel.get(), bodyLabel.get()}) {
        Rect frame = label->frame();
        frame.origin.y += pushed;
        // Rounded up, since a height cut to a fraction below the need could clip the last line.
        const double needed = std::ceil(label->sizeThatFits({frame.width(), 0}).height);
        if (needed > frame.height()) {
            pushed += needed - frame.height();
            frame.size.height = needed;
        }
        label->setFrame(frame);
    }
    for (View* below : {static_cast<View*>(textView.get()), static_cast<View*>(viewStack.get())}) {
        Rect frame = below->frame();
        frame.origin.y += pushed;
        below->setFrame(frame);
    }
    Rect rows = viewStack->frame();
    rows.size.height = height(*viewStack);
    viewStack->setFrame(rows);
    Rect buttons = buttonStack->frame();
    // Follows the rows' measured height, so this must come after they are resized. With rows at
    // 336 that are 88 high, the buttons start at 434.
    buttons.origin.y = rows.origin.y + rows.height() + 10;
    buttons.size.height = height(*buttonStack);
    buttonStack->setFrame(buttons);
    Rect cardFrame = card->frame();
    // Two 50-point buttons with 10 between them are 110 high, so from 434 the card ends at 434 +
    // 110 + 20 = 564.
    cardFrame.size.height = buttons.origin.y + buttons.height() + 20;
    card->setFrame(cardFrame);
    // Adds the card's own offset and a margin below it: 80 + 564 + 20 = 664. Taller content than
    // the screen can then be scrolled into view.
    scrollView->setContentSize({scrollView->bounds().width(), cardFrame.origin.y + cardFrame.height() + 20});
}

std::shared_ptr<Button> QvoAlertViewController::makeButton(const AlertButton& alertButton) {
    auto button = std::make_shared<Button>();
    auto& title = button->titleLabel();
    title.setFont(alertButton.font);
    title.setLineBreakMode(LineBreakMode::byWordWrapping);
    title.textAlignment = TextAlignment::center;
    title.setNumberOfLines(2);
    button->setTitle(alertButton.title, ControlStates::normal);
    button->setTitleColor(alertButton.textColor, ControlStates::normal);
    button->setBackgroundColor(alertButton.backgroundColor);
    button->layer().setCornerRadius(8);
    // The height is fixed, so a title that wraps to its second line has to fit into the same 50
    // points.
    button->heightAnchor().constraint(50.0)->setActive(true);
    return button;
}

void QvoAlertViewController::addDescription(const AttributedString& description) {
    auto label = std::make_shared<Label>();
    label->setNumberOfLines(0);
    label->setAttributedText(description);
    label->setTextColor(Color::black());
    viewStack->addArrangedSubview(label);
    // The constraints come after the label joins the stack, because the two views need a common
    // ancestor before constraints between them can be activated. The trailing constant is negative
    // to point inward: 335 - 15 - 15 leaves 305 points for the text.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({label->leadingAnchor().constraint(viewStack->leadingAnchor(), 15),
                                label->trailingAnchor().constraint(viewStack->trailingAnchor(), -15)});
}

void QvoAlertViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Only the background colour is translucent. Lowering the view's own alpha would fade the card
    // as well.
    view()->setBackgroundColor(Color::black().withAlphaComponent(0.7));
    auto center = platform::NotificationCenter::defaultCenter();
    // The notification center outlives this alert, so its closures hold a weak pointer; a strong
    // one would keep the controller alive and its destructor, which removes them, would never run.
    std::weak_ptr<QvoAlertViewController> weak = std::static_pointer_cast<QvoAlertViewController>(shared_from_this());
    observers_.push_back(center->addObserver(Keyboard::willShowNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto s = weak.lock()) s->keyboardWillShow(n);
    }));
    observers_.push_back(center->addObserver(Keyboard::willHideNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto s = weak.lock()) s->keyboardWillHide(n);
    }));
    scrollView->scrollDelegate = sharedAs<TextViewDelegate>();
    textView->delegate = sharedAs<TextViewDelegate>();
    // Runs after loadView(), so for the popup style this replaces the larger close image set
    // there.
    if (alertStyle == AlertStyle::popup)
        closeButton->setImage(Image::named("Icon.CloseSmall").value_or(Image("Icon.CloseSmall", {12, 12})),
                              ControlStates::normal);
    // Without alertInfo the back button is hidden too.
    backButton->setHidden(!alertInfo || alertInfo->isBackButtonHidden);
}

// The callback runs before the dismissal starts, as in backTapped(), so onClose still finds the
// alert on screen.
void QvoAlertViewController::closeTapped() {
    if (onClose) onClose();
    dismiss(true);
}

void QvoAlertViewController::backTapped() {
    if (onBack) onBack();
    dismiss(true);
}

void QvoAlertViewController::keyboardWillShow(const platform::Notification& notification) {
    const auto* frame = notification.userInfoValue<Rect>(Keyboard::frameEndKey);
    if (!frame) {
        platform::console::log(platform::console::Level::error,
                               "[QvoAlertViewController] Keyboard notification without an end frame", "QuorvoUI",
                               "QvoAlertViewController");
        return;
    }
    // The keyboard's height includes the bottom safe area, which is taken off before 20 points of
    // air are added: 336 - 34 + 20 = 322.
    const double bottom = frame->height() - view()->safeAreaInsets().bottom + 20;
    EdgeInsets content = scrollView->contentInset();
    content.bottom = bottom;
    scrollView->setContentInset(content);
    EdgeInsets indicator = scrollView->contentInset();
    indicator.bottom = bottom;
    scrollView->scrollIndicatorInsets = indicator;
    // A fixed offset, not one computed from the field: with unpushed texts the field starts at 80
    // + 190 = 270 and ends up at 150.
    scrollView->setContentOffset({0, 120}, true);
}

void QvoAlertViewController::keyboardWillHide(const platform::Notification&) { scrollView->setContentInset({}); }

// Locks the card to vertical scrolling: an offset of (12, 40) becomes (0, 40). The test for zero
// also ends the matter if setting the offset calls this again.
void QvoAlertViewController::scrollViewDidScroll(ScrollView& scroll) {
    if (scroll.contentOffset().x != 0) scroll.setContentOffset({0, scroll.contentOffset().y});
}

// Gives nothing when the view isn't loaded or the field still shows the placeholder. A field
// emptied during editing gives an empty string instead, so callers have to handle both. Text typed
// to match the placeholder exactly counts as nothing typed.
std::optional<std::string> QvoAlertViewController::typedText() const {
    if (!textView) return std::nullopt;
    const std::string text = textView->text();
    if (alertInfo && alertInfo->placeholderText && text == *alertInfo->placeholderText) return std::nullopt;
    return text;
}

// Removes the placeholder and switches to black for typing. Text from an earlier edit differs from
// the placeholder and is kept.
void QvoAlertViewController::textViewDidBeginEditing(TextView& field) {
    if (alertInfo && alertInfo->placeholderText && field.text() == *alertInfo->placeholderText) {
        field.setText("");
        field.textColor = Color::black();
    }
}

// Puts the placeholder and its grey back, but only if the field was left empty. The text has to be
// exactly the placeholder, as typedText() tells the two apart by comparing.
void QvoAlertViewController::textViewDidEndEditing(TextView& field) {
    if (!field.text().empty()) return;
    field.setText(alertInfo && alertInfo->placeholderText ? *alertInfo->placeholderText : std::string());
    field.textColor = colors::charcoalGray();
}

}  // namespace quorvo::ui
