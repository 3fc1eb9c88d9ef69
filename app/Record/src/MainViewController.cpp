/*
 * Builds the main screen in code and decides what it shows and where its taps lead. loadView
 * creates the views and fills weak outlets, viewDidLoad styles and wires them and starts the
 * session-dependent ones hidden, and viewDidAppear then reveals or hides them by whether a session
 * exists. The banner and the recordings button slide through the constant of a centre constraint,
 * while the settings button and the hint fade. A record tap passes through recordTapped,
 * nextRecordingStep and mergeReminderStep, where counters in the user defaults help decide whether
 * a reminder comes before the call to the access number.
 */
#include "QuorvoRecord/MainViewController.hpp"

#include "QuorvoCalendar/CalendarCoordinator.hpp"

#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoRecord/FreemiumCoordinator.hpp"
#include "QuorvoRecord/MergeReminderViewController.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/Delay.hpp"
#include "RecordPalette.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/AnimationOptions.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

// The record, recordings and settings taps return early without a session, and viewDidAppear uses
// the same test to choose between showContent and hideContent.
bool hasSession() { return sdk::QuorvoSDK::shared()->sessionService().current != nullptr; }

void track(managers::AnalyticsEvent event) { managers::AnalyticsManager::shared()->trackEvent(event); }

// Compared with an optional holding true, so an empty state does not count as locked down and the
// banner may still show.
bool lockedDown() { return app::LockdownManager::shared()->isLockedDown == std::optional<bool>(true); }

/// The storyboard's controller (its initial one when `identifier` is empty),
/// or nothing when the storyboard is not there.
std::shared_ptr<ViewController> fromStoryboard(std::string_view name, std::string_view identifier = {}) {
    if (!Storyboard::exists(name)) return nullptr;
    Storyboard storyboard{std::string(name)};
    return identifier.empty() ? storyboard.instantiateInitialViewController()
                              : storyboard.instantiateViewController(identifier);
}

// Views placed here are positioned by constraints, so the translation of autoresizing masks is
// turned off; left on, it would add constraints that conflict with those of loadView. An empty
// identifier leaves the accessibility identifier unset, as for the slots and for the buttons that
// get theirs in viewDidLoad.
template <class V>
std::shared_ptr<V> place(View& parent, std::string_view identifier) {
    auto view = std::make_shared<V>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!identifier.empty()) view->setAccessibilityIdentifier(std::string(identifier));
    parent.addSubview(view);
    return view;
}

}  // namespace

// Returns a reference, so a caller can install the check by assigning to it. An empty function is
// a valid state, and viewDidLoad tests for it before calling.
std::function<bool()>& MainViewController::onboardingOnScreen() {
    // Allocated once and kept for the life of the process, so the reference stays valid during
    // static destruction. The reset hook empties the function but keeps the object, so references
    // handed out earlier still work.
    static auto* check = [] {
        auto* made = new std::function<bool()>;
        platform::registerResetHook("QuorvoRecord.onboardingOnScreen", [made] { *made = nullptr; });
        return made;
    }();
    return *check;
}

ui::AnalyticsScreen MainViewController::analyticsScreen() const { return ui::AnalyticsScreen("screen_main"); }

StatusBarStyle MainViewController::preferredStatusBarStyle() const { return recordPalette().altStatusBarStyle2; }

// The storyboard's layout: the banner and the recordings button sit on
// vertically centred constraints (the outlets), the rest around the record
// button in the middle.
void MainViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 393, 852});
    auto bannerSlot = place<View>(*root, "");
    auto bannerView = std::make_shared<app::Banner>(Rect{0, 0, 353, 120});
    bannerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    bannerView->setAccessibilityIdentifier("MainViewControllerBanner");
    root->addSubview(bannerView);
    auto record = std::make_shared<RecordButton>(Rect{0, 0, 160, 160});
    record->setTranslatesAutoresizingMaskIntoConstraints(false);
    record->setAccessibilityIdentifier("MainViewControllerRecordButton");
    root->addSubview(record);
    auto hint = place<Label>(*root, "MainViewControllerTapToRecord");
    hint->textAlignment = TextAlignment::center;
    auto recordingsSlot = place<View>(*root, "");
    auto recordings = place<ui::RecordingsButton>(*root, "");
    auto settings = place<Button>(*root, "");
    // When the named image is not found, a 28 by 28 image built from the same name takes its
    // place, so the button still has an image for viewDidLoad to turn into a template.
    settings->setImage(Image::named("Icon.Settings").value_or(Image("Icon.Settings", {28, 28})));
    auto calendar = place<Button>(*root, "MainViewControllerCalendarButton");
    calendar->setImage(Image::named("Icon.Calendar2").value_or(Image("Icon.Calendar2", {28, 28})));

    // The slots are fixed, one point wide reference views, and the constants of these two
    // constraints start at 0, which centres each view on its slot. The banner's centre then lies
    // 60 + 120 / 2 = 120 points below the top of the safe area, and the recordings button's 20 +
    // 60 / 2 = 50 above its bottom. Sliding changes only the constant, so the resting place is not
    // lost.
    auto bannerCenter = bannerView->centerYAnchor().constraint(bannerSlot->centerYAnchor());
    auto recordingsCenter = recordings->centerYAnchor().constraint(recordingsSlot->centerYAnchor());
    auto& safe = root->safeAreaLayoutGuide();
    // Trailing and bottom insets need negative constants. On the 393 point wide root the banner
    // gets 393 - 20 - 20 = 353 points, the same width as its starting frame.
    LayoutConstraint::activate({
        bannerSlot->topAnchor().constraint(safe.topAnchor(), 60),
        bannerSlot->heightAnchor().constraint(120),
        bannerSlot->leadingAnchor().constraint(root->leadingAnchor()),
        bannerSlot->widthAnchor().constraint(1),
        bannerCenter,
        bannerView->leadingAnchor().constraint(root->leadingAnchor(), 20),
        bannerView->trailingAnchor().constraint(root->trailingAnchor(), -20),
        bannerView->heightAnchor().constraint(120),
        record->centerXAnchor().constraint(root->centerXAnchor()),
        record->centerYAnchor().constraint(root->centerYAnchor()),
        record->widthAnchor().constraint(160),
        record->heightAnchor().constraint(160),
        hint->topAnchor().constraint(record->bottomAnchor(), 16),
        hint->centerXAnchor().constraint(root->centerXAnchor()),
        recordingsSlot->bottomAnchor().constraint(safe.bottomAnchor(), -20),
        recordingsSlot->heightAnchor().constraint(60),
        recordingsSlot->leadingAnchor().constraint(root->leadingAnchor()),
        recordingsSlot->widthAnchor().constraint(1),
        recordingsCenter,
        recordings->centerXAnchor().constraint(root->centerXAnchor()),
        recordings->widthAnchor().constraint(60),
        recordings->heightAnchor().constraint(60),
        settings->topAnchor().constraint(safe.topAnchor(), 8),
        settings->trailingAnchor().constraint(root->trailingAnchor(), -16),
        settings->widthAnchor().constraint(44),
        settings->heightAnchor().constraint(44),
        calendar->topAnchor().constraint(safe.topAnchor(), 8),
        calendar->leadingAnchor().constraint(root->leadingAnchor(), 16),
        calendar->widthAnchor().constraint(44),
        calendar->heightAnchor().constraint(44),
    });
    // viewDidLoad and the show methods look these outlets up with lock() and skip an empty one, so
    // they have to be filled before the view is handed over by setView.
    constraintBannerCenterY = bannerCenter;
    constraintButtonRecordingsCenterY = recordingsCenter;
    banner = bannerView;
    buttonRecord = record;
    buttonRecordings = recordings;
    buttonSettings = settings;
    labelTapToRecord = hint;
    calendarButton = calendar;
    // The constraints are held by their views; the outlets are weak.
    keptConstraints_ = {bannerCenter, recordingsCenter};
    // The controller owns the view tree, which holds the buttons and their handlers. A strong
    // capture would close that circle and keep the screen alive for good.
    std::weak_ptr<MainViewController> weak = weakAs<MainViewController>();
    settings->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->pressedSettingsButton();
        },
        ControlEvent::touchUpInside);
    calendar->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->calendarTapped();
        },
        ControlEvent::touchUpInside);
    setView(root);
}

// The show methods are called here without animation to set the hidden starting state, before
// viewDidAppear can reveal anything. They lay out the view, so loadView must have run.
void MainViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const auto colors = recordPalette();
    view()->setBackgroundColor(colors.backgroundColor);
    updateCalendarButton();
    std::weak_ptr<MainViewController> weak = weakAs<MainViewController>();
    if (auto record = buttonRecord.lock()) {
        record->onPressed = [weak] {
            if (auto self = weak.lock()) self->recordTapped();
        };
    }
    showBanner(false, false);
    if (auto bannerView = banner.lock()) {
        // The banner may finish loading while the onboarding covers the screen. In that case both
        // arguments are false and it stays hidden without animation; otherwise both are true and
        // it slides in. If it was held back, a later showContent finds isLoaded set and shows it.
        bannerView->onLoaded = [weak] {
            auto self = weak.lock();
            if (!self) return;
            const auto& onboarding = onboardingOnScreen();
            const bool onboardingShown = onboarding && onboarding();
            self->showBanner(!onboardingShown, !onboardingShown);
        };
    }
    if (auto recordings = buttonRecordings.lock()) {
        // The recordings screen is presented by the manager and not by this controller, so the
        // weak pointer serves only to check that this screen still exists.
        recordings->onPressed = [weak] {
            if (!hasSession()) return;
            track(managers::AnalyticsEvent::mainPlayButton);
            if (weak.lock()) recordings::RecordingsManager::shared()->presentRecordingsScreen(sdk::RecordingType::phoneRecording);
        };
    }
    showRecordingsButton(false, false);
    if (auto hint = labelTapToRecord.lock()) {
        // Takes the hint out of the accessibility tree, so screen readers pass over it.
        hint->setAccessibilityElement(false);
        hint->setText(ui::localized("label.tap_to_record"));
        hint->setTextColor(colors.textColor.withAlphaComponent(0.4));
    }
    showTapToRecord(false, false);
    if (auto settings = buttonSettings.lock()) {
        settings->setAccessibilityLabel(ui::localized("label.settings"));
        settings->imageView().setTintColor(colors.minorButtonColor);
        // As a template the icon is drawn in the tint colour set above; in its original rendering
        // it would keep its own colours and ignore the tint.
        if (auto image = settings->image(ControlStates::normal)) {
            settings->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
        }
        showSettingsButton(false, false);
        auto press = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& gesture) {
            if (auto self = weak.lock()) self->longPressedSettingsButton(gesture);
        });
        settings->addGestureRecognizer(press);
    }
    // The notification center is shared and can outlive this screen, so the observers hold the
    // controller weakly and do nothing once it is gone.
    auto center = platform::NotificationCenter::defaultCenter();
    center->addObserver(observerOwner_, std::string(onboardingWillBeginNotification), nullptr,
                        [weak](const platform::Notification&) {
                            if (auto self = weak.lock()) self->notificationOnboardingWillBegin();
                        });
    center->addObserver(observerOwner_, std::string(app::LockdownManager::NotificationLockdownStateChanged), nullptr,
                        [weak](const platform::Notification&) {
                            if (auto self = weak.lock()) self->notificationLockdownStateChanged();
                        });
    // The screen stays alive until the pre-prompt check has run.
    auto self = std::static_pointer_cast<MainViewController>(shared_from_this());
    ui::delay(trackingPromptDelay, [self] { self->showAllowTrackingIfNeeded(); });
    if (auto settings = buttonSettings.lock()) settings->setAccessibilityIdentifier(std::string(settingsButtonIdentifier));
    if (auto recordings = buttonRecordings.lock()) {
        recordings->setAccessibilityIdentifier(std::string(recordingsButtonIdentifier));
    }
}

// Can run several times in the life of the screen, so showContent and hideContent have to cope
// with being repeated. fade returns at once when the view is already as asked, and the sliding
// methods set the same constant again.
void MainViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    if (hasSession()) showContent();
    else hideContent();
}

// The settings button disappears at once, while the banner and the recordings button slide away
// and the hint fades.
void MainViewController::hideContent() {
    showRecordingsButton(false, true);
    showSettingsButton(false, false);
    showBanner(false, true);
    showTapToRecord(false, true);
}

void MainViewController::showContent() {
    showRecordingsButton(true, true);
    showSettingsButton(true, true);
    const auto bannerView = banner.lock();
    // A missing banner counts as not loaded. The same value serves as both arguments below: a
    // loaded banner slides in, one still loading is kept hidden without animation until its
    // onLoaded callback runs.
    const bool loaded = bannerView && bannerView->isLoaded;
    showBanner(loaded, loaded);
    // With the setting off, the hint is hidden at once instead of fading out.
    const bool hint = managers::SettingsManager::shared()->showTapToRecord();
    showTapToRecord(hint, hint);
}

void MainViewController::notificationOnboardingWillBegin() { hideContent(); }

void MainViewController::notificationOnboardingDidFinish() { showContent(); }

// Acts only when the lockdown begins. When it ends the banner stays where it is until another call
// asks for it, such as showContent at the next appearance.
void MainViewController::notificationLockdownStateChanged() {
    if (lockedDown()) showBanner(false, false);
}

// First step of a recording. The tap is tracked before the later steps decide between a reminder
// and the call, so it counts even when the user stops at the reminder.
void MainViewController::recordTapped() {
    if (!hasSession()) return;
    track(managers::AnalyticsEvent::mainRecordingButton);
    nextRecordingStep();
}

void MainViewController::nextRecordingStep() {
    auto defaults = platform::UserDefaults::standard();
    const auto count = defaults->integer(conferenceActivationCountKey);
    // With any other carrier the stored count makes no difference and is not raised; the flow goes
    // straight to the merge reminder.
    if (count > 2 || !managers::isChineseCarrier()) {
        mergeReminderStep();
        return;
    }
    defaults->set(platform::PropertyList(count + 1), conferenceActivationCountKey);
    // The carrier's conference guide (the initial controller of the
    // storyboard "ConferenceActivationViewController", over full screen,
    // without animation, its continue running `mergeReminderStep` on the
    // main queue) is presented here once the guide exists.
}

// Shows the reminder on the first three passes and calls directly after that. Stored counts of 0,
// 1 and 2 present it and become 1, 2 and 3; the fourth pass reads 3 and goes to callAccessNumber.
void MainViewController::mergeReminderStep() {
    auto defaults = platform::UserDefaults::standard();
    const auto count = defaults->integer(mergeReminderCountKey);
    if (count > 2) {
        callAccessNumber();
        return;
    }
    // Stored before the reminder is presented, so a pass counts even if the user never continues
    // from it. The test for the first recording below uses the value read before the increase.
    defaults->set(platform::PropertyList(count + 1), mergeReminderCountKey);
    if (count == 0) track(managers::AnalyticsEvent::firstRecording);
    presentMergeReminder();
}

void MainViewController::presentMergeReminder() {
    // Has to come before the lookup, because fromStoryboard returns nothing for a storyboard that
    // is not registered. Repeating it at each presentation is harmless, as it returns early once
    // the name exists.
    registerMergeReminderStoryboard();
    auto reminder = std::dynamic_pointer_cast<MergeReminderViewController>(
        fromStoryboard(MergeReminderViewController::storyboardName, MergeReminderViewController::storyboardIdentifier));
    // Also covers a controller of another type, for which the cast above gives null; nothing is
    // presented then and no call is made.
    if (!reminder) return;
    // Keeps this screen visible behind the reminder, whose own background is half transparent
    // black.
    reminder->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    std::weak_ptr<MainViewController> weak = weakAs<MainViewController>();
    // The reminder calls this right after starting its closing animation, so the call to the
    // access number does not wait for the reminder to be gone.
    reminder->onContinue = [weak] {
        track(managers::AnalyticsEvent::mainTutorialButton);
        if (weak.lock()) callAccessNumber();
    };
    // Presented without animation because the reminder scales its card up by itself in
    // viewWillAppear.
    present(reminder, false);
}

void MainViewController::pressedSettingsButton() {
    if (!hasSession()) return;
    track(managers::AnalyticsEvent::mainSettings);
    auto settings = fromStoryboard("SettingsViewController");
    if (!settings) return;
    settings->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    present(settings, true);
}

// Opens the tutorial from the settings button and, unlike the plain tap, asks for no session.
void MainViewController::longPressedSettingsButton(GestureRecognizer& gesture) {
    // A long press reports several states, from began through changed to ended. Acting on began
    // alone gives one vibration and one presentation for each press, while the finger is still
    // down.
    if (gesture.state() != GestureRecognizerState::began) return;
    ImpactFeedbackGenerator(ImpactFeedbackStyle::heavy).impactOccurred();
    auto tutorial = fromStoryboard("Tutorial", "tutorial");
    if (!tutorial) return;
    tutorial->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    present(tutorial, true);
}

// Called when the view loads and again after the remote values have had time to refresh, so the
// button can change while the screen is in use.
void MainViewController::updateCalendarButton() {
    auto calendar = calendarButton.lock();
    if (!calendar) return;
    const auto flag = managers::remoteBool(managers::CorvaneManager::shared()->configs,
                                           FreemiumCoordinator::showCalendarFeatureKey);
    // Only an explicit false hides the button. A flag that is missing compares unequal to false,
    // so the button is shown until the remote values say otherwise.
    calendar->setHidden(flag == std::optional<bool>(false));
}

void MainViewController::showAllowTrackingIfNeeded() {
    // With content due (`trackingPrePromptContent()`), the tracking
    // pre-prompt's coordinator is made and presented here once it exists.
}

// Moves the banner between its slot and bannerHiddenOffset. A request to show it during a lockdown
// is carried out as a move to the hidden offset.
void MainViewController::showBanner(bool show, bool animated) {
    auto bannerView = banner.lock();
    auto constraint = constraintBannerCenterY.lock();
    if (!bannerView || !constraint) return;
    // Settles layout that is still pending, so that the animation below covers the change of the
    // constant and nothing else.
    view()->layoutIfNeeded();
    std::weak_ptr<MainViewController> weak = weakAs<MainViewController>();
    auto placeBanner = [weak, show] {
        auto self = weak.lock();
        if (!self) return;
        auto bannerView = self->banner.lock();
        auto constraint = self->constraintBannerCenterY.lock();
        double offset = bannerHiddenOffset;
        // The lockdown is read when the block runs, not when it is created. The view is made
        // visible before it moves, since a hidden view would slide in unseen.
        if (show && !lockedDown()) {
            if (bannerView) bannerView->setHidden(false);
            offset = 0;
        }
        if (constraint) constraint->setConstant(offset);
        // A new constant only marks the layout as outdated. Laying out inside the block makes the
        // frame change part of the animation; without it the banner would jump later.
        self->view()->layoutIfNeeded();
    };
    if (animated) {
        // When hiding, the view is marked hidden only after the slide; doing so earlier would make
        // it vanish before it moved. After a show there is nothing left to do.
        View::animate(0.7, 0, AnimationOption::curveEaseOut, placeBanner, [weak, show](bool) {
            auto self = weak.lock();
            if (!self || show) return;
            if (auto bannerView = self->banner.lock()) bannerView->setHidden(true);
        });
    } else if (!show) {
        constraint->setConstant(bannerHiddenOffset);
        view()->layoutIfNeeded();
        bannerView->setHidden(true);
    } else {
        placeBanner();
    }
}

// Slides the button like the banner, but downwards out of the view. The badge is cleared on each
// call, whether showing or hiding.
void MainViewController::showRecordingsButton(bool show, bool animated) {
    auto button = buttonRecordings.lock();
    auto constraint = constraintButtonRecordingsCenterY.lock();
    if (!button || !constraint) return;
    button->setBadge(std::nullopt);
    view()->layoutIfNeeded();
    std::weak_ptr<MainViewController> weak = weakAs<MainViewController>();
    auto move = [weak, show] {
        auto self = weak.lock();
        if (!self) return;
        auto button = self->buttonRecordings.lock();
        auto constraint = self->constraintButtonRecordingsCenterY.lock();
        if (!button || !constraint) return;
        if (show) {
            button->setHidden(false);
            constraint->setConstant(0);
        } else {
            const auto* parent = button->superview();
            // A positive constant moves the button down. In a parent 852 points high it goes 852
            // points below its resting place, which is past the bottom edge at any position; 300
            // is used when it has no parent.
            constraint->setConstant(parent ? parent->bounds().height() : 300);
        }
        self->view()->layoutIfNeeded();
    };
    auto finish = [weak, show] {
        auto self = weak.lock();
        if (!self || show) return;
        if (auto button = self->buttonRecordings.lock()) button->setHidden(true);
    };
    if (show) {
        managers::CorvaneManager::shared()
            ->onStart.subscribe([weak](bool) {
                // The values may not be ready the moment the start is reported, so the flag is
                // read again after a delay. The screen is held weakly and may go away in the
                // meantime.
                ui::delay(remoteRefreshDelay, [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->updateCalendarButton();
                    self->showAllowTrackingIfNeeded();
                });
            })
            .disposed(disposeBag);
    }
    if (animated) {
        View::animate(0.7, 0, AnimationOption::curveEaseOut, move, [finish](bool) { finish(); });
    } else {
        // Same order as the animated path, where finish runs on completion: move first, then hide.
        // For a show, finish does nothing.
        move();
        finish();
    }
}

// Shared by the settings button and the hint. The delay applies only to an animated fade in;
// fading out starts immediately.
void MainViewController::fade(const std::shared_ptr<View>& target, bool show, bool animated, double duration, double delay) {
    view()->layoutIfNeeded();
    // Equal values mean there is work to do. Showing a visible view compares true with false and
    // returns, as does hiding a hidden one, which compares false with true.
    if (show != target->isHidden()) return;  // already as asked
    if (!animated) {
        target->setAlpha(show ? 1 : 0);
        target->setHidden(!show);
        return;
    }
    std::weak_ptr<View> weak = target;
    if (show) {
        // Made transparent before it is unhidden, so it does not flash at full strength. As it no
        // longer counts as hidden from here on, a second request to show it during the fade
        // returns early.
        target->setAlpha(0);
        target->setHidden(false);
        View::animate(duration, delay, AnimationOption::curveEaseOut, [weak] {
            if (auto v = weak.lock()) v->setAlpha(1);
        });
    } else {
        View::animate(
            duration, 0, AnimationOption::curveEaseOut,
            [weak] {
                if (auto v = weak.lock()) v->setAlpha(0);
            },
            [weak](bool) {
                if (auto v = weak.lock()) v->setHidden(true);
            });
    }
}

// An animated show waits one second and then fades in over another, so the button is fully visible
// after two seconds.
void MainViewController::showSettingsButton(bool show, bool animated) {
    if (auto settings = buttonSettings.lock()) fade(settings, show, animated, 1.0, 1.0);
}

// Lasts 0.7 seconds, the same as the slides of the banner and the recordings button, so they
// finish together when started together.
void MainViewController::showTapToRecord(bool show, bool animated) {
    if (auto hint = labelTapToRecord.lock()) fade(hint, show, animated, 0.7, 0);
}

// Needs no session. The coordinator and the navigation controller given to it are made at the
// first tap and kept for later ones.
void MainViewController::calendarTapped() {
    // A freshly built calendar (or sign-in information) screen at every tap.
    if (!calendarCoordinator_) {
        calendarCoordinator_ =
            std::make_shared<calendar::CalendarCoordinator>(std::make_shared<ui::BaseNavigationController>());
    }
    auto flow = calendarCoordinator_->start();
    flow->modalPresentationStyle = ModalPresentationStyle::fullScreen;
    present(flow, true);
}

}  // namespace quorvo::record
