#pragma once
// The floating menu button: a 50-point round "⚙️" button in a window of its
// own at alert level, above every screen while the menu is pinned and
// closed. A tap calls `didToggleSecretMenuVisibility`; the end of a long
// press calls `didToggleFABVisibility`; a one-finger drag moves it, its
// centre kept at least 25 points inside the screen. Touches outside the
// button go to the windows below. The presentation manager shows and hides
// the window (it starts hidden). Main thread only.
#include <functional>
#include <memory>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace secretmenu {

class SecretMenuFABContainerView final : public platform::ui::View {
public:
    /// Stops the process: the view is made in code only.
    static std::shared_ptr<SecretMenuFABContainerView> fromArchive();

    /// The container over `frame` with its button, drag, tap and long press.
    static std::shared_ptr<SecretMenuFABContainerView> make(platform::ui::Rect frame);
    explicit SecretMenuFABContainerView(platform::ui::Rect frame);

    /// The button's centre, in the view's coordinates.
    platform::ui::Point position;
    std::shared_ptr<platform::ui::Button> fab;
    std::function<void()> didToggleSecretMenuVisibility;
    std::function<void()> didToggleFABVisibility;

    void onFABLongPress(platform::ui::GestureRecognizer& recognizer);
    void move(platform::ui::PanGestureRecognizer& recognizer);

    platform::ui::View* hitTest(platform::ui::Point point, const platform::ui::Event* event = nullptr) override;
    void layoutSubviews() override;

private:
    void attachRecognizers();
};

class SecretMenuFABViewController final : public platform::ui::ViewController {
public:
    std::shared_ptr<SecretMenuFABContainerView> fabContainer;
    std::function<void()> didToggleSecretMenuVisibility;
    std::function<void()> didToggleFABVisibility;

    void viewDidLoad() override;
};

class SecretMenuFABContainerWindow final : public platform::ui::Window {
public:
    /// Transparent, at alert level.
    explicit SecretMenuFABContainerWindow(platform::ui::Rect frame);
    /// Only the button's frame belongs to the window.
    bool pointInside(platform::ui::Point point, const platform::ui::Event* event = nullptr) const override;
};

class FABVisibilityManager : public std::enable_shared_from_this<FABVisibilityManager> {
public:
    std::function<void()> didToggleSecretMenuVisibility;
    std::function<void()> didToggleFABVisibility;

    /// Made on first use over the main screen, hidden, and kept.
    const std::shared_ptr<SecretMenuFABContainerWindow>& window();
    bool hasWindow() const { return window_ != nullptr; }

private:
    std::shared_ptr<SecretMenuFABContainerWindow> window_;
};

}  // namespace secretmenu
