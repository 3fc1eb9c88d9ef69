/*
 * Shows a pop-up card that reminds the user of the merge action and reports back when it is
 * tapped. The controller is registered as a storyboard whose factory creates it, and loadView
 * builds the layout from frames and autoresizing masks. The whole card is one control: its touch
 * events drive a pressed effect, and a completed tap starts the closing animation and calls
 * onContinue, which the presenter has to set beforehand. The card's transform is shared by the
 * opening, pressed and closing animations.
 */
#include "QuorvoRecord/MergeReminderViewController.hpp"

#include "QuorvoUI/ColorHelpers.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "RecordPalette.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

// Works with frames and masks instead of constraints. Without a mask the view keeps its frame when
// the parent is resized.
template <class V>
std::shared_ptr<V> placeReminderView(View& parent, Rect frame, unsigned mask = AutoresizingMask::none) {
    auto view = std::make_shared<V>();
    view->setFrame(frame);
    view->autoresizingMask = mask;
    parent.addSubview(view);
    return view;
}

}  // namespace

// Can be called any number of times, since an existing name is left untouched. The factory creates
// a new controller for each lookup, so no state carries over between reminders.
void registerMergeReminderStoryboard() {
    const std::string name(MergeReminderViewController::storyboardName);
    if (Storyboard::exists(name)) return;
    Storyboard::registerStoryboard(name, {},
                                   {{std::string(MergeReminderViewController::storyboardIdentifier),
                                     [] { return std::make_shared<MergeReminderViewController>(); }}});
}

// Does not return null: if the lookup fails it logs a warning and creates the controller directly,
// which works because loadView needs no storyboard data.
std::shared_ptr<MergeReminderViewController> MergeReminderViewController::instantiate() {
    registerMergeReminderStoryboard();
    auto controller = Storyboard(std::string(storyboardName))
                          .instantiateViewController<MergeReminderViewController>(storyboardIdentifier);
    if (controller) return controller;
    ui::detail::warnStoryboardFallback("MergeReminderViewController");
    return std::make_shared<MergeReminderViewController>();
}

// The storyboard's layout: a card in the middle of the screen with the
// reminder text, the name of the merge action and a continue bar.
void MergeReminderViewController::loadView() {
    // With all four margins flexible, extra space is shared between them. The card starts centred
    // on the 375 by 812 root, with 32 points on each side (375 - 311 = 64) and 256 above and below
    // (812 - 300 = 512), so it stays centred at other sizes.
    constexpr unsigned centred = AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                                 AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin;
    constexpr unsigned width = AutoresizingMask::flexibleWidth;
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    // A control rather than a plain view, because the touch events are attached to the card as a
    // whole and not just to the continue bar.
    auto card = placeReminderView<Control>(*root, {32, 256, 311, 300}, centred);
    card->setAccessibilityIdentifier(std::string(popupIdentifier));
    // The card is drawn: its white texts stand on it, not on the dimmed screen.
    card->setBackgroundColor(ui::colorFromHex("1C1C1E"));
    auto title = placeReminderView<Label>(*card, {20, 24, 271, 120}, width);
    title->setNumberOfLines(0);
    title->textAlignment = TextAlignment::center;
    title->setAccessibilityIdentifier("MergeReminderTitle");
    auto merge = placeReminderView<Label>(*card, {20, 156, 271, 40}, width);
    merge->textAlignment = TextAlignment::center;
    merge->setAccessibilityIdentifier("MergeReminderMergeCalls");
    // Starts at 240 and is 60 high, so it ends at the card's lower edge of 300. The flexible top
    // margin keeps it there if the card changes height.
    auto bar = placeReminderView<View>(*card, {0, 240, 311, 60}, width | AutoresizingMask::flexibleTopMargin);
    auto label = placeReminderView<Label>(*bar, {0, 0, 311, 60}, width | AutoresizingMask::flexibleHeight);
    label->textAlignment = TextAlignment::center;
    label->setAccessibilityIdentifier("MergeReminderContinue");
    popupView = card;
    titleLabel = title;
    mergeCallsLabel = merge;
    continueView = bar;
    continueLabel = label;
    std::weak_ptr<MergeReminderViewController> weak = weakAs<MergeReminderViewController>();
    // The reference capture is used only while loadView runs. The stored handler copies the weak
    // pointer and the method pointer, so it stays valid afterwards.
    auto connect = [&](void (MergeReminderViewController::*action)(), ControlEvents events) {
        card->addTarget(
            [weak, action](Control&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            events);
    };
    // Entering the card presses it and leaving or cancelling releases it. A finger lifted outside
    // needs no handler, because the drag out has already released the card.
    connect(&MergeReminderViewController::touchDown, ControlEvent::touchDown);
    connect(&MergeReminderViewController::dragEnter, ControlEvent::touchDragEnter);
    connect(&MergeReminderViewController::dragExit, ControlEvent::touchDragExit);
    connect(&MergeReminderViewController::touchCancel, ControlEvent::touchCancel);
    connect(&MergeReminderViewController::pressed, ControlEvent::touchUpInside);
    setView(root);
}

void MergeReminderViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black().withAlphaComponent(0.5));
    const auto colors = recordPalette();
    const auto mergeCalls = ui::localized("label.merge_calls");
    if (auto card = popupView.lock()) {
        card->layer().setCornerRadius(15);
        // The continue bar reaches into the lower corners, so without clipping its square corners
        // would stick out of the rounded card.
        card->setClipsToBounds(true);
    }
    if (auto title = titleLabel.lock()) {
        // The name of the merge action is inserted into the sentence and also shown on its own
        // below, from the same string, so the two always match.
        title->setText(ui::localized("text.merge_reminder", {mergeCalls}));
        title->setFont(Font::preferredFont(TextStyle::title2));
    }
    if (auto merge = mergeCallsLabel.lock()) merge->setText(mergeCalls);
    if (auto label = continueLabel.lock()) {
        label->setText(ui::localized("label.continue"));
        label->setFont(Font::preferredFont(TextStyle::title3));
        label->setTextColor(colors.buttonTextColor);
    }
    if (auto bar = continueView.lock()) bar->setBackgroundColor(colors.buttonBackgroundColor);
    if (auto card = popupView.lock()) {
        // Makes the card a single button for screen readers. Its label is read from the title, so
        // this has to follow the setting of the title's text.
        card->setAccessibilityElement(true);
        card->setAccessibilityTraits(AccessibilityTrait::button);
        card->setAccessibilityHint(ui::localized("accessibility.record_hint"));
        if (auto title = titleLabel.lock()) card->setAccessibilityLabel(title->text());
    }
}

void MergeReminderViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    auto card = popupView.lock();
    if (!card) return;
    // Set before the animation so the card grows from almost nothing, about 3 of its 311 points in
    // width. A scale of exactly 0 could not be inverted.
    card->setTransform(AffineTransform::scale(0.01, 0.01));
    std::weak_ptr<Control> weakCard = card;
    View::animate(0.7, 0, 0.7, 0, AnimationOptions{}, [weakCard] {
        if (auto card = weakCard.lock()) card->setTransform(AffineTransform::identity());
    });
}

void MergeReminderViewController::setPressed(bool pressed) {
    // A repeated state leaves the transform alone. If a cancel follows a drag out, for example,
    // the second release returns here.
    if (pressed == isPressed) return;
    isPressed = pressed;
    if (auto card = popupView.lock()) {
        card->setTransform(pressed ? AffineTransform::scale(0.95, 0.95) : AffineTransform::identity());
    }
}

// setPressed changes the transform inside the animation block, which turns the jump between full
// size and 95 percent into a movement of 0.1 seconds.
void MergeReminderViewController::animatePressed(bool pressed) {
    std::weak_ptr<MergeReminderViewController> weak = weakAs<MergeReminderViewController>();
    View::animate(0.1, [weak, pressed] {
        if (auto self = weak.lock()) self->setPressed(pressed);
    });
}

// Only the first touch vibrates; dragging back onto the card repeats the pressed effect without
// it.
void MergeReminderViewController::touchDown() {
    ImpactFeedbackGenerator(ImpactFeedbackStyle::light).impactOccurred();
    animatePressed(true);
}

void MergeReminderViewController::dragEnter() { animatePressed(true); }

void MergeReminderViewController::dragExit() { animatePressed(false); }

void MergeReminderViewController::touchCancel() { animatePressed(false); }

// Releases the card first, so isPressed is false again before the closing animation takes over the
// transform. onContinue runs without waiting for that animation and may be empty.
void MergeReminderViewController::pressed() {
    animatePressed(false);
    animateDismiss();
    if (onContinue) onContinue();
}

// Closes in two steps: the card swells to 1.15 times its size in 0.1 seconds, then shrinks and
// fades with the background in 0.3. The second step is started by the completion of the first, so
// they do not compete for the transform.
void MergeReminderViewController::animateDismiss() {
    std::weak_ptr<MergeReminderViewController> weak = weakAs<MergeReminderViewController>();
    View::animate(
        0.1,
        [weak] {
            auto self = weak.lock();
            if (auto card = self ? self->popupView.lock() : nullptr) card->setTransform(AffineTransform::scale(1.15, 1.15));
        },
        [weak](bool) {
            View::animate(
                0.3,
                [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    if (auto card = self->popupView.lock()) card->setTransform(AffineTransform::scale(0.01, 0.01));
                    self->view()->setAlpha(0);
                },
                [weak](bool) {
                    // The view is fully transparent by now, so the controller is dismissed without
                    // a further animation.
                    if (auto self = weak.lock()) self->dismiss(false);
                });
        });
}

}  // namespace quorvo::record
