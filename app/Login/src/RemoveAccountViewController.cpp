/*
 * Builds the account removal screen and drives it from its view model. The accessor methods create
 * a view on first use, add it to the root view and return the same object afterwards, so the
 * layout code can name a view as often as it needs. viewDidLoad checks the view model, lays out
 * the screen and then subscribes to the model's streams. A tap goes to the view model, and the
 * outcome comes back through onStartedActivity, onDeleted and onError, which switch the spinner
 * and show the alert or the banner.
 */
#include "QuorvoLogin/RemoveAccountViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::login {

using namespace platform::ui;

namespace {

// The red of the remove button and of the word "remove" in the confirmation.
constexpr const char* removalRed = "D32E20";

// Zero lines means no limit in UIKit, so long translations wrap instead of being cut.
void styleRemovalLabel(Label& label, const Font& font) {
    label.setFont(font);
    label.setTextColor(Color::white());
    label.textAlignment = TextAlignment::center;
    label.setNumberOfLines(0);
}

void styleRemovalButton(Button& button, const std::string& title, const Font& font) {
    button.setTitle(title);
    button.setTitleColor(Color::white());
    auto& label = button.titleLabel();
    label.setFont(font);
    label.setLineBreakMode(LineBreakMode::byWordWrapping);
    label.textAlignment = TextAlignment::center;
}

}  // namespace

// Fills an empty slot with a new view and otherwise returns the one already there. The view joins
// the root view here, before a caller can constrain it: Auto Layout needs both ends of a
// constraint in one view tree. Autoresizing translation is switched off because the constraints it
// generates would conflict with those of layoutRemovalScreen.
template <class V>
V& RemoveAccountViewController::made(std::shared_ptr<V>& slot, const char* identifier) {
    if (!slot) {
        slot = std::make_shared<V>();
        slot->setTranslatesAutoresizingMaskIntoConstraints(false);
        slot->setAccessibilityIdentifier(identifier);
        view()->addSubview(slot);
    }
    return *slot;
}

Label& RemoveAccountViewController::titleLabel() {
    // This must be read before made() fills the slot; afterwards it would be false every time and
    // the label would stay without text and style. The other accessors follow the same order.
    const bool first = !title_;
    auto& label = made(title_, "RemoveAccountTitleLabel");
    if (first) {
        label.setText(ui::localized("label.remove_my_account"));
        styleRemovalLabel(label, Font::systemFont(27, FontWeight::medium));
    }
    return label;
}

ImageView& RemoveAccountViewController::iconImageView() {
    const bool first = !icon_;
    auto& icon = made(icon_, "RemoveAccountIcon");
    if (first) {
        // If the named image can't be found, an 80 by 80 image takes its place, the same size as
        // the icon's constraints.
        icon.setImage(Image::named("removeAccount").value_or(Image("removeAccount", {80, 80})));
        icon.contentMode = ContentMode::scaleAspectFit;
    }
    return icon;
}

Label& RemoveAccountViewController::confirmationLabel() {
    const bool first = !confirmation_;
    auto& label = made(confirmation_, "RemoveAccountConfirmationLabel");
    if (first) {
        const auto font = Font::systemFont(17);
        // The general style goes on before the attributed text, because a text colour set on a
        // UIKit label afterwards would cover the red word too.
        styleRemovalLabel(label, font);
        TextAttributes plain;
        plain.font = font;
        plain.foregroundColor = Color::white();
        AttributedString text(ui::localized("label.remove_account_confirmation"), plain);
        // A translation without the word keeps its text, all white.
        const auto word = ui::localized("text.remove");
        // Only the range that was found turns red. The added attributes carry a colour and no
        // font, so the word keeps the 17-point font from the plain attributes.
        if (const auto range = text.range(word); !word.empty() && range.found()) {
            TextAttributes red;
            red.foregroundColor = ui::colorFromHex(removalRed);
            text.addAttributes(red, range);
        }
        label.setAttributedText(std::move(text));
    }
    return label;
}

Label& RemoveAccountViewController::descriptionLabel() {
    const bool first = !description_;
    auto& label = made(description_, "RemoveAccountDescriptionLabel");
    if (first) {
        label.setText(ui::localized("label.remove_account_info"));
        styleRemovalLabel(label, Font::systemFont(13));
    }
    return label;
}

// Creates a button through made() and connects its tap to a member function of this controller.
// The styling and the target belong to the first call only: layoutRemovalScreen calls
// deleteAccountButton() four times, and a target added each time would make one tap call
// removeTapped four times.
Button& RemoveAccountViewController::madeButton(std::shared_ptr<Button>& slot, const char* identifier,
                                                const char* titleKey, const Font& font,
                                                void (RemoveAccountViewController::*action)()) {
    const bool first = !slot;
    auto& button = made(slot, identifier);
    if (first) {
        styleRemovalButton(button, ui::localized(titleKey), font);
        // The controller owns the button and the button owns this closure, so a strong pointer
        // here would form a cycle and neither would be freed.
        std::weak_ptr<RemoveAccountViewController> weak = weakAs<RemoveAccountViewController>();
        button.addTarget(
            [weak, action](Control&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            ControlEvent::touchUpInside);
    }
    return button;
}

Button& RemoveAccountViewController::deleteAccountButton() {
    const bool first = !delete_;
    auto& button = madeButton(delete_, "RemoveAccountDeleteButton", "cta.remove_account",
                              Font::systemFont(17, FontWeight::semibold), &RemoveAccountViewController::removeTapped);
    if (first) {
        button.setBackgroundColor(ui::colorFromHex(removalRed));
        button.layer().setCornerRadius(10);
    }
    return button;
}

Button& RemoveAccountViewController::keepAccountButton() {
    const bool first = !keep_;
    auto& button = madeButton(keep_, "RemoveAccountKeepButton", "cta.keep_the_account",
                              Font::systemFont(16, FontWeight::semibold), &RemoveAccountViewController::keepTapped);
    if (first) button.setBackgroundColor(Color::clear());
    return button;
}

// Does the work of made() by hand, because the spinner takes its style as a constructor argument
// and made() builds its views without arguments.
ActivityIndicatorView& RemoveAccountViewController::activityIndicator() {
    if (!spinner_) {
        spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::whiteLarge);
        spinner_->setTranslatesAutoresizingMaskIntoConstraints(false);
        spinner_->setAccessibilityIdentifier("RemoveAccountSpinner");
        spinner_->color = Color::white();
        view()->addSubview(spinner_);
    }
    return *spinner_;
}

void RemoveAccountViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The check comes before bindViewModel, which dereferences the view model without testing it.
    if (!viewModel) platform::fatalError("RemoveAccountViewController: the view model is not set");
    view()->setBackgroundColor(Color::black());
    layoutRemovalScreen();
    bindViewModel();
}

// The first mention of each view also creates it. A braced list is evaluated from left to right,
// so the views are added in the order of their first mention, and the spinner, named last, lies
// above the others. Trailing and bottom distances are negative because they point back into the
// screen.
void RemoveAccountViewController::layoutRemovalScreen() {
    auto& root = *view();
    auto& safe = root.safeAreaLayoutGuide();
    // The labels hang from the top and the buttons stand on the bottom. The keep button ends 43
    // points above the safe area's bottom and is 50 high; after a gap of 15 comes the delete
    // button, also 50 high, so its top edge is 43 + 50 + 15 + 50 = 158 points above that bottom.
    LayoutConstraint::activate({
        titleLabel().topAnchor().constraint(safe.topAnchor(), 90),
        titleLabel().leadingAnchor().constraint(root.leadingAnchor(), 60),
        titleLabel().trailingAnchor().constraint(root.trailingAnchor(), -60),
        iconImageView().topAnchor().constraint(titleLabel().bottomAnchor(), 53),
        iconImageView().widthAnchor().constraint(80),
        iconImageView().heightAnchor().constraint(80),
        iconImageView().centerXAnchor().constraint(root.centerXAnchor()),
        confirmationLabel().topAnchor().constraint(iconImageView().bottomAnchor(), 42),
        confirmationLabel().leadingAnchor().constraint(root.leadingAnchor(), 30),
        confirmationLabel().trailingAnchor().constraint(root.trailingAnchor(), -30),
        descriptionLabel().topAnchor().constraint(confirmationLabel().bottomAnchor(), 32),
        descriptionLabel().leadingAnchor().constraint(root.leadingAnchor(), 30),
        descriptionLabel().trailingAnchor().constraint(root.trailingAnchor(), -30),
        keepAccountButton().bottomAnchor().constraint(safe.bottomAnchor(), -43),
        keepAccountButton().leadingAnchor().constraint(root.leadingAnchor(), 24),
        keepAccountButton().trailingAnchor().constraint(root.trailingAnchor(), -24),
        keepAccountButton().heightAnchor().constraint(50),
        deleteAccountButton().bottomAnchor().constraint(keepAccountButton().topAnchor(), -15),
        deleteAccountButton().leadingAnchor().constraint(root.leadingAnchor(), 24),
        deleteAccountButton().trailingAnchor().constraint(root.trailingAnchor(), -24),
        deleteAccountButton().heightAnchor().constraint(50),
        activityIndicator().centerXAnchor().constraint(root.centerXAnchor()),
        activityIndicator().centerYAnchor().constraint(root.centerYAnchor()),
    });
}

// Subscribes to the three streams that report a removal. The closures hold the controller weakly,
// since it owns the view model whose streams keep them, and disposeBag ties the subscriptions to
// the controller's lifetime.
void RemoveAccountViewController::bindViewModel() {
    std::weak_ptr<RemoveAccountViewController> weak = weakAs<RemoveAccountViewController>();
    viewModel->onStartedActivity
        .subscribe([weak] {
            if (auto self = weak.lock()) self->activityIndicator().startAnimating();
        })
        .disposed(disposeBag);
    viewModel->onDeleted
        .subscribe([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->activityIndicator().stopAnimating();
            // The session is not deleted here but in the closure handed to the alert. That closure
            // captures nothing, so it doesn't depend on this controller still being there when it
            // runs.
            ui::AlertManager::shared().showAlert(std::string(), ui::localized("label.account_remoed"), std::nullopt, [] {
                platform::RunLoop::current().wakeUp();
                sdk::QuorvoSDK::shared()->sessionService().deleteSession();
            });
        })
        .disposed(disposeBag);
    // A cancelled request arrives here as well, already turned into a message by the view model.
    // The screen stays as it is, with the spinner stopped.
    viewModel->onError
        .subscribe([weak](const std::string& message) {
            auto self = weak.lock();
            if (!self) return;
            self->activityIndicator().stopAnimating();
            ui::AlertManager::shared().showBanner(message);
        })
        .disposed(disposeBag);
}

void RemoveAccountViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The pointer is null when the screen is shown outside a navigation controller. The second
    // argument hides the bar without an animation.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void RemoveAccountViewController::removeTapped() {
    if (viewModel) viewModel->removeAccount();
}

// Only announces the wish to leave; closing the screen is up to whoever subscribes to onDismiss.
void RemoveAccountViewController::keepTapped() {
    if (viewModel) viewModel->onDismiss.onNext({});
}

}  // namespace quorvo::login
