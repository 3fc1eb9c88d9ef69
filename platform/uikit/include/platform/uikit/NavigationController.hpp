#pragma once
// A stack of controllers under a navigation bar. Push, pop and set change
// the stack (and the tree) at once; appearance callbacks follow the order of
// ViewController.hpp and end after the transition (0.3 s animated, the next
// main turn otherwise). The top controller's view fills the controller's
// view below a translucent bar (its safe area starts under the bar), or
// starts under an opaque bar.
#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::ui {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShow(NavigationController&, ViewController& controller, bool animated) {}
    virtual void didShow(NavigationController&, ViewController& controller, bool animated) {}
};

class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
    /// The top controller, or what it presents.
    ViewController* visibleViewController() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    /// Pops the top controller; null when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    std::weak_ptr<NavigationControllerDelegate> delegate;

    void loadView() override;
    void viewDidLoad() override;
    std::vector<ViewController*> childrenShownForAppearance() const override;
    StatusBarStyle preferredStatusBarStyle() const override;

protected:
    /// Lays out the bar and the top controller's view.
    void layoutContent();

private:
    void transition(std::vector<std::shared_ptr<ViewController>> next, bool animated, bool isPush);
    void finishTransition();
    void syncBar();
    bool isShowing() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    struct Pending;
    std::shared_ptr<Pending> pending_;
};

}  // namespace platform::ui
