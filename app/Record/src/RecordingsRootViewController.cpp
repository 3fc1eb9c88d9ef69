/*
 * Builds the recordings screen as a vertical stack: a low volume strip, the embedded navigation, a
 * mini player and a spacer that follows the keyboard. loadView creates the views and has to finish
 * before viewDidLoad, which attaches callbacks and observers to them. From then on events drive
 * three stored constraints: volume and playback events open or close the strip, audio state
 * changes slide the player in, and keyboard notifications resize the spacer. The navigation area
 * is pinned between strip and player, so it takes whatever room those changes leave.
 */
#include "QuorvoRecord/RecordingsRootViewController.hpp"

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayer/PlayingIndicatorView.hpp"
#include "QuorvoPlayer/SkipButton.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsList/RecordingSearchTableViewController.hpp"
#include "QuorvoUI/DurationText.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::record {

namespace pui = platform::ui;

namespace {

// May be empty, so callers test it before dereferencing and leave default colours in place when
// there is no palette.
const std::optional<quorvo::ui::PaletteManager::Palette>& palette() { return quorvo::ui::PaletteManager::shared().palette; }

}  // namespace

// Takes ownership of the given monitor; a null one is replaced, so the rest of the class can use
// volumeMonitor without a check.
RecordingsRootViewController::RecordingsRootViewController(std::unique_ptr<VolumeMonitor> monitor)
    : volumeMonitor(monitor ? std::move(monitor) : std::make_unique<VolumeMonitor>()) {}

RecordingsRootViewController::~RecordingsRootViewController() = default;

pui::StatusBarStyle RecordingsRootViewController::preferredStatusBarStyle() const {
    return palette() ? palette()->altStatusBarStyle : pui::StatusBarStyle::defaultStyle;
}

// Falls back to 0 when there is no key window, which leaves the resting spacer with no height.
double RecordingsRootViewController::bottomSafeAreaInset() const {
    auto* window = pui::Window::keyWindow();
    return window ? window->safeAreaInsets().bottom : 0;
}

void RecordingsRootViewController::loadView() {
    // The scene: the strip on top, the embedded navigation, the mini player
    // and the keyboard spacer at the bottom.
    rootView = std::make_shared<pui::View>();
    setView(rootView);
    auto& root = *rootView;
    lowVolumeView = std::make_shared<player::LowVolumeView>();
    audioPlayer = std::make_shared<player::AudioPlayer>();
    keyboardSpacerView = std::make_shared<pui::View>();
    auto content = std::make_shared<pui::View>();
    // Autoresizing constraints are turned off before the anchors below are activated, as the two
    // sets would conflict. Content goes in first, so the other three views lie above it wherever
    // they overlap.
    for (const auto& v : std::initializer_list<std::shared_ptr<pui::View>>{content, lowVolumeView, audioPlayer, keyboardSpacerView}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(v);
    }
    lowVolumeView->setAccessibilityIdentifier("LowVolumeView");
    audioPlayer->setAccessibilityIdentifier("RecordingsAudioPlayer");
    audioPlayer->setHidden(true);  // slid out of sight until the player's first state change
    constraintLowVolumeViewHeight = lowVolumeView->heightAnchor().constraint(0.0);
    constraintKeyboardSpacerViewHeight = keyboardSpacerView->heightAnchor().constraint(0.0);
    // Ties the player to the spacer rather than to the screen edge, so a growing spacer lifts the
    // player with it. The constant starts at the hidden offset, the same value that
    // slideAudioPlayer is given later.
    audioPlayerBottomConstraint = keyboardSpacerView->topAnchor().constraint(audioPlayer->bottomAnchor(),
                                                                              audioPlayerHiddenOffset);
    pui::LayoutConstraint::activate({
        lowVolumeView->topAnchor().constraint(root.safeAreaLayoutGuide().topAnchor()),
        lowVolumeView->leadingAnchor().constraint(root.leadingAnchor()),
        lowVolumeView->trailingAnchor().constraint(root.trailingAnchor()),
        constraintLowVolumeViewHeight,
        content->topAnchor().constraint(lowVolumeView->bottomAnchor()),
        content->leadingAnchor().constraint(root.leadingAnchor()),
        content->trailingAnchor().constraint(root.trailingAnchor()),
        content->bottomAnchor().constraint(audioPlayer->topAnchor()),
        audioPlayer->leadingAnchor().constraint(root.leadingAnchor()),
        audioPlayer->trailingAnchor().constraint(root.trailingAnchor()),
        audioPlayer->heightAnchor().constraint(audioPlayerHeight),
        audioPlayerBottomConstraint,
        keyboardSpacerView->leadingAnchor().constraint(root.leadingAnchor()),
        keyboardSpacerView->trailingAnchor().constraint(root.trailingAnchor()),
        keyboardSpacerView->bottomAnchor().constraint(root.bottomAnchor()),
        constraintKeyboardSpacerViewHeight,
    });
    // The embed segue.
    auto navigation = recordings::makeRecordingsNavigation();
    // Comes after audioPlayer is created, because the pointer is copied into the navigation, and
    // before the first navigation->view() call, so the player is already in place when that view
    // is asked for.
    prepareForEmbed(navigation);
    addChild(navigation);
    navigation->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(navigation->view());
    pui::LayoutConstraint::activate({
        navigation->view()->topAnchor().constraint(content->topAnchor()),
        navigation->view()->bottomAnchor().constraint(content->bottomAnchor()),
        navigation->view()->leadingAnchor().constraint(content->leadingAnchor()),
        navigation->view()->trailingAnchor().constraint(content->trailingAnchor()),
    });
    navigation->didMove(this);
}

// Hands the shared mini player and the hide callback to the navigation; any other kind of
// destination is left untouched.
void RecordingsRootViewController::prepareForEmbed(const std::shared_ptr<pui::ViewController>& destination) {
    auto navigation = std::dynamic_pointer_cast<recordings::RecordingsNavigationController>(destination);
    if (!navigation) return;
    navigation->audioPlayer = audioPlayer;
    std::weak_ptr<RecordingsRootViewController> weak = weakAs<RecordingsRootViewController>();
    // A weak reference, since the child navigation holds this callback and a strong one would tie
    // parent and child in a cycle.
    navigation->onShouldHideAudioPlayer = [weak] {
        if (auto self = weak.lock()) self->hideAudioPlayer();
    };
    navigationView = navigation;
}

void RecordingsRootViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (palette()) view()->setBackgroundColor(palette()->backgroundColor);
    auto hairline = std::make_shared<pui::ShapeLayer>();
    if (palette()) hairline->strokeColor = palette()->cellDividerColor;
    hairline->lineWidth = 0.5;
    // The line runs along the player's top edge, from x 0 to the width that the view has at load
    // time.
    pui::BezierPath path;
    path.move({0, 0});
    path.addLine({view()->bounds().size.width, 0});
    hairline->path = path;
    audioPlayer->layer().addSublayer(hairline);

    std::weak_ptr<RecordingsRootViewController> weak = weakAs<RecordingsRootViewController>();
    // A volume change during playback closes the strip, whatever the new level is. In other player
    // states the change is ignored.
    volumeMonitor->onVolumeChanged = [weak](float) {
        auto self = weak.lock();
        if (self && player::AudioPlayerManager::shared()->state() == player::AudioPlayerState::playing)
            self->hideLowVolumeView(true);
    };
    volumeMonitor->startMonitoring();
    // Puts the strip into its closed state without animation, so that the first onPlaying starts
    // from a known height and alpha.
    hideLowVolumeView(false);
    lowVolumeView->onTouch = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // A touch also ends monitoring, so later volume changes no longer reach the callback
        // above.
        self->volumeMonitor->stopMonitoring();
        self->hideLowVolumeView(true);
    };
    audioPlayer->onPlaying = [weak] {
        auto self = weak.lock();
        // Reads the session's current volume instead of waiting for a change, so playback that
        // starts quietly is noticed at once. The comparison is strict: a volume equal to the
        // threshold does not open the strip.
        if (self && self->volumeMonitor->audioSession.outputVolume() < lowVolumeThreshold) self->showLowVolumeView(true);
    };
    audioPlayer->onShare = [weak] {
        auto self = weak.lock();
        auto engine = player::AudioPlayerManager::shared();
        // Sharing needs a current call in the engine; without one the tap does nothing.
        if (self && engine->call) recordings::RecordingsManager::shared()->shareRecording(*engine->call, self);
    };
    if (palette()) keyboardSpacerView->setBackgroundColor(palette()->backgroundColor);
    keyboardSpacerView->setAlpha(0);
    // The spacer reaches the root's bottom edge, not the safe area's, so even at rest it must be
    // as high as the inset to keep the player above it.
    constraintKeyboardSpacerViewHeight->setConstant(bottomSafeAreaInset());

    auto center = platform::NotificationCenter::defaultCenter();
    // Registers one handler and keeps its token in observers_. The stored closure holds the
    // controller weakly and locks it on each delivery, so a notification that arrives after the
    // controller is gone is dropped.
    auto observe = [&](std::string_view name, std::function<void(RecordingsRootViewController&, const platform::Notification&)> handler) {
        observers_.push_back(center->addObserver(std::string(name), nullptr, [weak, handler](const platform::Notification& n) {
            if (auto self = weak.lock()) handler(*self, n);
        }));
    };
    observe(pui::Keyboard::willShowNotification, [](auto& self, const auto& n) { self.keyboardWillShow(n); });
    observe(pui::Keyboard::willHideNotification, [](auto& self, const auto&) { self.keyboardWillHide(); });
    observe(pui::Keyboard::didHideNotification, [](auto& self, const auto&) { self.keyboardDidHide(); });
    observe(player::audioStateChangedNotification, [](auto& self, const auto&) { self.onDidReceiveState(); });
}

// Brings the player's buttons and texts up to date on each appearance. The skip buttons and the
// indicator are checked for null first, and the indicator is started only if the engine is playing
// at that moment.
void RecordingsRootViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (audioPlayer->skipForwardButton) audioPlayer->skipForwardButton->restoreValue();
    if (audioPlayer->skipBackButton) audioPlayer->skipBackButton->restoreValue();
    auto engine = player::AudioPlayerManager::shared();
    recordings::refreshMiniPlayerTexts(*audioPlayer);
    if (engine->player && engine->player->isPlaying() && audioPlayer->playingIndicatorView)
        audioPlayer->playingIndicatorView->startAnimating();
}

// The state itself is not looked at: whatever the change was, the player slides in. Sliding out
// happens through hideAudioPlayer, which the navigation calls.
void RecordingsRootViewController::onDidReceiveState() { showAudioPlayer(); }

void RecordingsRootViewController::showAudioPlayer() {
    recordings::slideAudioPlayer(view(), audioPlayer, audioPlayerBottomConstraint, true, audioPlayerHiddenOffset);
}

void RecordingsRootViewController::hideAudioPlayer() {
    recordings::slideAudioPlayer(view(), audioPlayer, audioPlayerBottomConstraint, false, audioPlayerHiddenOffset);
}

// Sets the new height first and lays out inside the closure, because it is the layout pass, not
// the constant, that the animation captures. The closure holds the views themselves, so it does
// not depend on the controller.
void RecordingsRootViewController::showLowVolumeView(bool animated) {
    lowVolumeView->startAnimating();
    constraintLowVolumeViewHeight->setConstant(lowVolumeShownHeight);
    auto root = view();
    auto strip = lowVolumeView;
    auto apply = [root, strip] {
        strip->setAlpha(1);
        root->layoutIfNeeded();
    };
    if (animated) pui::View::animate(0.3, apply);
    else apply();
}

// Mirror of showLowVolumeView. Calling it on a closed strip changes nothing visible, so callers
// need not check first.
void RecordingsRootViewController::hideLowVolumeView(bool animated) {
    lowVolumeView->isAnimating = false;
    constraintLowVolumeViewHeight->setConstant(0);
    auto root = view();
    auto strip = lowVolumeView;
    auto apply = [root, strip] {
        strip->setAlpha(0);
        root->layoutIfNeeded();
    };
    if (animated) pui::View::animate(0.3, apply);
    else apply();
}

void RecordingsRootViewController::keyboardWillShow(const platform::Notification& notification) {
    std::weak_ptr<RecordingsRootViewController> weak = weakAs<RecordingsRootViewController>();
    // The notification is captured by value because the work runs on a later turn of the main
    // queue, after the observer has returned.
    platform::DispatchQueue::main().async([weak, notification] {
        auto self = weak.lock();
        if (!self) return;
        double height = self->bottomSafeAreaInset();
        // Each value has a fallback if the notification lacks it: the bottom inset for the height,
        // 0.3 seconds for the duration and ease-out for the curve. The keyboard's full height is
        // used as it is, since the spacer starts at the root's bottom edge and already covers the
        // inset.
        if (const auto* frame = notification.userInfoValue<pui::Rect>(pui::Keyboard::frameEndKey)) height = frame->size.height;
        double duration = 0.3;
        if (const auto* value = notification.userInfoValue<double>(pui::Keyboard::durationKey)) duration = *value;
        pui::AnimationOptions options = pui::AnimationOption::curveEaseOut;
        // Animation options carry the curve in the bits from 16 upwards, so the raw curve number
        // has to be shifted: curve 2 becomes 131072. Unshifted, it would set unrelated option
        // bits.
        if (const auto* curve = notification.userInfoValue<int>(pui::Keyboard::curveKey))
            options = pui::AnimationOptions(static_cast<unsigned>(*curve) << 16);
        self->constraintKeyboardSpacerViewHeight->setConstant(height);
        auto root = self->view();
        auto spacer = self->keyboardSpacerView;
        pui::View::animate(duration, 0, options, [root, spacer] {
            root->layoutIfNeeded();
            spacer->setAlpha(1);
        });
    });
}

// Shrinks the spacer back to the bottom inset, not to zero, and fades it out in the same
// animation.
void RecordingsRootViewController::keyboardWillHide() {
    constraintKeyboardSpacerViewHeight->setConstant(bottomSafeAreaInset());
    auto root = view();
    auto spacer = keyboardSpacerView;
    pui::View::animate(0.3, 0, pui::AnimationOption::curveEaseOut, [root, spacer] {
        root->layoutIfNeeded();
        spacer->setAlpha(0);
    });
}

// Sets the same end state as keyboardWillHide but without animation, so the layout is settled once
// the keyboard has gone.
void RecordingsRootViewController::keyboardDidHide() {
    constraintKeyboardSpacerViewHeight->setConstant(bottomSafeAreaInset());
    view()->layoutIfNeeded();
    keyboardSpacerView->setAlpha(0);
}

// Registers the list scenes and then the factory for the initial controller; each call of the
// factory builds a new controller.
void registerRecordingsStoryboard() {
    recordings::registerRecordingsScenes();
    pui::Storyboard::setInitialController("Recordings", [] { return std::make_shared<RecordingsRootViewController>(); });
}

}  // namespace quorvo::record
