/*
 * Shows the recording choices on a black card at the bottom of a clear screen. One decision made
 * at load time selects between two arrangements: call and memo side by side, or outgoing and
 * incoming calls side by side with the memo above them. The views are built first and constrained
 * afterwards, since the layout methods use the members that buildViews fills. Taps go through weak
 * references to the handlers, which pass them to the view model; what happens next is decided by
 * whoever listens to the model.
 */
#include "QuorvoRecord/RecordChoiceViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::record {

using namespace platform::ui;

// The user's switch comes first: when it is off, nothing else is consulted. When it is on, a
// remote value overrides local availability, so a remote false gives false even where the feature
// is available. Availability counts only when there is no remote value.
bool automaticRecordingChoicesApply() {
    auto settings = managers::SettingsManager::shared();
    if (!settings->isAutomaticCallRecordingOn()) return false;
    const auto remote =
        managers::remoteBool(managers::CorvaneManager::shared()->configs, "automatic_call_recording_enabled");
    return remote ? *remote : settings->isAutomaticCallRecordingAvailable();
}

void RecordChoiceViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::clear());
    // Read once and used for both building and layout. If the two steps saw different answers, the
    // memo stack could end up outside the view tree, or be moved out of the row it was built into.
    const bool automatic = automaticRecordingChoicesApply();
    buildViews(automatic);
    if (automatic) setupAutomaticRecordingLayout();
    else setupDefaultLayout();
}

void RecordChoiceViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Repeated on each appearance, so the bar is hidden again after another screen in the same
    // navigation controller has shown it.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

std::shared_ptr<Button> RecordChoiceViewController::choiceButton(std::string_view image, std::string_view identifier,
                                                                 void (RecordChoiceViewController::*action)()) {
    auto button = std::make_shared<Button>();
    button->setBackgroundColor(Color::clear());
    button->setClipsToBounds(true);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setAccessibilityIdentifier(std::string(identifier));
    const auto picture = Image::named(image).value_or(Image(std::string(image), {64, 64}));
    // Original rendering keeps the picture's own colours; as a template it would be filled with
    // the tint colour.
    button->setImage(picture.withRenderingMode(ImageRenderingMode::alwaysOriginal));
    button->imageView().contentMode = ContentMode::scaleAspectFit;
    // The controller owns the button and the button owns this callback, so a strong reference
    // would form a cycle and keep both alive.
    std::weak_ptr<RecordChoiceViewController> weak = weakAs<RecordChoiceViewController>();
    button->addTarget(
        [weak, action](Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        },
        ControlEvent::touchUpInside);
    return button;
}

std::shared_ptr<StackView> RecordChoiceViewController::choiceStack(const std::shared_ptr<Button>& button,
                                                                   std::string_view textKey) {
    // Half of the 64-point side fixed below, which makes the button a circle.
    button->layer().setCornerRadius(32);
    LayoutConstraint::activate({button->widthAnchor().constraint(64), button->heightAnchor().constraint(64)});
    auto label = std::make_shared<Label>();
    label->setText(ui::localized(textKey));
    label->setFont(Font::systemFont(12));
    label->textAlignment = TextAlignment::center;
    label->setTintColor(Color::white());
    auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{button, label});
    stack->setAxis(LayoutAxis::vertical);
    stack->setDistribution(StackViewDistribution::fillProportionally);
    stack->setAlignment(StackViewAlignment::fill);
    stack->setSpacing(7);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    return stack;
}

void RecordChoiceViewController::buildViews(bool automatic) {
    auto card = std::make_shared<View>();
    card->setBackgroundColor(Color::black());
    card->setClipsToBounds(true);
    card->layer().setCornerRadius(10);
    // Just the two top corners are rounded, as the card's lower edge rests on the bottom of the
    // safe area.
    card->layer().maskedCorners = CornerMask::minXMinY | CornerMask::maxXMinY;
    card->setTranslatesAutoresizingMaskIntoConstraints(false);
    card->setAccessibilityIdentifier(std::string(cardIdentifier));
    view()->addSubview(card);
    backgroundRecordingView = card;

    dismissButton = choiceButton("recordDismiss", dismissIdentifier, &RecordChoiceViewController::dismissTapped);
    // Half of the 52 points that setupDefaultLayout gives this button; change the two together.
    dismissButton->layer().setCornerRadius(26);
    card->addSubview(dismissButton);

    auto stack = std::make_shared<StackView>();
    stack->setAxis(LayoutAxis::horizontal);
    stack->setDistribution(StackViewDistribution::fillEqually);
    stack->setAlignment(StackViewAlignment::fill);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    voiceButton = choiceButton("recordVoiceButton", voiceIdentifier, &RecordChoiceViewController::voiceTapped);
    voiceStackView = choiceStack(voiceButton, "label.memo");
    // The memo stack exists in both modes but joins the row only in the default one; in automatic
    // mode setupAutomaticRecordingLayout places it. The buttons of the mode not chosen are not
    // created, so their members must not be used without a check.
    if (automatic) {
        outgoingCallButton = choiceButton("recordOutgoingCallButton", outgoingIdentifier,
                                          &RecordChoiceViewController::automaticCallRecordingTapped);
        incomingCallButton =
            choiceButton("recordIncomingCallButton", incomingIdentifier, &RecordChoiceViewController::callTapped);
        stack->addArrangedSubview(choiceStack(outgoingCallButton, "label.outgoing_call"));
        stack->addArrangedSubview(choiceStack(incomingCallButton, "label.incoming_call"));
    } else {
        callButton = choiceButton("recordCallButton", callIdentifier, &RecordChoiceViewController::callTapped);
        stack->addArrangedSubview(choiceStack(callButton, "label.call"));
        stack->addArrangedSubview(voiceStackView);
    }
    card->addSubview(stack);
    mainStackView = stack;

    titleLabel = std::make_shared<Label>();
    titleLabel->setText(ui::localized("label.start_recording"));
    titleLabel->setFont(Font::named("SFProDisplay-Bold", 20).value_or(Font::boldSystemFont(20)));
    titleLabel->textAlignment = TextAlignment::center;
    titleLabel->setTintColor(Color::white());
    titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel->setAccessibilityIdentifier(std::string(titleIdentifier));
    card->addSubview(titleLabel);
}

// Positions run upwards from the card's bottom edge: 13 points of margin, the 52-point dismiss
// button and a 22-point gap put the lower edge of the row 87 points above the card's. The title
// hangs from the top edge independently, so the card height determines the room between title and
// row.
void RecordChoiceViewController::setupDefaultLayout() {
    auto& card = *backgroundRecordingView;
    auto& root = *view();
    cardHeight = card.heightAnchor().constraint(defaultCardHeight);
    LayoutConstraint::activate({
        card.bottomAnchor().constraint(root.safeAreaLayoutGuide().bottomAnchor()),
        card.leadingAnchor().constraint(root.leadingAnchor()),
        card.trailingAnchor().constraint(root.trailingAnchor()),
        cardHeight,
        dismissButton->bottomAnchor().constraint(card.bottomAnchor(), -13),
        dismissButton->widthAnchor().constraint(52),
        dismissButton->heightAnchor().constraint(52),
        dismissButton->centerXAnchor().constraint(card.centerXAnchor()),
        mainStackView->bottomAnchor().constraint(dismissButton->topAnchor(), -22),
        mainStackView->leadingAnchor().constraint(card.leadingAnchor()),
        mainStackView->trailingAnchor().constraint(card.trailingAnchor()),
        titleLabel->centerXAnchor().constraint(card.centerXAnchor()),
        titleLabel->topAnchor().constraint(card.topAnchor(), 29),
    });
}

void RecordChoiceViewController::setupAutomaticRecordingLayout() {
    setupDefaultLayout();
    // The existing height constraint is changed rather than joined by a second one, which would
    // conflict with it.
    cardHeight->setConstant(automaticCardHeight);
    // Must come before the constraints are activated, because views can be constrained to each
    // other only when they share an ancestor.
    backgroundRecordingView->addSubview(voiceStackView);
    LayoutConstraint::activate({
        voiceStackView->centerXAnchor().constraint(backgroundRecordingView->centerXAnchor()),
        voiceStackView->topAnchor().constraint(titleLabel->bottomAnchor(), 36),
    });
}

void RecordChoiceViewController::dismissTapped() {
    std::weak_ptr<RecordChoiceViewController> weak = weakAs<RecordChoiceViewController>();
    // Dismissal waits for a later turn of the main queue, after the tap has been handled. The weak
    // reference lets the controller go away in between.
    platform::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    });
}

// Serves both the plain call button and the incoming call button. The view model must be set
// before a tap arrives; it then chooses between a guide, a reminder and starting the call.
void RecordChoiceViewController::callTapped() {
    if (!viewModel) platform::fatalError("RecordChoiceViewController: the view model is not set");
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::callRecordingButton);
    viewModel->recordTapped();
}

void RecordChoiceViewController::voiceTapped() {
    if (!viewModel) platform::fatalError("RecordChoiceViewController: the view model is not set");
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::memoRecordingButton);
    viewModel->onShowVoiceRecording.onNext({});
}

void RecordChoiceViewController::automaticCallRecordingTapped() {
    if (!viewModel) platform::fatalError("RecordChoiceViewController: the view model is not set");
    // The model only passes this on through onShowAutomaticRecording, which leads to the dialer.
    viewModel->automaticRecordingTapped();
}

}  // namespace quorvo::record
