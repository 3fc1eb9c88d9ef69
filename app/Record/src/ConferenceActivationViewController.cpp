/*
 * Lets the user pick one of three phone carriers, then texts or calls that carrier to have
 * conference calling switched on. Choosing an option reveals the continue button, which opens an
 * alert with the carrier's instructions, and the alert's action starts the message composer or
 * opens a tel: URL. Option buttons and carrier rows are matched by index, so their orders must
 * agree. The guide hands over through onContinue, after the close control or after repeated app
 * activations while it is on screen. Its handlers hold the controller weakly and do nothing once
 * it is gone.
 */
#include "QuorvoRecord/ConferenceActivationViewController.hpp"

#include <algorithm>

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoUI/Alert.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

// Bounds the wait in presentWhenFree: 20 retries at 0.1 s give the alert about 2 s to go away
// before the composer is given up.
constexpr int composerPresentationAttempts = 20;

constexpr std::string_view telecomMessage =
    "1. 联系您运营商客服 (手机卡申办区域客服)\n2. 请和客服说：需要开通“会议电话” 或者“三方通话”功能";

void report(managers::AnalyticsEvent event, managers::AnalyticsManager::Parameters parameters = {}) {
    managers::AnalyticsManager::shared()->trackEvent(event, std::move(parameters));
}

// Adds the view to its parent at once, so the order of calls is also the stacking order. In
// loadView the close control comes last and therefore lies above the heading, whose frame it
// overlaps.
template <class V>
std::shared_ptr<V> placeConferenceView(View& parent, Rect frame, const char* identifier) {
    auto view = std::make_shared<V>(frame);
    view->setAccessibilityIdentifier(identifier);
    parent.addSubview(view);
    return view;
}

}  // namespace

// Row i belongs to option button i: viewWillAppear fills the buttons from here and callNowTapped
// maps the selected button back to its row. Reordering one side alone would show one carrier and
// contact another. The flag that ends each row chooses between a text message (true) and a call
// (false).
const std::array<ConferenceActivationViewController::Carrier, 3> ConferenceActivationViewController::carriers{{
    {"移动用户拨打：10086", "10086", "China Mobile", "开通会议电话功能",
     "1. 短信开通可能会有费用（短信费用）\n2. 开通码（KTDFTH) \n3. 如果短信开通不成功，请拨打移动客服进行开通 \n4. "
     "请和移动客服说：需要开通“多方通话）功能",
     "短信开通", true},
    {"电信用户拨打：10000", "10000", "China Telecom", "请联系您的运营商客服\n（免费开通，无需任何费用）", telecomMessage,
     "现在拨打", false},
    {"联通用户拨打：10010", "10010", "China Unicorn", "请联系您的运营商客服（免费开通，无需任何费用）", telecomMessage,
     "现在拨打", false},
}};

// The storyboard's layout: a centred panel on the dimmed background with
// the heading, the explanation, the three options, the continue button and
// a close control.
void ConferenceActivationViewController::loadView() {
    ui::registerKitInterfaceFiles();
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    popupView = placeConferenceView<View>(*root, {24, 176, 327, 460}, "ConferenceActivationPopup");
    popupView->setBackgroundColor(Color{0.07, 0.1, 0.13, 1});
    attentionLabel = placeConferenceView<Label>(*popupView, {24, 24, 279, 28}, "ConferenceActivationAttention");
    detailsLabel = placeConferenceView<Label>(*popupView, {24, 60, 279, 100}, "ConferenceActivationDetails");
    detailsLabel->setNumberOfLines(0);
    firstButton = placeConferenceView<ui::SelectableBlueButton>(*popupView, {24, 176, 279, 48}, "ConferenceActivationOption1");
    secondButton = placeConferenceView<ui::SelectableBlueButton>(*popupView, {24, 236, 279, 48}, "ConferenceActivationOption2");
    thirdButton = placeConferenceView<ui::SelectableBlueButton>(*popupView, {24, 296, 279, 48}, "ConferenceActivationOption3");
    ctaButton = placeConferenceView<Button>(*popupView, {24, 372, 279, 48}, "ConferenceActivationContinue");
    closeButton = placeConferenceView<Button>(*popupView, {279, 4, 44, 44}, "ConferenceActivationClose");
    closeButton->setTitle("×");
    std::weak_ptr<ConferenceActivationViewController> weak = weakAs<ConferenceActivationViewController>();
    ctaButton->addTarget([weak](Control&) { if (auto self = weak.lock()) self->callNowTapped(); },
                         ControlEvent::touchUpInside);
    closeButton->addTarget([weak](Control&) { if (auto self = weak.lock()) self->close(); },
                           ControlEvent::touchUpInside);
    // The panel keeps a margin of 16 on a narrow screen and stays centred
    // on any: its contents follow its width.
    for (const auto& v : popupView->subviews()) v->autoresizingMask = AutoresizingMask::flexibleWidth;
    // Replaces the flexible width the loop has just set, so it must come after it: the close
    // control keeps its size and its distance from the panel's right edge.
    closeButton->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    const Rect screen = Screen::bounds();
    root->setFrame(screen);
    // A 375-wide screen gives min(327, 343) = 327. A 320-wide one gives min(327, 288) = 288,
    // placed at x = 16, and the 279-wide options shrink by the same 39 to 240. The masks of the
    // contents have to be set before this resize for them to follow it.
    const Size panel{std::min(327.0, screen.width() - 32), 460};
    popupView->setFrame({(screen.width() - panel.width) / 2, (screen.height() - panel.height) / 2, panel.width,
                         panel.height});
    // Four flexible margins and no flexible size keep the panel centred at its size if the root is
    // resized later. Set after the frame, the mask has no part in the placement above.
    popupView->autoresizingMask = AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                                  AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin;
    setView(root);
}

void ConferenceActivationViewController::viewDidLoad() {
    ui::BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black().withAlphaComponent(0.5));
    std::weak_ptr<ConferenceActivationViewController> weak = weakAs<ConferenceActivationViewController>();
    // Registered when the view loads, not when it appears, because appearing can happen more than
    // once and a second observer would count every activation twice.
    platform::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), std::string(platform::app::didBecomeActiveNotification), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->applicationStateChanged();
        });
}

void ConferenceActivationViewController::viewWillAppear(bool animated) {
    ui::BaseViewController::viewWillAppear(animated);
    // The panel starts at a hundredth of its size, and the animation below brings it back to the
    // identity transform. The block captures the panel itself, so it needs no access to the
    // controller.
    popupView->setTransform(AffineTransform::scale(0.01, 0.01));
    auto popup = popupView;
    View::animate(0.7, 0, 0.7, 0, AnimationOptions{}, [popup] { popup->setTransform(AffineTransform{}); });
    attentionLabel->setText("注意");
    detailsLabel->setText("为确保您的运营商支持电话会(三方通话)。如果呼叫合并无法正常进行，请在录制电话之前联系运营商以激活此服务。");
    ctaButton->setTitle("继续", ControlStates::normal);
    ctaButton->layer().setCornerRadius(6);
    // Hidden until choose() has marked an option, since callNowTapped does nothing without a
    // selected button.
    ctaButton->setHidden(true);
    std::weak_ptr<ConferenceActivationViewController> weak = weakAs<ConferenceActivationViewController>();
    const std::array<std::shared_ptr<ui::SelectableBlueButton>, 3> buttons{firstButton, secondButton, thirdButton};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Semibold: large enough to read white on the chosen option's blue.
        buttons[i]->nameLabel->setFont(Font::systemFont(17, FontWeight::semibold));
        // Seven ideographs and the number fill a narrow phone's option: the
        // label shrinks its text a little there rather than cut it.
        buttons[i]->nameLabel->adjustsFontSizeToFitWidth = true;
        buttons[i]->nameLabel->minimumScaleFactor = 0.8;
        buttons[i]->nameLabel->setText(std::string(carriers[i].optionLabel));
        buttons[i]->phoneNumber = std::string(carriers[i].serviceNumber);
        // The button stores this closure, so a strong pointer to itself would form a cycle and the
        // button would not be freed.
        std::weak_ptr<ui::SelectableBlueButton> button = buttons[i];
        buttons[i]->onPressed = [weak, button] {
            auto self = weak.lock();
            if (auto pressed = button.lock(); self && pressed) self->choose(pressed);
        };
    }
    // The first carrier's number is a default that choose() overwrites. It does not count as a
    // choice: callNowTapped looks for a selected button as well.
    selectedPhoneNumber = std::string(carriers[0].serviceNumber);
}

// Clears all three options before selecting the pressed one, which leaves exactly one selected.
// The order matters, because the pressed button is among those cleared.
void ConferenceActivationViewController::choose(const std::shared_ptr<ui::SelectableBlueButton>& button) {
    selectedPhoneNumber = button->phoneNumber;
    for (const auto& b : {firstButton, secondButton, thirdButton}) b->deselect();
    button->select();
    ctaButton->setHidden(false);
}

// The stored number serves here as a gate: it must be present and form a valid tel: URL. The
// carrier itself comes from the selected button's position. With the second option selected,
// chosen becomes 1 and carriers[1], the row with 10000, supplies the alert.
void ConferenceActivationViewController::callNowTapped() {
    if (!selectedPhoneNumber || !platform::URL::make("tel://" + *selectedPhoneNumber)) return;
    const std::array<std::shared_ptr<ui::SelectableBlueButton>, 3> buttons{firstButton, secondButton, thirdButton};
    // The size of the array, 3, stands for nothing chosen. The loop runs while that value is
    // unchanged and so stops at the first selected button.
    std::size_t chosen = buttons.size();
    for (std::size_t i = 0; i < buttons.size() && chosen == buttons.size(); ++i) {
        if (buttons[i]->isSelected) chosen = i;
    }
    if (chosen == buttons.size()) return;
    const Carrier& carrier = carriers[chosen];
    ui::Alert alert(std::string(carrier.title), std::string(carrier.message), ui::AlertStyle::popup);
    std::weak_ptr<ConferenceActivationViewController> weak = weakAs<ConferenceActivationViewController>();
    // The action captures the index and reads the row from the static table when it is pressed, so
    // it does not depend on any local of this method, which may have returned by then.
    alert.alertInfo->buttons.push_back(ui::AlertButton{std::string(carrier.actionLabel), true, Color::white(),
                                                       Font::systemFont(17, FontWeight::semibold),
                                                       ui::colorFromHex("51B033"), [weak, chosen] {
                                                           if (auto self = weak.lock()) self->activate(carriers[chosen]);
                                                       }});
    alert.show(sharedAs<ViewController>(), true);
}

// Reports the carrier before the paths split, so texts and calls are both counted, even when the
// composer or the URL then turns out to be unavailable.
void ConferenceActivationViewController::activate(const Carrier& carrier) {
    report(managers::AnalyticsEvent::conferenceActivationCTA,
           {{"carrier", platform::PropertyList(std::string(carrier.analyticsName))}});
    std::weak_ptr<ConferenceActivationViewController> weak = weakAs<ConferenceActivationViewController>();
    if (carrier.bySMS) {
        // The block runs after this method has returned, so it takes its own copy of the carrier
        // instead of the reference. If the device cannot send texts, it ends without showing
        // anything.
        platform::DispatchQueue::main().async([weak, carrier] {
            auto self = weak.lock();
            if (!self || !MessageComposeViewController::canSendText()) return;
            auto composer = std::make_shared<MessageComposeViewController>();
            composer->body = std::string(activationCode);
            composer->recipients = {std::string(carrier.serviceNumber)};
            // The composer reports back to this controller, which has to dismiss it in
            // messageComposeViewControllerDidFinish.
            composer->messageComposeDelegate = std::static_pointer_cast<MessageComposeViewControllerDelegate>(self);
            self->presentWhenFree(composer, composerPresentationAttempts);
        });
        return;
    }
    const auto url = platform::URL::make("tel://" + std::string(carrier.serviceNumber));
    if (!url) return;
    // The count restarts once the system has answered, whether or not the call was opened.
    // Activations before that point therefore do not count towards the two that end the guide.
    platform::app::Application::shared()->open(*url, [weak](bool) {
        if (auto self = weak.lock()) self->appStatusChangeCount = 0;
    });
}

// The activation popup is still closing when its button's action runs, and
// a screen that presents cannot present a second one: the composer waits
// for the popup to be gone (a few turns of 0.1 s).
void ConferenceActivationViewController::presentWhenFree(std::shared_ptr<ViewController> screen, int attempts) {
    if (!presentedViewController()) {
        present(std::move(screen), true);
        return;
    }
    // The last retry arrives with 0 attempts left; if something is still presented then, the
    // composer is released unseen.
    if (attempts <= 0) return;
    std::weak_ptr<ConferenceActivationViewController> weak = weakAs<ConferenceActivationViewController>();
    // Between turns this block is what keeps the waiting screen alive, hence the strong capture.
    // The controller is held weakly, so closing the guide ends the retries.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + 0.1, [weak, screen, attempts] {
        if (auto self = weak.lock()) self->presentWhenFree(screen, attempts - 1);
    });
}

// Any result other than sent or failed is reported as cancelled. Just the composer is dismissed:
// the guide stays up beneath it and onContinue is not called.
void ConferenceActivationViewController::messageComposeViewControllerDidFinish(MessageComposeViewController& controller,
                                                                               MessageComposeResult result) {
    const char* status = result == MessageComposeResult::sent     ? "sent"
                         : result == MessageComposeResult::failed ? "failed"
                                                                  : "cancelled";
    report(managers::AnalyticsEvent::conferenceActivationSMS, {{"status", platform::PropertyList(status)}});
    controller.dismiss(true);
}

// onContinue runs in the completion of the dismissal, when this screen no longer occupies its
// presenter and the next one can be shown. An unset callback is skipped.
void ConferenceActivationViewController::dismissAndContinue() {
    std::weak_ptr<ConferenceActivationViewController> weak = weakAs<ConferenceActivationViewController>();
    dismiss(false, [weak] {
        auto self = weak.lock();
        if (self && self->onContinue) self->onContinue();
    });
}

// Closing does not cancel the record flow: after the report it continues just as the automatic
// ending does.
void ConferenceActivationViewController::close() {
    report(managers::AnalyticsEvent::conferenceActivationClose);
    dismissAndContinue();
}

void ConferenceActivationViewController::applicationStateChanged() {
    // Once it has handed over, the guide is done: later activations must not
    // continue the record flow a second time.
    if (!presentingViewController()) return;
    // Counts first and compares afterwards: from 0, the first activation makes 1 and leaves the
    // guide open, and the second makes 2 and hands over.
    if (++appStatusChangeCount >= 2) dismissAndContinue();
}

void registerConferenceActivationStoryboard() {
    const auto name = ui::className<ConferenceActivationViewController>();
    // Checking first lets makeConferenceActivationViewController call this every time while the
    // factory is registered once.
    if (!Storyboard::exists(name)) {
        Storyboard::registerStoryboard(name, [] { return std::make_shared<ConferenceActivationViewController>(); });
    }
}

std::shared_ptr<ConferenceActivationViewController> makeConferenceActivationViewController() {
    registerConferenceActivationStoryboard();
    return ui::instantiate<ConferenceActivationViewController>();
}

}  // namespace quorvo::record
