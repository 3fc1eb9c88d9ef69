#pragma once
// Opening and closing the developer menu over the application's screens.
//
// `SecretMenuActivationObserver` opens the menu: a three- or four-finger
// press held 2 seconds on the key window (strategy `default_`), `present`
// and a tap on the floating button all call `presentMenu`, which presents
// a new root view modally from the key window's top-most controller; a
// second request while the menu is open is ignored. The menu counts as
// closed once its hosting controller is destroyed (reported on a later main
// turn).
//
// `SecretMenuPresentationManager` mirrors the open state and keeps the
// floating button's window shown exactly while the button is pinned and
// the menu is closed. The live menu stores one in `shared()`.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SecretMenu/SecretMenu.hpp"
#include "SecretMenuImplementation/FloatingMenuButton.hpp"
#include "platform/swiftui/AnyView.hpp"
#include "platform/swiftui/HostingController.hpp"
#include "platform/uikit/GestureRecognizer.hpp"

namespace platform::app {
class Application;
}  // namespace platform::app

namespace secretmenu {

/// The menu's screen: calls `onDeinit` when it is destroyed.
class SecretMenuHostingController final : public platform::swiftui::HostingController {
public:
    SecretMenuHostingController(platform::swiftui::AnyView rootView, std::function<void()> onDeinit);
    ~SecretMenuHostingController() override;
    /// Stops the process: the controller is made in code only.
    static std::shared_ptr<SecretMenuHostingController> fromArchive();

private:
    std::function<void()> onDeinit_;
};

class SecretMenuActivationObserver final : public platform::ui::GestureRecognizerDelegate,
                                           public std::enable_shared_from_this<SecretMenuActivationObserver> {
public:
    using ActivationStrategy = SecretMenu::ActivationStrategy;
    /// The activation presses: (touches, seconds held), in order.
    static constexpr std::pair<int, double> activationGestures[] = {{3, 2.0}, {4, 2.0}};

    SecretMenuActivationObserver(std::function<platform::swiftui::AnyView()> viewProvider, ActivationStrategy strategy,
                                 std::shared_ptr<platform::app::Application> application);

    std::function<platform::swiftui::AnyView()> viewProvider;
    const ActivationStrategy strategy;
    const std::shared_ptr<platform::app::Application> application;
    /// True when the menu has been opened, false when it has closed.
    std::function<void(bool)> didUpdateSecretMenuVisibility;
    bool isMenuPresented = false;

    /// With `default_`, adds the activation presses to the key window (none
    /// when there is no key window).
    void installGestures();
    void didRequestActivation(platform::ui::GestureRecognizer& recognizer);
    void presentMenu();
    /// The share sheet with the text, over the top-most controller.
    void presentShareSheet(const std::string& text);

    bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
    bool shouldRecognizeSimultaneously(platform::ui::GestureRecognizer&, platform::ui::GestureRecognizer&) override {
        return true;
    }
};

class SecretMenuPresentationManager : public std::enable_shared_from_this<SecretMenuPresentationManager> {
public:
    /// Wires the observer's and the floating button's events to the manager.
    static std::shared_ptr<SecretMenuPresentationManager> make(
        std::shared_ptr<SecretMenuActivationObserver> activationObserver);

    /// The process-wide manager; empty until the live menu stores one (and
    /// in every new world).
    static std::shared_ptr<SecretMenuPresentationManager> shared();
    static void setShared(std::shared_ptr<SecretMenuPresentationManager> manager);

    bool isMenuVisible = false;
    bool isFabPinned = false;
    const std::shared_ptr<FABVisibilityManager> fabManager = std::make_shared<FABVisibilityManager>();
    std::shared_ptr<SecretMenuActivationObserver> activationObserver;

    /// The "Pin SecretMenu" switch.
    void setFabPinned(bool pinned);

private:
    void updateFabWindow();
};

}  // namespace secretmenu
