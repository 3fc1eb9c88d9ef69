#pragma once
// The headless view controller: a lazily loaded view, the appearance life
// cycle, containment, modal presentation and dismissal.
//
// Life cycle: `loadView` then `viewDidLoad` run once, the first time the
// view is asked for. Appearance callbacks run in the platform's order and
// never twice in a row: will-appear, did-appear, will-disappear,
// did-disappear. When one controller replaces another (push, pop,
// presentation, dismissal, tab switch, root change) the order is: the old
// one's will-disappear, the new one's will-appear, then after the
// transition the old one's did-disappear and the new one's did-appear.
// "After the transition" is 0.3 s of platform time when animated and a
// later turn of the main executor when not (the completion runs then too).
//
// Presentation: `present` shows a controller above the topmost ancestor of
// the receiver (its presentation context); `fullScreen` (and
// `currentContext`) hide the presenter, which disappears and, on dismissal,
// appears again; sheets, over-full-screen styles and alerts leave the
// presenter on screen with no appearance callbacks, as on the platform.
// `automatic` is a page sheet from OS 13 (device profile) and full screen
// before. Presenting while already presenting or during a transition, and
// dismissing during a transition, are ignored with a console warning.
//
// Containers forward appearance to the children they show; a child whose
// view a plain parent adds to a visible hierarchy gets its callbacks when
// the view enters or leaves the window.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Responder.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class ViewControllerTransitioningDelegate;
class Window;

enum class ModalPresentationStyle {
    automatic = -2,
    none = -1,
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    custom = 4,
    overFullScreen = 5,
    overCurrentContext = 6,
    popover = 7,
};

enum class ModalTransitionStyle { coverVertical = 0, flipHorizontal = 1, crossDissolve = 2, partialCurl = 3 };

enum class StatusBarStyle { defaultStyle = 0, lightContent = 1, darkContent = 3 };

enum class AppearanceState { disappeared, appearing, appeared, disappearing };

class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;

    // --- View --------------------------------------------------------------
    /// The view, loaded on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    View* viewIfLoaded() const { return view_.get(); }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded();
    /// Replaces the view (as assigning `view` in loadView does).
    void setView(std::shared_ptr<View> view);

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void traitCollectionDidChange(const TraitCollection& previous) {}
    virtual void didReceiveMemoryWarning() {}
    UserInterfaceStyle overrideUserInterfaceStyle = UserInterfaceStyle::unspecified;

    AppearanceState appearanceState() const { return appearance_; }
    /// Moves the appearance state and calls will-appear or will-disappear
    /// (nothing when the state already goes that way); forwards to the
    /// children this controller shows.
    void beginAppearanceTransition(bool appearing, bool animated);
    /// Calls did-appear or did-disappear for a transition begun before.
    void endAppearanceTransition();
    /// The children that receive forwarded appearance callbacks.
    virtual std::vector<ViewController*> childrenShownForAppearance() const;

    // --- Titles and items --------------------------------------------------
    const std::string& title() const { return title_; }
    /// Also names the navigation item and the tab item when they have no
    /// title of their own.
    void setTitle(std::string title);
    NavigationItem& navigationItem();
    std::shared_ptr<NavigationItem> navigationItemPtr();
    TabBarItem& tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item);
    bool hidesBottomBarWhenPushed = false;
    /// The nearest navigation controller up the parent chain.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // --- Containment -------------------------------------------------------
    ViewController* parent() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    /// Adds a child (calls willMove(this) on it; the caller calls didMove).
    void addChild(std::shared_ptr<ViewController> child);
    /// Removes this controller from its parent (calls didMove(nullptr)).
    void removeFromParent();
    virtual void willMove(ViewController* toParent) {}
    virtual void didMove(ViewController* toParent) {}
    bool isMovingToParent() const { return movingTo_; }
    bool isMovingFromParent() const { return movingFrom_; }

    // --- Presentation --------------------------------------------------------
    void present(std::shared_ptr<ViewController> controller, bool animated,
                 std::function<void()> completion = {});
    /// Dismisses what this controller presents or, when it presents
    /// nothing, this controller from its presenter.
    virtual void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::automatic;
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::coverVertical;
    bool isModalInPresentation = false;
    bool definesPresentationContext = false;
    std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate;
    /// The style `automatic` stands for on this device.
    ModalPresentationStyle effectivePresentationStyle() const;
    /// The controller at the top of this one's chain of presentations.
    ViewController* topmostPresented();

    // --- Status bar and safe area -----------------------------------------
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::defaultStyle; }
    virtual bool prefersStatusBarHidden() const { return false; }
    void setNeedsStatusBarAppearanceUpdate() { ++statusBarUpdates_; }
    int statusBarAppearanceUpdates() const { return statusBarUpdates_; }
    EdgeInsets additionalSafeAreaInsets() const { return additionalSafeArea_; }
    void setAdditionalSafeAreaInsets(EdgeInsets insets);

    /// The window the view is in, or null.
    Window* window() const;
    /// "ClassName" plus " \"title\"" when titled: for dumps and warnings.
    std::string describe() const;

    Responder* nextResponder() const override;

protected:
    /// Gives a view to a container's child: sets frame and safe-area extras.
    static void placeChildView(ViewController& child, View& container, Rect frame, EdgeInsets extra);

private:
    friend class NavigationController;
    friend class TabBarController;
    friend class Window;
    friend class PresentationManager;
    friend class View;
    void viewMovedToWindow(Window* window);

    std::shared_ptr<View> view_;
    bool loading_ = false;
    AppearanceState appearance_ = AppearanceState::disappeared;
    bool lastAnimated_ = false;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    bool movingTo_ = false;
    bool movingFrom_ = false;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    /// The view that was editing under this screen when it was presented,
    /// given the keyboard back when this screen is dismissed.
    std::weak_ptr<View> restoredFirstResponder_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool transitioning_ = false;
    int statusBarUpdates_ = 0;
    EdgeInsets additionalSafeArea_;
    // Presentation record of a presented controller.
    std::shared_ptr<View> presentationContainer_;
    ModalPresentationStyle shownStyle_ = ModalPresentationStyle::fullScreen;
    std::shared_ptr<View> hiddenHost_;        // the presenter's view taken off screen
    std::shared_ptr<void> activeTransition_;  // a custom transition in progress
};

}  // namespace platform::ui
