/*
 * Shows one onboarding step with two cards, one for notifications and one for contacts, and
 * collects the system's answer to both. loadView builds the views and keeps weak references to
 * them, viewDidLoad fills in texts and colours, and layOut places them on each layout pass.
 * Answers come back through afterAnswer, whether a switch or Continue asked; it redraws the cards
 * and then checks whether the step can end. The step ends by calling onContinue once, after
 * finishDelay, when neither permission is undecided. A launch argument can make notifications
 * count as undecided until a UI test has pressed Continue.
 */
#include "QuorvoOnboarding/OnboardingCombinedPermissionsViewController.hpp"

#include <algorithm>
#include <array>

#include "OnboardingScreenSupport.hpp"
#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoOnboarding/OnboardingContactsReasonViewController.hpp"
#include "QuorvoOnboarding/OnboardingInterfaceFiles.hpp"
#include "QuorvoOnboarding/OnboardingPermissionAccess.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/BarButtonItem.hpp"

namespace quorvo::onboarding {

namespace pui = platform::ui;
using managers::AnalyticsEvent;
using quorvo::ui::localized;

namespace {

using platform::hasLaunchArgument;

void trackPermissions(AnalyticsEvent event) { managers::AnalyticsManager::shared()->trackEvent(event); }

// A card: rounded box with an icon, a title, a reason, a switch and a mark.
struct Card {
    std::shared_ptr<pui::View> view;
    std::shared_ptr<pui::ImageView> icon;
    std::shared_ptr<pui::Label> title;
    std::shared_ptr<pui::Label> details;
    // Visible while the permission is undecided. It shares the card's top right corner with the
    // mark, so refreshPermissionStates shows one or the other.
    std::shared_ptr<pui::Switch> toggle;
    std::shared_ptr<pui::View> mark;
    // Carries the colour of the answer, while the face on top of it carries the check or the
    // cross; showMark sets both.
    std::shared_ptr<pui::ImageView> circle;
    std::shared_ptr<pui::ImageView> face;
};

// Frames follow the card's width in layOutCard.
Card makeCard(pui::View& parent, const std::string& prefix, const char* iconName) {
    Card card;
    // layOutCard finds the parts by their position among the card's subviews, so the order of the
    // place calls is a contract between the two: icon 0, title 1, details 2, switch 3, mark 4. A
    // new part goes in after the mark, or the indexes there have to change too.
    card.view = detail::place<pui::View>(parent, {16, 0, 343, 150}, prefix + "Card");
    card.icon = detail::place<pui::ImageView>(*card.view, {16, 16, 32, 32});
    card.icon->setImage(detail::asset(iconName, {32, 32}));
    card.title = detail::place<pui::Label>(*card.view, {60, 16, 200, 24}, prefix + "Title");
    card.title->setNumberOfLines(0);
    card.details = detail::place<pui::Label>(*card.view, {16, 60, 311, 80}, prefix + "Details");
    card.details->setNumberOfLines(0);
    card.toggle = detail::place<pui::Switch>(*card.view, {276, 16, 51, 31}, prefix + "Switch");
    card.mark = detail::place<pui::View>(*card.view, {291, 16, 36, 36}, prefix + "Mark");
    card.circle = detail::place<pui::ImageView>(*card.mark, {0, 0, 36, 36});
    card.circle->setImage(detail::asset("Icon.Circle", {36, 36}));
    // A 20 point face centred in the 36 point circle: (36 - 20) / 2 = 8 on both axes.
    card.face = detail::place<pui::ImageView>(*card.mark, {8, 8, 20, 20}, prefix + "MarkFace");
    return card;
}

// One card `width` wide at `top`: the icon at the left, the switch and the
// mark at the right, the title between them and the reason under both,
// each as high as its text; 150 points high at the least. Returns its
// bottom.
double layOutCard(pui::View& card, double top, double width) {
    const auto& views = card.subviews();
    // A view without the five parts of makeCard is left as it is, and returning the given top lets
    // the next card start where this one would have.
    if (views.size() < 5) return top;
    auto* title = dynamic_cast<pui::Label*>(views[1].get());
    auto* details = dynamic_cast<pui::Label*>(views[2].get());
    if (!title || !details) return top;
    views[3]->setFrame({width - 16 - 51, 16, 51, 31});
    views[4]->setFrame({width - 16 - 36, 16, 36, 36});
    // What is left after the title's left edge at 60, a gap of 8, the switch's 51 and the right
    // margin of 16: a width of 343 leaves 208. The switch is the wider of the two right-hand
    // parts, so the title clears the mark as well.
    const double titleWidth = std::max(0.0, width - 60 - 8 - 51 - 16);
    const double titleHeight = std::max(24.0, title->sizeThatFits({titleWidth, 0}).height);
    title->setFrame({60, 16, titleWidth, titleHeight});
    // The reason starts 12 points under the title but no higher than 60, clear of the icon, which
    // ends at 48. A 24 point title gives max(60, 52) = 60 and, with an 80 point reason, a card of
    // 60 + 80 + 10 = 150. A 48 point title moves the reason to 76 and makes the card 166 high.
    const double detailsTop = std::max(60.0, 16 + titleHeight + 12);
    const double detailsWidth = std::max(0.0, width - 32);
    const double detailsHeight = std::max(80.0, details->sizeThatFits({detailsWidth, 0}).height);
    details->setFrame({16, detailsTop, detailsWidth, detailsHeight});
    card.setFrame({16, top, width, detailsTop + detailsHeight + 10});
    return top + card.frame().size.height;
}

}  // namespace

// True while the launch argument asks for the prompts and no UI test press of Continue has been
// recorded yet. The flag lives outside this screen, so once it is set the argument has no more
// effect here, even on a new instance.
bool OnboardingCombinedPermissionsViewController::forced() {
    return !app::onboardingUITestingDidContinue.load() &&
           hasLaunchArgument(app::PushNotificationsManager::forcePromptPermissionsArgument);
}

void OnboardingCombinedPermissionsViewController::loadView() {
    auto root = std::make_shared<pui::View>(pui::Rect{0, 0, 375, 812});
    auto content = detail::place<pui::ScrollView>(*root, {0, 0, 375, 680}, "OnboardingCombinedPermissionsContent");
    // layOut already starts the scroll view at the top of the safe area, so an automatic inset
    // could push the cards down a second time.
    content->contentInsetAdjustmentBehavior = pui::ContentInsetAdjustmentBehavior::never;
    content_ = content;
    auto push = makeCard(*content, "OnboardingCombinedPermissionsPush", "iconNotifications");
    auto contacts = makeCard(*content, "OnboardingCombinedPermissionsContacts", "iconContacts");
    // These members are weak: the view tree owns the views, and the members find them again
    // without keeping them alive.
    viewPushNotifications = push.view;
    iconPushNotifications = push.icon;
    labelPushTitle = push.title;
    labelPushDetails = push.details;
    switchPush = push.toggle;
    viewPushCheckmark = push.mark;
    iconPushCircle = push.circle;
    iconPushFace = push.face;
    viewContacts = contacts.view;
    iconContacts = contacts.icon;
    labelContactsTitle = contacts.title;
    labelContactsDetails = contacts.details;
    switchContacts = contacts.toggle;
    viewContactsCheckmark = contacts.mark;
    iconContactsCircle = contacts.circle;
    iconContactsFace = contacts.face;
    auto info = detail::place<pui::Label>(*content, {16, 440, 300, 20}, "OnboardingCombinedPermissionsContactsInfoText");
    info->setNumberOfLines(0);
    auto arrow = detail::place<pui::ImageView>(*content, {320, 442, 16, 16});
    arrow->setImage(detail::asset("iconArrowForward", {16, 16}));
    // The whole line is the button, a full touch target high.
    auto infoButton = detail::place<pui::Button>(*content, {16, 428, 343, 44});
    // Continue belongs to the root, not to the scroll view, so it stays in place while the cards
    // scroll.
    auto button = detail::place<quorvo::ui::ActionButton>(*root, {24, 700, 327, 56});
    labelContactsInfo = info;
    imageContactsInfoArrow = arrow;
    buttonContactsInfo = infoButton;
    buttonContinue = button;
    // The controls belong to the view, which belongs to this controller, so handlers that held it
    // strongly would form a cycle and keep the screen alive.
    std::weak_ptr<OnboardingCombinedPermissionsViewController> weak =
        weakAs<OnboardingCombinedPermissionsViewController>();
    infoButton->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->showContactsReason();
        },
        pui::ControlEvent::touchUpInside);
    push.toggle->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->pushToggled();
        },
        pui::ControlEvent::valueChanged);
    contacts.toggle->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->contactsToggled();
        },
        pui::ControlEvent::valueChanged);
    // From here on the controller keeps the tree alive. Until now the local root did, and without
    // this call the weak members would be empty once the method returns.
    setView(root);
}

void OnboardingCombinedPermissionsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    configureNavigationBar();
    const auto app = quorvo::ui::appShortName();
    // The labels are held weakly, so the text for a label that is gone is dropped.
    auto text = [](const std::weak_ptr<pui::Label>& weak, const std::string& value) {
        if (auto l = weak.lock()) l->setText(value);
    };
    text(labelPushTitle, localized("label.allow_notifications"));
    text(labelPushDetails, localized("text.push_reason", {app}));
    text(labelContactsInfo, localized("text.how_do_we_use_contacts"));
    text(labelContactsTitle, localized("label.access_contacts"));
    text(labelContactsDetails, localized("text.contacts_reason", {app}));
    // The button is an untitled area over the label and the arrow, so it needs the link's text as
    // its own label for screen readers.
    if (auto button = buttonContactsInfo.lock()) {
        button->setAccessibilityElement(true);
        button->setAccessibilityLabel(localized("text.how_do_we_use_contacts"));
    }
    if (auto label = labelContactsInfo.lock()) label->sizeToFit();
    for (const auto& weak : {viewPushNotifications, viewContacts}) {
        if (auto card = weak.lock()) {
            card->layer().setCornerRadius(10);
            card->layer().borderWidth = 1;
            card->setBackgroundColor(palette.textColor.withAlphaComponent(0.05));
            card->layer().borderColor = palette.textColor.withAlphaComponent(0.2);
        }
    }
    if (auto icon = iconPushNotifications.lock()) detail::tintTemplate(*icon, palette.buttonBackgroundColor);
    // Both circles start in the granted colour. This has to come before refreshPermissionStates,
    // which gives a refused permission's circle its own colour; done later, it would paint over
    // that.
    if (auto icon = iconPushCircle.lock()) detail::tintTemplate(*icon, grantedColor());
    if (auto icon = iconContactsCircle.lock()) detail::tintTemplate(*icon, grantedColor());
    if (auto arrow = imageContactsInfoArrow.lock()) {
        detail::tintTemplate(*arrow, palette.textColor);
        // The arrow points forward, which is to the left in a right-to-left layout, so its image
        // is mirrored there. Without an image there is nothing to flip.
        if (view()->effectiveUserInterfaceLayoutDirection() == pui::LayoutDirection::rightToLeft && arrow->image()) {
            arrow->setImage(arrow->image()->withHorizontallyFlippedOrientation());
        }
    }
    for (const auto& weak : {labelPushTitle, labelPushDetails, labelContactsInfo, labelContactsTitle, labelContactsDetails}) {
        if (auto l = weak.lock()) l->setTextColor(palette.textColor);
    }
    std::weak_ptr<OnboardingCombinedPermissionsViewController> weak =
        weakAs<OnboardingCombinedPermissionsViewController>();
    if (auto button = buttonContinue.lock()) {
        button->label->setText(localized("label.continue"));
        button->onPressed = [weak] {
            if (auto self = weak.lock()) self->continuePressed();
        };
    }
    // The contacts card is settled when this returns, as its status is read directly. The
    // notification card waits for a callback and may show neither switch nor mark until it comes.
    refreshPermissionStates();
    if (auto button = buttonContactsInfo.lock()) button->setAccessibilityIdentifier("OnboardingCombinedPermissionsButtonContactsInfo");
    if (auto button = buttonContinue.lock()) button->setAccessibilityIdentifier("OnboardingCombinedPermissionsButtonContinue");
}

// Both permissions may have been decided before the screen came up (in the
// settings, or by another step): no answer will come then, so the step ends
// here as it would after the last answer.
void OnboardingCombinedPermissionsViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    finishIfAllDecided();
}

void OnboardingCombinedPermissionsViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    layOut();
}

// Computes the frames afresh from the current bounds, insets and text heights: first Continue at
// the bottom, then the scroll view in the space above it, then the cards from the top down, then
// the link line. The order matters, as the later parts start from edges found for the earlier
// ones.
void OnboardingCombinedPermissionsViewController::layOut() {
    auto content = content_.lock();
    auto button = buttonContinue.lock();
    auto push = viewPushNotifications.lock();
    auto contacts = viewContacts.lock();
    auto label = labelContactsInfo.lock();
    auto arrow = imageContactsInfoArrow.lock();
    auto infoButton = buttonContactsInfo.lock();
    // The parts are laid out together or not at all, since their positions depend on one another.
    if (!content || !button || !push || !contacts || !label || !arrow || !infoButton) return;
    const auto size = view()->bounds().size;
    // Before the view has a size, the 375 by 812 of loadView stands in, so that the widths below
    // don't come out negative.
    const double width = size.width > 0 ? size.width : 375;
    const double height = size.height > 0 ? size.height : 812;
    const auto safe = view()->safeAreaInsets();
    // Continue at the bottom, 22 points above the safe area, taller when its
    // title grows with the text size.
    const double buttonHeight = button->heightFitting(width - 48, 56);
    // With a height of 812, a bottom inset of 34 and a button of 56 this gives 812 - 34 - 22 - 56
    // = 700.
    const double buttonTop = height - safe.bottom - 22 - buttonHeight;
    button->setFrame({24, buttonTop, width - 48, buttonHeight});
    const double top = safe.top;
    // The scroll area ends 8 points above Continue. On a very low screen the difference could go
    // below zero, so it is held at zero.
    content->setFrame({0, top, width, std::max(0.0, buttonTop - 8 - top)});
    const double cardWidth = std::max(0.0, width - 32);
    // At a width of 375, two cards of the least height run from 22 to 172 and from 192 to 342. A
    // taller first card pushes down what comes after it.
    const double pushBottom = layOutCard(*push, 22, cardWidth);
    const double contactsBottom = layOutCard(*contacts, pushBottom + 20, cardWidth);
    // The link text as wide as it needs, but no wider than three quarters
    // of the width (it wraps then), the arrow after it.
    const double limit = 0.75 * width;
    const double natural = label->sizeThatFits({0, 0}).width;
    // At a width of 375 the limit is 281.25. A text of 300 points is held to that width and wraps,
    // which is why its height is measured again below at the width it really gets.
    if (natural > limit) contraintLabelContactsInfoWidth = limit;
    const double labelWidth = std::min(natural, limit);
    const double labelHeight = std::max(20.0, label->sizeThatFits({labelWidth, 0}).height);
    const double labelTop = contactsBottom + 10;
    label->setFrame({16, labelTop, labelWidth, labelHeight});
    // Four points after the text and centred on its height, also when the text wraps to several
    // lines.
    arrow->setFrame({16 + labelWidth + 4, labelTop + (labelHeight - 16) / 2, 16, 16});
    // The touch area is centred on the text and at least 44 points high. A 20 point label at 352
    // gives a button from 340 to 384 and a content height of 400.
    const double lineHeight = std::max(44.0, labelHeight + 4);
    infoButton->setFrame({16, labelTop + labelHeight / 2 - lineHeight / 2, cardWidth, lineHeight});
    content->setContentSize({width, infoButton->frame().maxY() + 16});
}

quorvo::ui::AnalyticsScreen OnboardingCombinedPermissionsViewController::analyticsScreen() const {
    return quorvo::ui::AnalyticsScreen(
        managers::rawValue(managers::AnalyticsScreen::permissionScreen));
}

pui::StatusBarStyle OnboardingCombinedPermissionsViewController::preferredStatusBarStyle() const {
    return detail::palette().altStatusBarStyle;
}

void OnboardingCombinedPermissionsViewController::configureNavigationBar() {
    detail::styleNavigationBar(*this);
    // The back item of this screen is what a screen pushed on top of it shows, so the empty title
    // leaves the contacts reason screen with a bare back arrow.
    navigationItem().setBackBarButtonItem(pui::BarButtonItem::withTitle("", pui::BarButtonItemStyle::plain, {}));
    setTitle(localized("label.permission_request"));
}

// Tells whether the notification permission has been settled. In the forced state the answer is
// no, given before the method returns, and that brings up the switch and makes Continue ask.
// Otherwise the permission access answers, so callers have to cope with an immediate callback as
// well as a later one.
void OnboardingCombinedPermissionsViewController::notificationsDecided(std::function<void(bool)> answer) {
    if (forced()) {
        answer(false);
        return;
    }
    OnboardingPermissionAccess::current().notificationsDecided(std::move(answer));
}

// Shows the outcome on one card: push picks the notification card, otherwise it is the contacts
// card. It doesn't hide the switch in the same corner; refreshPermissionStates has done that
// before it gets here.
void OnboardingCombinedPermissionsViewController::showMark(bool push, bool granted) {
    auto circle = (push ? iconPushCircle : iconContactsCircle).lock();
    auto face = (push ? iconPushFace : iconContactsFace).lock();
    auto mark = (push ? viewPushCheckmark : viewContactsCheckmark).lock();
    if (circle) circle->setTintColor(granted ? grantedColor() : refusedColor());
    // If no image is found under the name, a 20 point image made from the same name is used, so
    // the face is set either way.
    if (face) face->setImage(pui::Image::named(granted ? "Icon.CircleCheckmark" : "Icon.CircleX")
                                 .value_or(pui::Image(granted ? "Icon.CircleCheckmark" : "Icon.CircleX", {20, 20})));
    if (mark) mark->setHidden(false);
}

// Brings both cards in line with the current permissions. Switches and marks are hidden first,
// then a card gets its switch back if its permission is undecided, or its mark if it is not.
// Starting from the same blank state lets it run again after an answer.
void OnboardingCombinedPermissionsViewController::refreshPermissionStates() {
    for (const auto& weak : {viewContactsCheckmark, viewPushCheckmark}) {
        if (auto v = weak.lock()) v->setHidden(true);
    }
    for (const auto& weak : {switchContacts, switchPush}) {
        if (auto v = weak.lock()) v->setHidden(true);
    }
    std::weak_ptr<OnboardingCombinedPermissionsViewController> weak =
        weakAs<OnboardingCombinedPermissionsViewController>();
    notificationsDecided([weak](bool decided) {
        auto self = weak.lock();
        if (!self) return;
        if (!decided) {
            if (auto toggle = self->switchPush.lock()) {
                // Undecided means off, whatever the user last did: a switch turned on for a
                // request that brought no decision goes back, without animation.
                toggle->setOn(false, false);
                toggle->setHidden(false);
            }
            return;
        }
        // Asked only once a decision is known, because a plain yes or no could not tell a refusal
        // from a missing answer.
        OnboardingPermissionAccess::current().notificationsGranted([weak](bool granted) {
            if (auto self = weak.lock()) self->showMark(true, granted);
        });
    });
    const auto contacts = OnboardingPermissionAccess::current().contactsStatus();
    if (contacts == ContactsAuthorization::notDetermined) {
        if (auto toggle = switchContacts.lock()) {
            toggle->setOn(false, false);
            toggle->setHidden(false);
        }
    } else {
        // A decided status other than authorized counts as refused here and gets the cross.
        showMark(false, contacts == ContactsAuthorization::authorized);
    }
}

void OnboardingCombinedPermissionsViewController::finishIfAllDecided() {
    // While the prompts are forced the step must not end by itself, even if the system already has
    // both answers.
    if (forced()) return;
    std::weak_ptr<OnboardingCombinedPermissionsViewController> weak =
        weakAs<OnboardingCombinedPermissionsViewController>();
    OnboardingPermissionAccess::current().notificationsDecided([weak](bool decided) {
        auto self = weak.lock();
        if (!self || !decided) return;
        if (OnboardingPermissionAccess::current().contactsStatus() == ContactsAuthorization::notDetermined) return;
        // The wait leaves the new marks on screen for finishDelay. The screen is held weakly
        // meanwhile, so one that is gone by then doesn't call onContinue.
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + finishDelay, [weak] {
            auto self = weak.lock();
            if (!self) return;
            // Several finishes may be pending: the first one ends the step.
            auto finished = std::move(self->onContinue);
            // A moved-from std::function is left in an unspecified state, so it is cleared by
            // hand; a second pending finish then finds it empty. Moving it out before the call
            // also lets the callback set a new one.
            self->onContinue = nullptr;
            if (finished) finished();
        });
    });
}

// What follows every answer of the system: the cards again, the finish
// check, then the caller's step (the screen held weakly).
std::function<void()> OnboardingCombinedPermissionsViewController::afterAnswer(std::function<void()> completion) {
    std::weak_ptr<OnboardingCombinedPermissionsViewController> weak =
        weakAs<OnboardingCombinedPermissionsViewController>();
    return [weak, completion = std::move(completion)] {
        auto self = weak.lock();
        // If the screen is gone, the caller's step is dropped as well.
        if (!self) return;
        self->refreshPermissionStates();
        self->finishIfAllDecided();
        // Last, because Continue passes itself in here and has to see the state the answer left.
        // It is empty when a switch made the request.
        if (completion) completion();
    };
}

void OnboardingCombinedPermissionsViewController::requestNotifications(std::function<void()> completion) {
    OnboardingPermissionAccess::current().requestNotifications(afterAnswer(std::move(completion)));
}

void OnboardingCombinedPermissionsViewController::requestContactsPermission(std::function<void()> completion) {
    OnboardingPermissionAccess::current().requestContacts(afterAnswer(std::move(completion)));
}

// A switch changed: the toggle event, then allow (and the request) when it
// is on, deny (nothing asked) when it is off.
void OnboardingCombinedPermissionsViewController::switchChanged(const std::weak_ptr<pui::Switch>& toggle,
                                                                std::array<AnalyticsEvent, 3> events,
                                                                void (OnboardingCombinedPermissionsViewController::*request)(
                                                                    std::function<void()>)) {
    // The positions in events are fixed: 0 is the toggle, 1 allow, 2 deny. The toggle event goes
    // out in both directions, so one change of the switch sends two events.
    trackPermissions(events[0]);
    auto on = toggle.lock();
    if (on && on->isOn()) {
        trackPermissions(events[1]);
        (this->*request)({});
    } else {
        trackPermissions(events[2]);
    }
}

void OnboardingCombinedPermissionsViewController::pushToggled() {
    switchChanged(switchPush,
                  {AnalyticsEvent::permissionPushToggle, AnalyticsEvent::permissionPushAllow, AnalyticsEvent::permissionPushDeny},
                  &OnboardingCombinedPermissionsViewController::requestNotifications);
}

void OnboardingCombinedPermissionsViewController::contactsToggled() {
    // Turning this on asks for contacts alone, even if notifications are still undecided; the
    // fixed order of the prompts applies to Continue.
    switchChanged(switchContacts,
                  {AnalyticsEvent::permissionContactsToggle, AnalyticsEvent::permissionContactsAllow,
                   AnalyticsEvent::permissionContactsDeny},
                  &OnboardingCombinedPermissionsViewController::requestContactsPermission);
}

// Asks for what is still undecided, one prompt at a time. With both open, the first run requests
// notifications; their answer goes through afterAnswer and calls this again, which then finds
// notifications decided and requests contacts. That answer needs no further step, since the finish
// check in afterAnswer ends the screen. With nothing undecided, no request is made.
void OnboardingCombinedPermissionsViewController::continuePressed() {
    if (auto button = buttonContinue.lock()) {
        // A second press must not start a second chain of requests while the prompts are up.
        button->isEnabled = false;
        button->setAlpha(0.5);
    }
    std::weak_ptr<OnboardingCombinedPermissionsViewController> weak =
        weakAs<OnboardingCombinedPermissionsViewController>();
    notificationsDecided([weak](bool decided) {
        auto self = weak.lock();
        if (!self) return;
        if (!decided) {
            // Notifications first; their answer runs Continue again.
            self->requestNotifications([weak] {
                if (auto self = weak.lock()) self->continuePressed();
            });
        } else if (OnboardingPermissionAccess::current().contactsStatus() == ContactsAuthorization::notDetermined) {
            self->requestContactsPermission({});
        }
    });
    // UI tests get the button back at once, so they can press it again.
    if (hasLaunchArgument("--uitesting")) {
        if (auto button = buttonContinue.lock()) {
            button->isEnabled = true;
            button->setAlpha(1);
        }
        // Set after the query above has begun, so that query still saw the forced state. From now
        // on forced() is false, and an answer that arrives later can end the step.
        app::onboardingUITestingDidContinue = true;
    }
}

void OnboardingCombinedPermissionsViewController::showContactsReason() {
    auto* navigation = navigationController();
    if (!navigation) return;
    // Done on each press, before the storyboard is asked for the screen. Without a navigation
    // controller neither happens.
    registerOnboardingInterfaceFiles();
    navigation->pushViewController(platform::ui::Storyboard("Onboarding").instantiateViewController("contacts_reason"), true);
}

}  // namespace quorvo::onboarding
