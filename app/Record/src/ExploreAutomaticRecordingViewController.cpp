/*
 * Slides a sheet up from the bottom of a dimmed screen to introduce automatic call recording. Its
 * views are built and cached on first use by accessors that also add them to their parents, and
 * setupLayout then ties them together with constraints. One constraint holds the sheet's vertical
 * offset: sheetHeight puts it below the screen, 0 shows it, and the slide animations move between
 * the two. Taps leave through the view model, onContinue from the explore button and onDismiss
 * once the sheet has slid out.
 */
#include "QuorvoRecord/ExploreAutomaticRecordingViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GraphicsImageRenderer.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

/// The handle's capsule: a solid colour clipped to a rounded rectangle whose
/// radius is half the shorter side.
Image capsule(const Color& color, Size size) {
    GraphicsImageRendererFormat format = GraphicsImageRendererFormat::preferred();
    // Without this the corners outside the capsule would be filled instead of transparent.
    format.opaque = false;
    // For the 45 by 5 handle this is 5 / 2 = 2.5, which turns both short ends into half circles.
    const double radius = std::min(size.width, size.height) / 2;
    return GraphicsImageRenderer(size, format).image([&](GraphicsImageRendererContext& context) {
        context.fill(BezierPath::roundedRect(Rect{0, 0, size.width, size.height}, radius), color);
    });
}

template <class V>
std::shared_ptr<V> sheetPart(View& parent) {
    auto view = std::make_shared<V>();
    // Constraints derived from the autoresizing mask would conflict with those setupLayout
    // activates, so they are turned off for each part built here.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(view);
    return view;
}

}  // namespace

// The first call builds the sheet and later calls return the same view. The other accessors use it
// as their parent, so they can run in any order and still share one sheet.
std::shared_ptr<View> ExploreAutomaticRecordingViewController::backgroundView() {
    if (backgroundView_) return backgroundView_;
    backgroundView_ = sheetPart<View>(*view());
    backgroundView_->setBackgroundColor(ui::colorFromHex("131A22"));
    backgroundView_->setClipsToBounds(true);
    backgroundView_->layer().setCornerRadius(10);
    // Rounds the two top corners alone, as the bottom edge rests on the edge of the screen.
    backgroundView_->layer().maskedCorners = CornerMask::minXMinY | CornerMask::maxXMinY;
    backgroundView_->setAccessibilityIdentifier(std::string(sheetIdentifier));
    return backgroundView_;
}

std::shared_ptr<Button> ExploreAutomaticRecordingViewController::dismissButton() {
    if (dismissButton_) return dismissButton_;
    auto button = std::make_shared<Button>();
    // The button is larger than its 45 by 5 image, so the thin handle has a touch area of 60 by
    // 40. setupLayout repeats that size as constraints, which decide it once layout runs.
    button->setFrame({0, 0, 60, 40});
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setBackgroundColor(Color::clear());
    button->setImage(capsule(ui::colorFromHex("C5CAD0"), {45, 5}));
    button->setAccessibilityIdentifier(std::string(dismissIdentifier));
    std::weak_ptr<ExploreAutomaticRecordingViewController> weak = weakAs<ExploreAutomaticRecordingViewController>();
    button->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->dismissTapped();
        },
        ControlEvent::touchUpInside);
    backgroundView()->addSubview(button);
    dismissButton_ = button;
    return button;
}

std::shared_ptr<Label> ExploreAutomaticRecordingViewController::titleLabel() {
    if (titleLabel_) return titleLabel_;
    titleLabel_ = sheetPart<Label>(*backgroundView());
    titleLabel_->setText(ui::localized("label.acr_try"));
    // Zero means no limit on lines. The picture's frame hangs from the bottom of this label, so a
    // longer translation pushes the contents below it down.
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTintColor(Color::white());
    titleLabel_->setFont(Font::systemFont(22));
    titleLabel_->textAlignment = TextAlignment::center;
    return titleLabel_;
}

std::shared_ptr<View> ExploreAutomaticRecordingViewController::animationBackgroundView() {
    if (animationBackgroundView_) return animationBackgroundView_;
    animationBackgroundView_ = sheetPart<View>(*backgroundView());
    animationBackgroundView_->setBackgroundColor(ui::colorFromHex("A4A4A4"));
    animationBackgroundView_->layer().setCornerRadius(10);
    return animationBackgroundView_;
}

std::shared_ptr<ImageView> ExploreAutomaticRecordingViewController::introductoryImageView() {
    if (introductoryImageView_) return introductoryImageView_;
    // Fills its frame by resizing with it.
    auto frame = animationBackgroundView();
    // Built without sheetPart, so its autoresizing mask stays in force and setupLayout adds no
    // constraints for it. It starts at whatever size the frame has now and grows when the frame is
    // laid out.
    introductoryImageView_ = std::make_shared<ImageView>(frame->bounds());
    introductoryImageView_->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    frame->addSubview(introductoryImageView_);
    introductoryImageView_->layer().setCornerRadius(10);
    introductoryImageView_->contentMode = ContentMode::scaleAspectFit;
    introductoryImageView_->setImage(Image::named("automaticCallRecordingIntro"));
    return introductoryImageView_;
}

std::shared_ptr<Button> ExploreAutomaticRecordingViewController::exploreButton() {
    if (exploreButton_) return exploreButton_;
    exploreButton_ = sheetPart<Button>(*backgroundView());
    exploreButton_->layer().setCornerRadius(10);
    exploreButton_->setBackgroundColor(ui::colorFromHex("38BC58"));
    exploreButton_->setTitle(ui::localized("button.explore_now"));
    exploreButton_->titleLabel().setFont(Font::boldSystemFont(17));
    exploreButton_->setTitleColor(Color::white());
    exploreButton_->setAccessibilityIdentifier(std::string(exploreIdentifier));
    return exploreButton_;
}

// The constant is the distance of the sheet's bottom below the view's bottom. The sheet is
// sheetHeight tall, so starting at sheetHeight puts its top exactly at the lower edge, out of
// sight. The constraint is cached because setSheetOffset has to change the same object that
// setupLayout activated.
std::shared_ptr<LayoutConstraint> ExploreAutomaticRecordingViewController::viewConstraint() {
    if (viewConstraint_) return viewConstraint_;
    viewConstraint_ = backgroundView()->bottomAnchor().constraint(view()->bottomAnchor(), sheetHeight);
    return viewConstraint_;
}

void ExploreAutomaticRecordingViewController::setupLayout() {
    auto& root = *view();
    auto sheet = backgroundView();
    auto handle = dismissButton();
    auto title = titleLabel();
    auto frame = animationBackgroundView();
    // Called for its effect: it creates the picture and puts it in its frame.
    introductoryImageView();
    auto explore = exploreButton();
    // Activated after every part is in the hierarchy, since constraints need a common ancestor.
    // The vertical chain runs from the sheet's top: with a title 27 high, the picture starts at 70
    // + 27 + 35 = 132 and the explore button at 132 + 190 + 25 = 347, ending at 397.
    LayoutConstraint::activate({
        sheet->leadingAnchor().constraint(root.leadingAnchor()),
        sheet->trailingAnchor().constraint(root.trailingAnchor()),
        sheet->heightAnchor().constraint(sheetHeight),
        viewConstraint(),
        handle->topAnchor().constraint(sheet->topAnchor(), 5),
        handle->widthAnchor().constraint(60),
        handle->heightAnchor().constraint(40),
        handle->centerXAnchor().constraint(sheet->centerXAnchor()),
        title->topAnchor().constraint(sheet->topAnchor(), 70),
        title->leadingAnchor().constraint(sheet->leadingAnchor(), 24),
        title->trailingAnchor().constraint(sheet->trailingAnchor(), -24),
        frame->topAnchor().constraint(title->bottomAnchor(), 35),
        frame->leadingAnchor().constraint(sheet->leadingAnchor(), 24),
        frame->trailingAnchor().constraint(sheet->trailingAnchor(), -24),
        frame->heightAnchor().constraint(190),
        explore->topAnchor().constraint(frame->bottomAnchor(), 25),
        explore->leadingAnchor().constraint(root.leadingAnchor(), 24),
        explore->trailingAnchor().constraint(root.trailingAnchor(), -24),
        explore->heightAnchor().constraint(50),
    });
}

void ExploreAutomaticRecordingViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black().withAlphaComponent(0.75));
    setupLayout();
    std::weak_ptr<ExploreAutomaticRecordingViewController> weak = weakAs<ExploreAutomaticRecordingViewController>();
    // The tap is passed on without closing the sheet; what follows is up to the subscriber of
    // onContinue.
    exploreButton()->addTarget(
        [weak](Control&) {
            auto self = weak.lock();
            if (self && self->viewModel) self->viewModel->onContinue.onNext({});
        },
        ControlEvent::touchUpInside);
}

void ExploreAutomaticRecordingViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

// The layout pass has to happen here, inside the animation block of the caller. A changed constant
// alone would take effect at the next layout, outside the animation, and the sheet would jump.
void ExploreAutomaticRecordingViewController::setSheetOffset(double offset) {
    viewConstraint()->setConstant(offset);
    view()->layoutIfNeeded();
}

void ExploreAutomaticRecordingViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    std::weak_ptr<ExploreAutomaticRecordingViewController> weak = weakAs<ExploreAutomaticRecordingViewController>();
    // Starts once the view has appeared, so the sheet is already laid out below the edge and has a
    // position to slide from.
    View::animate(slideDuration, [weak] {
        if (auto self = weak.lock()) self->setSheetOffset(0);
    });
    // Stored as soon as the sheet appears, so the introduction counts as shown whichever way the
    // user leaves it.
    platform::UserDefaults::standard()->set(platform::PropertyList(true),
                                            managers::SettingsManager::keyDidShowExploreAutomaticCallRecording);
    // When the settings have already been shown, the sheet leaves again by itself. The explore
    // button is disabled first, so a tap during the slide cannot send onContinue again.
    if (viewModel && viewModel->didShowSettings) {
        exploreButton()->setEnabled(false);
        slideOut();
    }
}

void ExploreAutomaticRecordingViewController::dismissTapped() { slideOut(); }

// onDismiss is sent from the completion, so subscribers hear of it after the slide and not at the
// tap. The finished flag is ignored, which means an interrupted animation reports the dismissal
// too.
void ExploreAutomaticRecordingViewController::slideOut() {
    std::weak_ptr<ExploreAutomaticRecordingViewController> weak = weakAs<ExploreAutomaticRecordingViewController>();
    View::animate(
        slideDuration,
        [weak] {
            if (auto self = weak.lock()) self->setSheetOffset(sheetHeight);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (self && self->viewModel) self->viewModel->onDismiss.onNext({});
        });
}

}  // namespace quorvo::record
