#pragma once
// A window: the root of a view tree, with a root view controller, a level
// (normal below status bar below alert) and the key-window role. Windows
// start hidden; `makeKeyAndVisible` shows one and makes it key. Visible
// windows stack by level, then by the order they were shown.
#include <memory>
#include <vector>

#include "platform/uikit/View.hpp"

namespace platform::ui {

class ViewController;

using WindowLevel = double;

namespace WindowLevels {
inline constexpr WindowLevel normal = 0;
inline constexpr WindowLevel statusBar = 1000;
inline constexpr WindowLevel alert = 2000;
}  // namespace WindowLevels

class Window : public View {
public:
    /// A window covering the main screen.
    Window();
    explicit Window(Rect frame);
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    /// Replaces the root: its view fills the window; on a visible window the
    /// old root disappears and the new one appears.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    void makeKeyAndVisible();
    void makeKey();
    bool isKeyWindow() const;
    virtual void becomeKey() {}
    virtual void resignKey() {}

    WindowLevel windowLevel() const { return level_; }
    void setWindowLevel(WindowLevel level) { level_ = level; }

    /// The controller at the top of the root's presentations (the root when
    /// it presents nothing), or null without a root.
    ViewController* topmostPresentedViewController() const;

    /// The key window, or null. When the key window is hidden or goes, the
    /// window key before it (if still shown) is key again.
    static Window* keyWindow();
    /// Visible windows, back to front.
    static std::vector<Window*> visibleWindows();
    /// Every window that exists, in the order they were made.
    static std::vector<Window*> allWindows();

    Window* asWindow() override { return this; }
    const Window* asWindow() const override { return this; }
    std::string dumpClassName() const override { return "Window"; }
    void appendDumpDetails(std::string& out) const override;

protected:
    void didChangeHidden() override;
    void layoutSubviews() override;

private:
    friend class ViewController;
    void showRoot(bool appearing);
    void restorePreviousKey();
    std::shared_ptr<ViewController> root_;
    WindowLevel level_ = WindowLevels::normal;
    std::uint64_t shownOrder_ = 0;
};

}  // namespace platform::ui
