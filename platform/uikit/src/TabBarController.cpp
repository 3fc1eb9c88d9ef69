/*
 * Shows one of several child view controllers with a tab bar and keeps the bar, the selection and
 * the children's appearance calls in step. Taps arrive through the bar's onSelect and code through
 * the setters; both end in select(), while setViewControllers() replaces the whole list. Switching
 * tabs on screen begins the appearance transitions at once, swaps the views, and ends the
 * transitions in a later main-queue task. layoutContent() places the bar and placeSelectedView()
 * fits the selected tab's view to it.
 */
#include "platform/uikit/TabBarController.hpp"

#include <algorithm>

#include "MainThread.hpp"
#include "platform/uikit/ContainerView.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TabBarItem.hpp"

namespace platform::ui {

TabBarController::TabBarController() : bar_(std::make_shared<TabBar>()) {
    bar_->onSelect = [this](std::size_t i) { select(i, true); };
}

TabBarController::~TabBarController() {
    // The callbacks capture a raw this, and the bar or container can outlive the controller if
    // someone else holds them, so they are cut here.
    bar_->onSelect = nullptr;
    bar_->onLayout = nullptr;
    if (auto* v = dynamic_cast<ContainerView*>(viewIfLoaded())) v->onLayout = nullptr;
}

void TabBarController::loadView() {
    auto container = std::make_shared<ContainerView>("LayoutContainerView");
    container->setFrame(Screen::bounds());
    container->onLayout = [this] { layoutContent(); };
    container->addSubview(bar_);
    // A bar moved or resized after the controller's own layout (a subclass's
    // viewDidLayoutSubviews) moves the edge of the tab's screen with it.
    bar_->onLayout = [this] { placeSelectedView(); };
    setView(container);
}

void TabBarController::viewDidLoad() { ViewController::viewDidLoad(); }

TabBar& TabBarController::tabBar() { return *bar_; }

ViewController* TabBarController::selectedViewController() const {
    // The range check matters while setViewControllers() is exchanging the list, when selected_
    // may still point past the new end.
    return hasSelection_ && selected_ < tabs_.size() ? tabs_[selected_].get() : nullptr;
}

std::vector<ViewController*> TabBarController::childrenShownForAppearance() const {
    if (auto* s = selectedViewController()) return {s};
    return {};
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    detail::checkMainThread("TabBarController.setViewControllers");
    // Children get appearance calls just while this controller is itself appearing or on screen.
    const bool showing = appearanceState() == AppearanceState::appeared ||
                         appearanceState() == AppearanceState::appearing;
    ViewController* oldSelected = selectedViewController();
    // Holds the old selected controller to the end of the method: assigning tabs_ could free it,
    // and its address is still compared with the new selection below.
    std::shared_ptr<ViewController> keepOld;
    for (auto& t : tabs_)
        if (t.get() == oldSelected) keepOld = t;
    for (auto& t : tabs_) {
        // A controller in both lists keeps its parent and its loaded view.
        if (std::find(controllers.begin(), controllers.end(), t) != controllers.end()) continue;
        if (t.get() == oldSelected && showing) t->beginAppearanceTransition(false, false);
        if (t->viewIfLoaded() && t->viewIfLoaded()->superview() == viewIfLoaded()) t->viewIfLoaded()->removeFromSuperview();
        t->willMove(nullptr);
        t->removeFromParent();
        if (t.get() == oldSelected && showing) t->endAppearanceTransition();
    }
    tabs_ = std::move(controllers);
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& t : tabs_) {
        if (t->parent() != this) {
            addChild(t);
            t->didMove(this);
        }
        t->tabBarItem();
        items.push_back(t->tabBarItem_);
    }
    bar_->setItems(std::move(items));
    hasSelection_ = !tabs_.empty();
    // The index is kept when it still fits: index 3 in a list of two becomes 0.
    if (selected_ >= tabs_.size()) selected_ = 0;
    bar_->setSelectedIndex(hasSelection_ ? std::optional<std::size_t>(selected_) : std::nullopt);
    ViewController* now = selectedViewController();
    if (now && now != oldSelected && showing) {
        now->beginAppearanceTransition(true, false);
        std::weak_ptr<ViewController> weak = tabs_[selected_];
        // The weak pointer means a controller dropped before the task runs is neither kept alive
        // nor called.
        detail::postToMain([weak] {
            if (auto c = weak.lock()) c->endAppearanceTransition();
        });
    }
    if (isViewLoaded()) {
        layoutContent();
        viewIfLoaded()->setNeedsLayout();
    }
}

void TabBarController::setSelectedIndex(std::size_t index) { select(index, false); }

void TabBarController::setSelectedViewController(const ViewController* controller) {
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](auto& t) { return t.get() == controller; });
    if (it != tabs_.end()) select(std::size_t(it - tabs_.begin()), false);
}

void TabBarController::select(std::size_t index, bool fromTap) {
    detail::checkMainThread("TabBarController.select");
    if (index >= tabs_.size()) return;
    auto target = tabs_[index];
    auto del = delegate.lock();
    // The delegate can refuse a tap; it is not asked about selection from code.
    if (fromTap && del && !del->shouldSelect(*this, *target)) return;
    if (hasSelection_ && index == selected_) {
        if (fromTap) {
            // Tapping the current tab again pops its navigation stack to the root. Selecting the
            // same index from code does nothing.
            if (auto* nav = dynamic_cast<NavigationController*>(target.get())) nav->popToRootViewController(true);
            if (del) del->didSelect(*this, *target);
        }
        return;
    }
    std::shared_ptr<ViewController> old = hasSelection_ && selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
    const bool showing = appearanceState() == AppearanceState::appeared ||
                         appearanceState() == AppearanceState::appearing;
    // The new selection is stored before the transition calls, so code they run sees the new tab
    // through selectedViewController().
    selected_ = index;
    hasSelection_ = true;
    bar_->setSelectedIndex(index);
    if (showing) {
        if (old) old->beginAppearanceTransition(false, false);
        target->beginAppearanceTransition(true, false);
    }
    // Leaves alone a view that has since been moved to another parent.
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview() == viewIfLoaded())
        old->viewIfLoaded()->removeFromSuperview();
    if (isViewLoaded()) {
        layoutContent();
        viewIfLoaded()->setNeedsLayout();
    }
    if (showing) {
        std::weak_ptr<ViewController> wo = old, wn = target;
        detail::postToMain([wo, wn] {
            if (auto o = wo.lock()) o->endAppearanceTransition();
            if (auto n = wn.lock()) n->endAppearanceTransition();
        });
    }
    if (fromTap && del) del->didSelect(*this, *target);
}

bool TabBarController::tabBarHiddenByStack() const {
    auto* nav = dynamic_cast<NavigationController*>(selectedViewController());
    if (!nav) return false;
    const auto& stack = nav->viewControllers();
    // Starts at 1 because the root was not pushed. One flagged controller is enough, even with
    // unflagged ones above it.
    for (std::size_t i = 1; i < stack.size(); ++i)
        if (stack[i]->hidesBottomBarWhenPushed) return true;
    return false;
}

void TabBarController::layoutContent() {
    View* root = viewIfLoaded();
    if (!root) return;
    const Rect b = root->bounds();
    const double height = TabBar::defaultHeight();
    const bool hidden = tabBarHiddenByStack();
    bar_->setFrame({0, b.height() - height, b.width(), height});
    bar_->setHidden(hidden);
    // Called directly as well as through the bar's onLayout, because an unchanged bar frame may
    // bring no new layout of the bar.
    placeSelectedView();
}

void TabBarController::placeSelectedView() {
    View* root = viewIfLoaded();
    ViewController* s = selectedViewController();
    if (!root || !s) return;
    const Rect b = root->bounds();
    // The tab's screen ends where an opaque bar begins (the bar as it stands:
    // a subclass may have given it another height); under a translucent bar
    // it runs to the bottom with the bar's height as a safe-area inset.
    const double barTop = std::clamp(bar_->frame().origin.y, 0.0, b.height());
    if (bar_->isHidden()) {
        placeChildView(*s, *root, b, {});
    } else if (!bar_->isTranslucent) {
        placeChildView(*s, *root, {0, 0, b.width(), barTop}, {});
    } else {
        placeChildView(*s, *root, b, {0, 0, b.height() - barTop, 0});
    }
    // The tab's view must not end up covering the bar, so the bar is raised again after each
    // placement.
    root->bringSubviewToFront(bar_.get());
}

}  // namespace platform::ui
