#pragma once
// Tabs of controllers above a tab bar. Selecting a tab swaps the shown
// controller at once (will-appear and will-disappear now, did-appear and
// did-disappear on the next main turn). The selected controller's view fills
// the controller's view; its safe area ends above the tab bar. A navigation
// controller's stack hides the tab bar while a pushed controller asks for it.
// Tapping the selected tab of a navigation controller pops it to its root.
// The layout pass of the controller's view places the tab bar (default
// height, bottom edge) and the selected view before viewDidLayoutSubviews.
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/TabBar.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::ui {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelect(TabBarController&, ViewController& controller) { return true; }
    virtual void didSelect(TabBarController&, ViewController& controller) {}
};

class TabBarController : public ViewController {
public:
    TabBarController();
    ~TabBarController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    std::size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(const ViewController* controller);
    TabBar& tabBar();
    std::weak_ptr<TabBarControllerDelegate> delegate;

    void loadView() override;
    void viewDidLoad() override;
    std::vector<ViewController*> childrenShownForAppearance() const override;

private:
    void select(std::size_t index, bool fromTap);
    bool tabBarHiddenByStack() const;
    void layoutContent();
    void placeSelectedView();
    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::shared_ptr<TabBar> bar_;
    std::size_t selected_ = 0;
    bool hasSelection_ = false;
};

}  // namespace platform::ui
