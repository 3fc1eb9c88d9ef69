/*
 * Builds two controls: a pressable button with a pulsing oval glow, and a wide button that
 * reflects the voice recording state. Each setup registers the content builders and then loads its
 * content by name; the matching builder hands the subviews back through the owner's members. The
 * glow depends on isGlowing, which outlasts layout passes and app switches so that the pulse can
 * be restarted. Recording states arrive through onState and change the wide button in update.
 */
#include "QuorvoRecord/RecordButton.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/app/Application.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/NotificationFeedbackGenerator.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

std::vector<std::shared_ptr<View>> recordButtonFile(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 160, 160});
    auto image = ui::addChild<ImageView>(*content, {0, 0, 160, 160}, flexibleSize);
    image->setImage(Image::named("recordButton").value_or(Image("recordButton", {160, 160})));
    image->contentMode = ContentMode::scaleAspectFit;
    // An owner of another class still gets the content, but none of its members are filled in.
    if (auto* button = dynamic_cast<RecordButton*>(owner)) button->imageView = image;
    return {content};
}

std::vector<std::shared_ptr<View>> recordingsButtonFile(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 300, 60});
    auto button = ui::addChild<Button>(*content, {0, 0, 300, 60}, flexibleSize);
    button->setBackgroundColor(ui::colors::charcoalGray());
    button->layer().setCornerRadius(12);
    auto icon = ui::addChild<ImageView>(*content, {16, 18, 24, 24});
    // The arrow ends at 268 + 16 = 284, leaving 16 points to the right edge of the 300-point
    // content. The flexible left margin keeps that gap: at a width of 340 the arrow sits at x =
    // 308.
    auto arrow = ui::addChild<ImageView>(*content, {268, 22, 16, 16}, AutoresizingMask::flexibleLeftMargin);
    arrow->setImage(Image::named("arrowRight").value_or(Image("arrowRight", {16, 16})));
    if (auto* view = dynamic_cast<RecordingsButtonView*>(owner)) {
        view->button = button;
        view->iconImageView = icon;
        view->arrowImageView = arrow;
    }
    return {content};
}

}  // namespace

void registerRecordInterfaceFiles() {
    ui::registerInterfaceFileIfAbsent("RecordButton", recordButtonFile);
    ui::registerInterfaceFileIfAbsent("RecordingsButtonView", recordingsButtonFile);
}

// RecordButton

RecordButton::RecordButton() : RecordButton(Rect{}) {}

RecordButton::RecordButton(Rect frame)
    : PressableView(frame, {.scale = 0.95, .haptic = true}), shapeGlow(std::make_shared<ShapeLayer>()) {
    setup();
}

RecordButton::~RecordButton() {
    // The observer's callback holds a raw this, so it must be removed here; otherwise the next
    // activation would call into a destroyed button.
    if (activeObserver_) platform::NotificationCenter::defaultCenter()->removeObserver(activeObserver_);
}

void RecordButton::setup() {
    registerRecordInterfaceFiles();
    view = ui::loadHostedContent(*this, "RecordButton");
    view->setClipsToBounds(true);
    setAccessibilityElement(true);
    setAccessibilityHint(ui::localized("accessibility.record_hint"));
    setAccessibilityLabel(ui::localized("accessibility.record_label"));
    setAccessibilityTraits(AccessibilityTrait::button);
    shapeGlow->fillColor = Color::systemRed();
    shapeGlow->setHidden(true);
    // Index 0 puts the glow beneath the other sublayers. It belongs to the button's own layer, so
    // the clipping set on the content view does not cut off the part outside the bounds.
    layer().insertSublayer(shapeGlow, std::size_t{0});
    if (!activeObserver_) {
        activeObserver_ = platform::NotificationCenter::defaultCenter()->addObserver(
            std::string(platform::app::didBecomeActiveNotification), nullptr, [this](const platform::Notification&) {
                // The system drops layer animations when the app goes to the background, so a glow
                // that was on has to be started again.
                if (isGlowing) setGlowing(true);
            });
    }
}

void RecordButton::setGlowing(bool glowing) {
    // The negative inset enlarges the oval on each side: an outset of 4 would make a 100-point
    // width 108.
    shapeGlow->path = BezierPath::ovalIn(bounds().insetBy(-glowOutset, -glowOutset));
    isGlowing = glowing;
    shapeGlow->setHidden(!glowing);
    if (!glowing) {
        shapeGlow->removeAnimation(std::string(glowAnimationKey));
        return;
    }
    BasicAnimation pulse("opacity");
    pulse.fromValue = 0.3;
    pulse.toValue = 0.7;
    pulse.duration = 0.8;
    pulse.autoreverses = true;
    pulse.repeatCount = Animation::infinity;
    // Adding under the same key replaces a running pulse, so repeated calls do not stack. One
    // cycle takes 1.6 seconds, 0.8 up and 0.8 back.
    shapeGlow->add(pulse, std::string(glowAnimationKey));
}

void RecordButton::layoutSubviews() {
    PressableView::layoutSubviews();
    // The glow path does not follow the bounds by itself; a hidden glow can wait, as setGlowing
    // rebuilds the path when it is turned on.
    if (isGlowing) setGlowing(true);
}

// RecordingsButtonView

RecordingsButtonView::RecordingsButtonView() : RecordingsButtonView(Rect{}) {}

RecordingsButtonView::RecordingsButtonView(Rect frame) : View(frame) { setup(); }

void RecordingsButtonView::setup() {
    registerRecordInterfaceFiles();
    view = ui::loadHostedContent(*this, "RecordingsButtonView");
    // The subscription lives in the view's own bag: it ends with the view.
    onState.subscribe([this](VoiceRecordingState state) { update(state); }).disposed(disposeBag);
}

void RecordingsButtonView::update(VoiceRecordingState state) {
    auto target = button.lock();
    // Without a button or a title, the state is ignored altogether.
    if (!target || !target->currentTitle() || target->currentTitle()->empty()) return;
    // Taken before the delays, because the saved step overwrites the title that the later step
    // needs.
    const std::string title = *target->currentTitle();
    std::weak_ptr<Button> weakButton = target;
    std::weak_ptr<ImageView> weakArrow = arrowImageView;
    auto dim = [weakButton, weakArrow](double alpha) {
        View::animate(0.1, [weakButton, weakArrow, alpha] {
            if (auto b = weakButton.lock()) b->setAlpha(alpha);
            if (auto a = weakArrow.lock()) a->setAlpha(alpha);
        });
    };
    switch (state) {
        case VoiceRecordingState::started:
            ImpactFeedbackGenerator(ImpactFeedbackStyle::light).impactOccurred();
            target->setEnabled(false);
            dim(0.5);
            break;
        // The button stays disabled from started until savedDelay plus restoreDelay have passed,
        // when its title and gray background also return. An error enables it at once.
        case VoiceRecordingState::saved: {
            // The delays keep the button until they have run.
            ui::delay(savedDelay, [target, title] {
                NotificationFeedbackGenerator().notificationOccurred(NotificationFeedbackType::success);
                target->setAlpha(0.9);
                target->setTitle(ui::localized("label.saved"));
                target->setBackgroundColor(Color{81.0 / 255, 176.0 / 255, 51.0 / 255, 1});
                ui::delay(restoreDelay, [target, title] {
                    target->setEnabled(true);
                    target->setTitle(ui::localized(title));
                    View::animate(0.15, [target] { target->setBackgroundColor(ui::colors::charcoalGray()); });
                });
            });
            break;
        }
        case VoiceRecordingState::error:
            target->setEnabled(true);
            dim(1);
            break;
    }
}

}  // namespace quorvo::record
