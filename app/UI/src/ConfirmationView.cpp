/*
 * Holds three overlays: a dark confirmation card with icon and message, a dialog whose content
 * comes from a nib, and a spinner shown during longer work. The card creates its parts on first
 * access and is arranged only when setupLayout() is called. The spinner belongs to no view object:
 * show() and hide() work on one shared state, which also lets hide() cancel a spinner still
 * waiting for its delay.
 */
#include "QuorvoUI/ConfirmationView.hpp"

#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Window.hpp"
#include "QuorvoUI/Delay.hpp"

namespace quorvo::ui {

using namespace platform::ui;

ConfirmationView::ConfirmationView() : ConfirmationView(Rect{}) {}

ConfirmationView::ConfirmationView(Rect frame) : View(frame) {}

// The first access creates the label and adds it to the card, so even reading it changes the view
// tree.
Label& ConfirmationView::messageLabel() {
    if (!messageLabel_) {
        messageLabel_ = std::make_shared<Label>();
        messageLabel_->setFont(Font::named("SFProDisplay-Medium", 14).value_or(Font::systemFont(14, FontWeight::medium)));
        messageLabel_->setNumberOfLines(2);
        messageLabel_->textAlignment = TextAlignment::center;
        messageLabel_->minimumScaleFactor = 0.5;
        messageLabel_->adjustsFontSizeToFitWidth = true;
        addSubview(messageLabel_);
    }
    return *messageLabel_;
}

ImageView& ConfirmationView::iconImageView() {
    if (!iconImageView_) {
        iconImageView_ = std::make_shared<ImageView>();
        iconImageView_->setImage(Image::named("borderedWhiteCheckmark").value_or(Image("borderedWhiteCheckmark", {58, 44})));
        iconImageView_->contentMode = ContentMode::scaleAspectFit;
        addSubview(iconImageView_);
    }
    return *iconImageView_;
}

void ConfirmationView::setupLayout() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(Color::black().withAlphaComponent(0.9));
    layer().setCornerRadius(20);
    // The accessors add icon and label to the card before any constraint ties them to it;
    // constraints between views need a common ancestor.
    auto& icon = iconImageView();
    icon.setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({icon.heightAnchor().constraint(44.0), icon.widthAnchor().constraint(58.0)});
    centerInView(icon, *this, 0, -20);
    auto& label = messageLabel();
    // The card is 170 wide, which leaves 170 - 20 - 20 = 130 for the message. Longer text shrinks
    // from 14 points down to 7 at the least.
    anchor(label, {.top = icon.bottomAnchor(), .paddingTop = 25, .leading = leadingAnchor(), .paddingLeading = 20,
                   .trailing = trailingAnchor(), .paddingTrailing = 20});
    LayoutConstraint::activate({widthAnchor().constraint(170.0), heightAnchor().constraint(170.0)});
    layoutIfNeeded();
}

DynamicDialog::DynamicDialog() : DynamicDialog(Rect{}) {}

DynamicDialog::DynamicDialog(Rect frame) : View(frame) { setupView(); }

void DynamicDialog::loadViewFromNib() {
    auto objects = Nib::exists("DynamicDialog") ? Nib::load("DynamicDialog", this) : std::vector<std::shared_ptr<View>>{};
    // With no nib, or an empty first object, a plain view takes its place, so setupView() always
    // has one to work on.
    view = objects.empty() || !objects.front() ? std::make_shared<View>() : objects.front();
}

void DynamicDialog::setupView() {
    loadViewFromNib();
    view->setFrame(bounds());
    view->setClipsToBounds(true);
    view->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    addSubview(view);
    setBackgroundColor(Color{1, 0, 0, 1});
}

namespace {
struct HudState {
    std::shared_ptr<View> hud;
    bool pending = false;
    // Raised by each accepted show() and each hide(), so a delayed block can tell whether it still
    // belongs to the latest request.
    std::uint64_t generation = 0;
};
platform::SharedInstance<HudState> hudState("QuorvoUI.ActivityIndicator");
HudState& hudNow() { return *hudState.get([] { return std::make_shared<HudState>(); }); }

std::shared_ptr<View> makeHud() {
    const Rect screen = Screen::bounds();
    auto hud = std::make_shared<View>(Rect{screen.midX() - 50, screen.midY() - 50, 100, 100});
    hud->setBackgroundColor(Color::black());
    hud->layer().setCornerRadius(10);
    hud->setAccessibilityIdentifier(ActivityIndicator::hudIdentifier);
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::large);
    // Centred in the 100-point box: 30 + 40 + 30.
    spinner->setFrame({30, 30, 40, 40});
    spinner->color = Color::white();
    spinner->startAnimating();
    hud->addSubview(spinner);
    return hud;
}
}  // namespace

void ActivityIndicator::show() {
    auto& state = hudNow();
    // Calls are not counted: a second show() changes nothing, and a single hide() ends them all.
    if (state.pending || state.hud) return;
    state.pending = true;
    const auto generation = ++state.generation;
    delay(showDelay, [generation] {
        auto& now = hudNow();
        // With show, hide and show in quick succession the generation goes 1, 2, 3. The first
        // block then finds `pending` set but 3 instead of 1 and leaves, so the spinner waits the
        // full delay of the second show().
        if (!now.pending || now.generation != generation) return;
        now.pending = false;
        auto* window = Window::keyWindow();
        // `pending` is already cleared, so a later show() can try again once there is a window.
        if (!window) return;
        now.hud = makeHud();
        now.hud->setAlpha(0);
        window->addSubview(now.hud);
        View::animate(0.15, [hud = now.hud] { hud->setAlpha(1); });
    });
}

void ActivityIndicator::hide() {
    auto& state = hudNow();
    state.pending = false;
    ++state.generation;
    // Taken out of the state before the fade, so a show() during those 0.15 seconds can start a
    // new spinner. The closures keep the old one alive until it is removed.
    auto hud = std::move(state.hud);
    state.hud.reset();
    if (!hud) return;
    View::animate(0.15, [hud] { hud->setAlpha(0); }, [hud](bool) { hud->removeFromSuperview(); });
}

}  // namespace quorvo::ui
