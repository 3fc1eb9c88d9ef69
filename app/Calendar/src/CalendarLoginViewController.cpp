/*
 * Shows the calendar's sign-in screen, with an image, a description and a sign-in button, all
 * built in code. `viewDidLoad` creates the views through accessors that make each one on first
 * use, lays them out and styles the navigation bar. A tap runs the view model's `onContinue`, and
 * a failed sign-in comes back through `onGoogleLoginError`, which this screen sets. `viewModel`
 * must be assigned before the view loads, or that handler is not installed.
 */
#include "QuorvoCalendar/CalendarLoginViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/ErrorCode.hpp"
#include "QuorvoUI/ErrorCode.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::calendar {

using namespace platform::ui;

namespace {

Image originalImage(std::string_view name, Size size) {
    // When no image of that name is found, one made from the name and the size stands in, so the
    // caller always has an image to show. Original rendering keeps the image's own colours instead
    // of the tint.
    return Image::named(name).value_or(Image(std::string(name), size)).withRenderingMode(ImageRenderingMode::alwaysOriginal);
}

template <class V>
std::shared_ptr<V> made(View& root, const char* identifier) {
    // Autoresizing constraints are turned off because they would conflict with those in
    // `viewDidLoad`. The view is added to the root here because constraints between two views need
    // a common ancestor when they are activated.
    auto view = std::make_shared<V>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setAccessibilityIdentifier(identifier);
    root.addSubview(view);
    return view;
}

}  // namespace

// The accessors put their view into `view()`, so use them once the screen's view has loaded. Later
// calls return the same object.
ImageView& CalendarLoginViewController::calendarImageView() {
    if (!calendarImageView_) {
        calendarImageView_ = made<ImageView>(*view(), "CalendarLoginImage");
        calendarImageView_->setImage(originalImage("calendarMonthIcon", {63, 63}));
        calendarImageView_->contentMode = ContentMode::scaleAspectFit;
    }
    return *calendarImageView_;
}

Label& CalendarLoginViewController::descriptionLabel() {
    if (!descriptionLabel_) {
        descriptionLabel_ = made<Label>(*view(), "CalendarLoginDescription");
        descriptionLabel_->setText(ui::localized("label.calendar_login_description"));
        descriptionLabel_->setFont(Font::systemFont(18, FontWeight::medium));
        descriptionLabel_->setTextColor(ui::colorFromHex("DDDDDD"));
        descriptionLabel_->textAlignment = TextAlignment::center;
        descriptionLabel_->setNumberOfLines(0);
    }
    return *descriptionLabel_;
}

Button& CalendarLoginViewController::loginButton() {
    if (!loginButton_) {
        loginButton_ = made<Button>(*view(), loginIdentifier);
        TextAttributes attributes;
        attributes.font = Font::systemFont(16, FontWeight::medium);
        attributes.foregroundColor = Color::white();
        loginButton_->setAttributedTitle(AttributedString(ui::localized("button.sing_in_google"), attributes));
        // The negative right inset extends the title's area 30 points past the button's edge,
        // which moves the centred title 15 points to the right, away from the icon on the left.
        loginButton_->setTitleEdgeInsets(EdgeInsets{0, 0, 0, -30});
        loginButton_->setBackgroundColor(ui::colorFromHex("424242"));
        loginButton_->layer().setCornerRadius(10);
        // The screen owns the button and the button owns this closure, so a strong capture would
        // keep both alive for good.
        std::weak_ptr<CalendarLoginViewController> weak = weakAs<CalendarLoginViewController>();
        loginButton_->addTarget(
            [weak](Control&) {
                if (auto self = weak.lock()) self->loginTapped();
            },
            ControlEvent::touchUpInside);
    }
    return *loginButton_;
}

ImageView& CalendarLoginViewController::googleIcon() {
    if (!googleIcon_) {
        googleIcon_ = made<ImageView>(*view(), "CalendarLoginGoogleIcon");
        googleIcon_->setImage(originalImage("iconGoogle", {26, 26}));
        googleIcon_->contentMode = ContentMode::scaleAspectFit;
    }
    return *googleIcon_;
}

void CalendarLoginViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::black());
    // The order of creation is the stacking order: the icon is a sibling of the button, not its
    // child, and must be added after it to be drawn on top.
    auto& image = calendarImageView();
    auto& label = descriptionLabel();
    auto& button = loginButton();
    auto& icon = googleIcon();
    auto& safe = root->safeAreaLayoutGuide();
    // The image ends 123 points below the top of the safe area (60 and 63), and the description
    // starts at 173. The button follows the description's bottom, so longer text pushes it down.
    // On a screen 375 points wide the text gets 275 and the button 305.
    LayoutConstraint::activate({
        image.centerXAnchor().constraint(root->centerXAnchor()),
        image.topAnchor().constraint(safe.topAnchor(), 60),
        image.widthAnchor().constraint(63),
        image.heightAnchor().constraint(63),
        label.topAnchor().constraint(image.bottomAnchor(), 50),
        label.leadingAnchor().constraint(root->leadingAnchor(), 50),
        label.trailingAnchor().constraint(root->trailingAnchor(), -50),
        button.topAnchor().constraint(label.bottomAnchor(), 70),
        button.leadingAnchor().constraint(root->leadingAnchor(), 35),
        button.trailingAnchor().constraint(root->trailingAnchor(), -35),
        button.heightAnchor().constraint(50),
        icon.leadingAnchor().constraint(button.leadingAnchor(), 20),
        icon.centerYAnchor().constraint(button.centerYAnchor()),
        icon.widthAnchor().constraint(26),
        icon.heightAnchor().constraint(26),
    });
    if (auto* navigation = navigationController()) {
        // The bar belongs to the navigation controller, so these settings also show on the other
        // screens of the same stack.
        auto& bar = navigation->navigationBar();
        bar.isTranslucent = false;
        bar.backIndicatorImage = originalImage("BackButtonWhite", {13, 21});
        // A custom back indicator needs both images; the mask controls how titles are clipped
        // beside the arrow during a transition.
        bar.backIndicatorTransitionMaskImage =
            Image::named("BackButtonWhite").value_or(Image("BackButtonWhite", {13, 21})).withRenderingMode(ImageRenderingMode::alwaysTemplate);
        bar.setTintColor(Color::white());
        bar.barTintColor = Color::black();
        // An empty image takes the place of the default line under the bar.
        bar.shadowImage = Image();
    }
    if (viewModel) {
        // The handler captures nothing, so storing it in the model does not tie the model to this
        // screen. It is set before the button can be tapped, and so before a sign-in can fail.
        viewModel->onGoogleLoginError = [](std::exception_ptr error) {
            // A cancelled sign-in needs no message.
            if (ui::nsErrorCode(error) == cancelledCode) return;
            ui::AlertManager::shared().showBanner(ui::localizedDescription(error));
        };
    }
}

void CalendarLoginViewController::loginTapped() {
    // Does nothing until the coordinator has set `onContinue`.
    if (viewModel && viewModel->onContinue) viewModel->onContinue();
}

}  // namespace quorvo::calendar
