/*
 * Shows the page that explains tracking before the system's own prompt, and passes the user's
 * answer on. The views are built in code, then styled and filled once loaded from the settings'
 * data. Continue leads to the system request; its answer updates the advertising setting and
 * analytics, then `onDismiss` runs and the page closes. The privacy button pushes the document
 * viewer on the same navigation controller, so the bar is hidden while this page shows and brought
 * back when it goes.
 */
#include "QuorvoOnboarding/AllowTrackingViewController.hpp"

#include <algorithm>

#include "OnboardingScreenSupport.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoUI/AttributedTextHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/services/FacebookSettings.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::onboarding {

namespace pui = platform::ui;
using managers::AnalyticsEvent;
using TrackingStatus = platform::system::TrackingAuthorizationStatus;

namespace {

// Continue's fill: a blue that white text reads on (4.4:1).
const pui::Color kContinueColour{0x11 / 255.0, 0x73 / 255.0, 0xF8 / 255.0, 1};

// Read afresh on each call, with the built-in fallback when the settings hold nothing for this
// screen.
managers::AllowTrackingViewData content() {
    return managers::SettingsManager::shared()->allowTrackingScreen().value_or(managers::AllowTrackingViewData::fallback());
}

}  // namespace

void AllowTrackingViewController::loadView() {
    auto root = std::make_shared<pui::View>(pui::Rect{0, 0, 375, 812});
    // Drawn for a 375 x 812 page: on a shorter screen the page scrolls, so
    // that Continue at its foot can still be reached and tapped.
    auto page = detail::place<pui::ScrollView>(*root, {0, 0, 375, 812}, contentIdentifier);
    // The frames below are measured from the very top of the screen, so the system must not add
    // safe-area insets of its own and shift them.
    page->contentInsetAdjustmentBehavior = pui::ContentInsetAdjustmentBehavior::never;
    page->autoresizingMask = pui::AutoresizingMask::flexibleWidth | pui::AutoresizingMask::flexibleHeight;
    page->setContentSize({375, 812});
    page_ = page;
    // The variants differ in where the illustration sits.
    const double top = layout_ == managers::AllowTrackingVariant::v1 ? 80 : layout_ == managers::AllowTrackingVariant::v2 ? 380 : 120;
    // Text goes above the picture in v2 and below it otherwise. In v1 the 200-point picture spans
    // 80 to 280 and the title starts at 320; in v3 it spans 120 to 320 and the title starts at
    // 360, which puts the details at 444 to 624, still clear of the privacy button at 648. In v2
    // the details end at 364, just above the picture at 380.
    const double texts = layout_ == managers::AllowTrackingVariant::v2 ? 100 : top + 240;
    auto image = detail::place<pui::ImageView>(*page, {87, top, 200, 200}, "AllowTrackingImage");
    image->setImage(detail::asset("allowTracking", {200, 200}));
    // Both side margins stretch, so the picture keeps its width and stays near the middle on wider
    // screens.
    image->autoresizingMask = pui::AutoresizingMask::flexibleLeftMargin | pui::AutoresizingMask::flexibleRightMargin;
    auto title = detail::place<pui::Label>(*page, {24, texts, 327, 72}, "AllowTrackingTitle");
    title->setNumberOfLines(0);
    // Room for both reasons in two lines each, with their spacing.
    auto details = detail::place<pui::Label>(*page, {24, texts + 84, 327, 180}, "AllowTrackingDetails");
    details->setNumberOfLines(0);
    auto privacy = detail::place<pui::Button>(*page, {24, 648, 327, 44}, "PrivacyPolicy");
    privacy->setTitle(quorvo::ui::localized("label.privacy_policy"));
    auto button = detail::place<pui::Button>(*page, {24, 704, 327, 56}, "AllowTrackingContinueButton");
    for (const auto& view : {std::static_pointer_cast<pui::View>(title), std::static_pointer_cast<pui::View>(details),
                             std::static_pointer_cast<pui::View>(privacy), std::static_pointer_cast<pui::View>(button)}) {
        // With fixed margins the width takes up the whole difference: on a 390-point screen, 327
        // becomes 342 and 24 points stay free on each side.
        view->autoresizingMask = pui::AutoresizingMask::flexibleWidth;
    }
    // These members do not own the views; the view tree does. That is why each later use locks
    // them and skips a view that is gone.
    titleTextLabel = title;
    detailsTextLabel = details;
    allowTrackingImageView = image;
    privacyButton = privacy;
    continueButton = button;
    // The buttons belong to the view tree, which the screen owns, so handlers holding the screen
    // strongly would keep it alive for good.
    std::weak_ptr<AllowTrackingViewController> weak = weakAs<AllowTrackingViewController>();
    button->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->confirm();
        },
        pui::ControlEvent::touchUpInside);
    privacy->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->showPrivacyPolicy();
        },
        pui::ControlEvent::touchUpInside);
    setView(root);
}

void AllowTrackingViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const bool dark = content().darkMode;
    // Set before the texts are applied, because `applyTexts` picks its colour by the label's
    // current style.
    overrideUserInterfaceStyle = dark ? pui::UserInterfaceStyle::dark : pui::UserInterfaceStyle::light;
    // The scene's background is the system's, in the screen's appearance.
    view()->setBackgroundColor(dark ? pui::Color::black() : pui::Color::white());
    const auto text = dark ? pui::Color::white() : pui::Color::black();
    if (auto button = privacyButton.lock()) button->setTitleColor(text);
    // Continue is the page's call to action: a filled, rounded button with
    // its title in white semibold, in both looks.
    if (auto button = continueButton.lock()) {
        button->setBackgroundColor(kContinueColour);
        button->layer().setCornerRadius(14);
        button->setClipsToBounds(true);
        button->setTitleColor(pui::Color::white());
        button->titleLabel().setFont(pui::Font::systemFont(17, pui::FontWeight::semibold));
    }
    managers::AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::screenAllowTracking, true);
    applyTexts();
}

void AllowTrackingViewController::applyTexts() {
    const auto data = content();
    if (auto title = titleTextLabel.lock()) title->setText(quorvo::ui::localized(data.titleText));
    if (auto details = detailsTextLabel.lock()) {
        // The colour is resolved here for one style and written into the attributed text, so a
        // later change of style shows only after another call.
        const auto colour = pui::Color::named("Color.LegacyLabel", details->traitCollection().userInterfaceStyle)
                                .value_or(pui::Color::black());
        details->setAttributedText(quorvo::ui::bulletList(
            {quorvo::ui::localized(data.details1Text), quorvo::ui::localized(data.details2Text)},
            pui::Font::systemFont(16), "\u2022", colour, colour, 10, 2, 12));
    }
    if (auto button = continueButton.lock()) button->setTitle(quorvo::ui::localized("label.continue"));
}

void AllowTrackingViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    // The page is as wide as the screen and as high as the drawing, or the
    // screen when that is higher.
    if (auto page = page_.lock()) {
        // The scroll view resizes with the screen but its content size does not follow, so it is
        // set again on each layout pass. The larger of the two heights lets a short screen scroll
        // and a tall one be filled.
        page->setContentSize({page->bounds().width(), std::max(designHeight, page->bounds().height())});
    }
}

void AllowTrackingViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
}

void AllowTrackingViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // The page comes up on its own, over whatever the user was doing: a field
    // being typed into under it (the library's search) ends its editing, so
    // that the keyboard does not stand over Continue.
    if (auto* window = view()->window()) window->endEditing(true);
}

void AllowTrackingViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    // This also runs when the privacy policy is pushed on top, which gives the viewer its bar and
    // back button; `viewWillAppear` hides the bar again on return.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void AllowTrackingViewController::confirm() {
    managers::AnalyticsManager::shared()->trackEvent(AnalyticsEvent::allowTrackingScreenCta, {}, true);
    if (!platform::system::isOperatingSystemAtLeast(14, 5)) return;
    // The request keeps the page until the system answers.
    auto self = sharedAs<AllowTrackingViewController>();
    platform::system::TrackingManager::requestTrackingAuthorization(
        [self](TrackingStatus status) { self->handleTrackingAnswer(static_cast<unsigned>(status)); });
}

// Takes the status as a plain number and casts it back. Authorised and denied each log an event
// and set the advertising flag; any other status changes neither, yet the page still closes.
void AllowTrackingViewController::handleTrackingAnswer(unsigned raw) {
    const auto status = static_cast<TrackingStatus>(raw);
    if (status == TrackingStatus::authorized) {
        managers::AnalyticsManager::shared()->trackEvent(AnalyticsEvent::allowTrackingScreenAllowTracking, {}, true);
        platform::services::FacebookSettings::setAdvertiserTrackingEnabled(true);
    } else if (status == TrackingStatus::denied) {
        managers::AnalyticsManager::shared()->trackEvent(AnalyticsEvent::allowTrackingScreenAskNotToTrack, {}, true);
        platform::services::FacebookSettings::setAdvertiserTrackingEnabled(false);
    }
    auto self = sharedAs<AllowTrackingViewController>();
    // The system may answer off the main thread, so the closing steps are queued on main. The
    // block holds the screen strongly until it has run, and `onDismiss` is called before the
    // dismissal starts.
    platform::DispatchQueue::main().async([self] {
        if (self->onDismiss) self->onDismiss();
        self->dismiss(true);
    });
}

void AllowTrackingViewController::showPrivacyPolicy() {
    auto viewer = std::make_shared<DocumentViewController>();
    // Without a navigation controller nothing is pushed and the tap has no visible effect.
    if (auto* navigation = navigationController()) navigation->pushViewController(viewer, true);
    viewer->setDocument(DocumentViewController::DocumentType::privacyPolicy);
}

}  // namespace quorvo::onboarding
