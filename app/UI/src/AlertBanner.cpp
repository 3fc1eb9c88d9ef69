/*
 * Slides a message strip in from above the screen and takes it away after a reading time, on a
 * touch, or when another banner arrives. Banners find each other through a notification: each
 * listens from construction on, and presenting one sends the others away. `text` must be set
 * before configure(), which fills and measures the label that present() and the timer rely on. The
 * banner must be owned by a shared_ptr, since presenting, timing and dismissing call
 * shared_from_this().
 */
#include "QuorvoUI/AlertBanner.hpp"

#include <algorithm>

#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Screen.hpp"

namespace quorvo::ui {

using namespace platform::ui;

AlertBanner::AlertBanner() : AlertBanner(Rect{}) {}

AlertBanner::AlertBanner(Rect frame) : View(frame) {
    // Above the screens presented while it shows, as a banner of its own window.
    staysAbovePresentations = true;
    setupView();
}

AlertBanner::~AlertBanner() {
    if (timerDismiss) timerDismiss->invalidate();
    // The observer's callback holds a bare `this`, so it has to be removed before the banner's
    // memory goes.
    if (observer_) platform::NotificationCenter::defaultCenter()->removeObserver(observer_);
}

void AlertBanner::setupView() {
    view = loadHostedContent(*this, "AlertBanner");
    requireOutlet(background, "AlertBanner", "background");
    requireOutlet(icon, "AlertBanner", "icon");
    requireOutlet(label, "AlertBanner", "label");
    view->setClipsToBounds(true);
    if (auto image = Image::named("Icon.Alert")) icon->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    icon->setTintColor(Color::white());
    background->setClipsToBounds(true);
    background->layer().setCornerRadius(20);
    if (!observer_) {
        observer_ = platform::NotificationCenter::defaultCenter()->addObserver(
            notificationBannerWillDisplay, nullptr,
            [this](const platform::Notification& n) { notificationBannerWillDisplayReceived(n); });
    }
    setAccessibilityIdentifier("AlertBanner");
    label->setAccessibilityIdentifier("AlertBannerLabel");
}

void AlertBanner::configure() {
    label->setFont(Font::preferredFont(TextStyle::callout));
    label->setText(text);
    // The height is measured for the label's current width, so layout comes first. With 20 of
    // padding and a floor of 60, a 30-point label gives 60 and a 70-point one 90.
    layoutIfNeeded();
    const double labelHeight = label->intrinsicSizeForWidth(label->bounds().width()).height;
    Rect f = frame();
    f.size.height = std::max(labelHeight + 20, 60.0);
    setFrame(f);
}

void AlertBanner::present() {
    Rect f = frame();
    f.origin.y = -f.height();
    setFrame(f);
    // This banner hears its own notification too and knows itself by its pointer.
    platform::NotificationCenter::defaultCenter()->post(
        notificationBannerWillDisplay, nullptr,
        {{"banner", std::static_pointer_cast<AlertBanner>(shared_from_this())}});
    Rect shown = f;
    shown.origin.y = Screen::statusBarHeight();
    View::animate(0.5, 0, 0.5, 0.5, AnimationOption::curveLinear, [this, shown] { setFrame(shown); });
}

// Reading speed is taken as 20 characters a second: 200 characters give 10 seconds, unless the
// minimum is longer. Graphemes are counted, so a composed emoji is one character.
double AlertBanner::displayTime() const {
    const auto characters = static_cast<double>(platform::graphemes(label->text()).size());
    return std::max(characters / 20.0, minimumDisplayTime);
}

void AlertBanner::startDismissTimer() {
    if (timerDismiss) timerDismiss->invalidate();
    std::weak_ptr<AlertBanner> weak = std::static_pointer_cast<AlertBanner>(shared_from_this());
    timerDismiss = platform::Timer::scheduledTimer(displayTime(), false, [weak](platform::Timer&) {
        if (auto banner = weak.lock()) banner->dismiss(true);
    });
}

void AlertBanner::dismiss(bool animated) {
    if (timerDismiss) timerDismiss->invalidate();
    Rect hidden = frame();
    hidden.origin.y = -hidden.height();
    // `onDismissed` runs once, whichever dismissal ends first; a later one
    // only repeats the slide-out.
    const bool first = !dismissing_;
    dismissing_ = true;
    auto self = std::static_pointer_cast<AlertBanner>(shared_from_this());
    // The closure owns the banner, which so outlives its removal from the superview until
    // `onDismissed` has returned. `first` is copied per call: the dismissal begun first reports,
    // even if a later unanimated one removes the view sooner.
    auto finish = [self, first](bool) {
        self->removeFromSuperview();
        if (first && self->onDismissed) self->onDismissed();
    };
    if (!animated) {
        // Without animation the banner leaves now, before whatever replaces it.
        View::performWithoutAnimation([this, hidden] { setFrame(hidden); });
        finish(true);
        return;
    }
    View::animate(slideOutTime, 0, AnimationOption::curveEaseOut, [this, hidden] { setFrame(hidden); }, finish);
}

void AlertBanner::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    dismiss(true);
}

View* AlertBanner::hitTest(Point point, const Event* event) {
    // A touch over a control behind the banner passes through to it and does not dismiss the
    // banner.
    if (pointInside(point, event) && controlBehind(*this, point, event)) return nullptr;
    return View::hitTest(point, event);
}

void AlertBanner::notificationBannerWillDisplayReceived(const platform::Notification& notification) {
    // A notification that carries no banner counts as another's and dismisses this one.
    if (auto* banner = notification.userInfoValue<std::shared_ptr<AlertBanner>>("banner"))
        if (banner->get() == this) return;
    dismiss(false);
}

}  // namespace quorvo::ui
