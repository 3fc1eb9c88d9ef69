/*
 * Opens the hidden menu over the screen that is showing and keeps a floating button in step with
 * it. Long presses, the button and outside callers all end in presentMenu. The isMenuPresented
 * flag goes up before the screen exists and comes down after the hosting controller is destroyed,
 * so the controller's lifetime is the closing signal. Each change goes to the manager, which
 * combines it with the pinned state to show or hide the button's window.
 */
#include "SecretMenuImplementation/Presentation.hpp"

#include "Brasko/Visibility.hpp"
#include "SecretMenuImplementation/KeyWindow.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace secretmenu {

namespace ui = platform::ui;

SecretMenuHostingController::SecretMenuHostingController(platform::swiftui::AnyView rootView,
                                                         std::function<void()> onDeinit)
    : HostingController(std::move(rootView)), onDeinit_(std::move(onDeinit)) {}

// The callback runs however the screen goes away, even when it was dropped without being shown. An
// empty callback is allowed.
SecretMenuHostingController::~SecretMenuHostingController() {
    if (onDeinit_) onDeinit_();
}

std::shared_ptr<SecretMenuHostingController> SecretMenuHostingController::fromArchive() {
    platform::fatalError("init(coder:) has not been implemented");
}

SecretMenuActivationObserver::SecretMenuActivationObserver(std::function<platform::swiftui::AnyView()> viewProvider,
                                                           ActivationStrategy strategy,
                                                           std::shared_ptr<platform::app::Application> application)
    : viewProvider(std::move(viewProvider)), strategy(strategy), application(std::move(application)) {}

// Adds one recognizer per entry of activationGestures to the key window of this moment. With no
// key window the recognizers are dropped and nothing is retried, so a window must be up before the
// call.
void SecretMenuActivationObserver::installGestures() {
    if (strategy != ActivationStrategy::default_) return;
    for (const auto& [touches, seconds] : activationGestures) {
        std::weak_ptr<SecretMenuActivationObserver> weak = weak_from_this();
        auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& r) {
            if (auto self = weak.lock()) self->didRequestActivation(r);
        });
        press->numberOfTouchesRequired = touches;
        press->minimumPressDuration = seconds;
        press->delegate = weak_from_this();
        if (ui::Window* window = keyWindow(*application)) window->addGestureRecognizer(press);
    }
}

void SecretMenuActivationObserver::didRequestActivation(ui::GestureRecognizer& recognizer) {
    // A long press reports several states during one hold; acting on began alone makes one request
    // per hold.
    if (recognizer.state() == ui::GestureRecognizerState::began) presentMenu();
}

bool SecretMenuActivationObserver::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
    auto* press = dynamic_cast<ui::LongPressGestureRecognizer*>(&recognizer);
    // Single-finger presses are refused, as are recognizers of other kinds, for which the cast
    // gives null.
    return press && press->numberOfTouchesRequired > 1;
}

void SecretMenuActivationObserver::presentMenu() {
    if (isMenuPresented) return;
    isMenuPresented = true;
    if (didUpdateSecretMenuVisibility) didUpdateSecretMenuVisibility(true);
    platform::swiftui::AnyView root = viewProvider ? viewProvider() : platform::swiftui::AnyView();
    std::weak_ptr<SecretMenuActivationObserver> weak = weak_from_this();
    auto screen = std::make_shared<SecretMenuHostingController>(std::move(root), [weak] {
        // The destructor runs this callback, so the state change waits for a later turn of the
        // main queue, outside the screen's teardown.
        platform::DispatchQueue::main().async([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->isMenuPresented = false;
            if (self->didUpdateSecretMenuVisibility) self->didUpdateSecretMenuVisibility(false);
        });
    });
    // Without a top controller nobody takes the screen: it is destroyed when this method returns,
    // and the queued block then marks the menu closed. Otherwise the flag would stay up and block
    // later openings.
    if (ui::ViewController* top = topViewController(*application)) top->present(std::move(screen), true);
}

void SecretMenuActivationObserver::presentShareSheet(const std::string& text) {
    ui::ViewController* top = topViewController(*application);
    if (!top) return;
    top->present(std::make_shared<ui::ActivityViewController>(std::vector<std::string>{text}), true);
}

namespace {

std::shared_ptr<SecretMenuPresentationManager>& sharedManager() {
    // The lambda runs once, on first use, so the reset hook is registered once; a reset empties
    // the pointer that this reference names.
    static std::shared_ptr<SecretMenuPresentationManager>& manager = []() -> auto& {
        static std::shared_ptr<SecretMenuPresentationManager> instance;
        platform::registerResetHook("secretmenu.presentationManager", [] { instance.reset(); });
        return instance;
    }();
    return manager;
}

}  // namespace

std::shared_ptr<SecretMenuPresentationManager> SecretMenuPresentationManager::shared() { return sharedManager(); }

void SecretMenuPresentationManager::setShared(std::shared_ptr<SecretMenuPresentationManager> manager) {
    sharedManager() = std::move(manager);
}

std::shared_ptr<SecretMenuPresentationManager> SecretMenuPresentationManager::make(
    std::shared_ptr<SecretMenuActivationObserver> activationObserver) {
    auto manager = std::make_shared<SecretMenuPresentationManager>();
    manager->activationObserver = std::move(activationObserver);
    // The manager holds the observer, which stores the callback below, so a strong capture would
    // form a cycle and keep both alive. The observer passed in must not be null.
    std::weak_ptr<SecretMenuPresentationManager> weak = manager;
    manager->activationObserver->didUpdateSecretMenuVisibility = [weak](bool visible) {
        if (auto self = weak.lock()) {
            self->isMenuVisible = visible;
            self->updateFabWindow();
        }
    };
    manager->fabManager->didToggleSecretMenuVisibility = [weak] {
        if (auto self = weak.lock()) self->activationObserver->presentMenu();
    };
    manager->fabManager->didToggleFABVisibility = [weak] {
        if (auto self = weak.lock()) {
            self->isFabPinned = !self->isFabPinned;
            self->updateFabWindow();
        }
    };
    return manager;
}

void SecretMenuPresentationManager::setFabPinned(bool pinned) {
    isFabPinned = pinned;
    updateFabWindow();
}

void SecretMenuPresentationManager::updateFabWindow() {
    // Pinned with the menu open gives true && !true, so the button hides; closing the menu brings
    // it back without a new pin.
    brasko::setVisible(*fabManager->window(), isFabPinned && !isMenuVisible);
}

}  // namespace secretmenu
