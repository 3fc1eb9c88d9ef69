/*
 * Keeps a stack of view controllers and shows the view of the top one together with a navigation
 * bar. Pushes, pops and wholesale replacements build the stack they want and hand it to
 * transition, which compares it with the current one, swaps it in and settles views, child
 * relations and callbacks. On screen, the settling waits in pending_ until finishTransition runs
 * it; off screen it runs at once. The container view's layout callback leads to layoutContent. The
 * bar and the container hold callbacks into the controller, so the destructor unhooks both.
 */
#include "platform/uikit/NavigationController.hpp"

#include <algorithm>

#include "MainThread.hpp"
#include "platform/uikit/ContainerView.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Screen.hpp"

namespace platform::ui {

namespace {
constexpr double kTransitionDuration = 0.3;
}

// The second half of a transition on screen. The call is null when the transition is not animated,
// because a block posted to the main queue gives back no handle to cancel.
struct NavigationController::Pending {
    std::function<void()> finish;
    std::shared_ptr<detail::ScheduledCall> call;
};

NavigationController::NavigationController() : bar_(std::make_shared<NavigationBar>()) {
    bar_->onBack = [this] { popViewController(true); };
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController() {
    if (root) setViewControllers({std::move(root)}, false);
}

// Both callbacks capture a raw this, and the bar and the container are held by shared_ptr, so
// either may outlive the controller. viewIfLoaded keeps the destructor from creating a view just
// to unhook it.
NavigationController::~NavigationController() {
    bar_->onBack = nullptr;
    if (auto* v = dynamic_cast<ContainerView*>(viewIfLoaded())) v->onLayout = nullptr;
}

void NavigationController::loadView() {
    auto container = std::make_shared<ContainerView>("LayoutContainerView");
    container->setFrame(Screen::bounds());
    container->onLayout = [this] { layoutContent(); };
    container->addSubview(bar_);
    setView(container);
}

void NavigationController::viewDidLoad() { ViewController::viewDidLoad(); }

NavigationBar& NavigationController::navigationBar() { return *bar_; }

// A presented controller covers the stack, so the topmost of the presented chain wins over the top
// of the stack.
ViewController* NavigationController::visibleViewController() const {
    if (presentedViewController()) return presentedViewController()->topmostPresented();
    return topViewController();
}

std::vector<ViewController*> NavigationController::childrenShownForAppearance() const {
    if (auto* top = topViewController()) return {top};
    return {};
}

bool NavigationController::isShowing() const {
    return appearanceState() == AppearanceState::appeared || appearanceState() == AppearanceState::appearing;
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
    return bar_->barStyle == BarStyle::black ? StatusBarStyle::lightContent : StatusBarStyle::defaultStyle;
}

// The bar's items mirror stack_ one for one and in the same order, so this has to follow a change
// of the stack.
void NavigationController::syncBar() {
    std::vector<std::shared_ptr<NavigationItem>> items;
    items.reserve(stack_.size());
    for (auto& c : stack_) items.push_back(c->navigationItemPtr());
    bar_->setItems(std::move(items));
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    detail::checkMainThread("NavigationController.push");
    if (!controller) return;
    // A controller can stand in the stack only once, since transition tells added from removed by
    // identity. Pushing one that is already there does nothing.
    if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    auto next = stack_;
    next.push_back(std::move(controller));
    transition(std::move(next), animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    detail::checkMainThread("NavigationController.pop");
    // The root cannot be popped: with one controller or none, nothing changes and the result is
    // null.
    if (stack_.size() <= 1) return nullptr;
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    transition(std::move(next), animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (stack_.size() <= 1) return {};
    std::vector<std::shared_ptr<ViewController>> popped(stack_.begin() + 1, stack_.end());
    transition({stack_.front()}, animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                        bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == controller; });
    // Nothing is popped when the target is not in the stack or is on top already. With A, B, C and
    // target A, the result is B, C and the new stack is A.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    transition(std::vector<std::shared_ptr<ViewController>>(stack_.begin(), it + 1), animated, false);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    detail::checkMainThread("NavigationController.setViewControllers");
    const bool isPush = controllers.empty() || stack_.empty() ||
                        std::find(stack_.begin(), stack_.end(), controllers.back()) == stack_.end();
    transition(std::move(controllers), animated, isPush);
}

// Moves pending_ out before running it, so a delegate that starts another transition from didShow
// finds none pending and cannot run this one twice. Cancelling the call matters when a new
// transition forces the end before the timer fires.
void NavigationController::finishTransition() {
    if (!pending_) return;
    auto p = std::move(pending_);
    pending_.reset();
    if (p->call) p->call->cancel();
    if (p->finish) p->finish();
}

void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> next, bool animated, bool isPush) {
    finishTransition();  // a transition still running ends first
    std::shared_ptr<ViewController> oldTop = stack_.empty() ? nullptr : stack_.back();
    std::shared_ptr<ViewController> newTop = next.empty() ? nullptr : next.back();
    // Membership decides these two lists, not position. Going from A, B, C to A, D gives removed
    // B, C and added D, with C as the old top and D as the new one.
    std::vector<std::shared_ptr<ViewController>> removed, added;
    for (auto& c : stack_)
        if (std::find(next.begin(), next.end(), c) == next.end()) removed.push_back(c);
    for (auto& c : next)
        if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) added.push_back(c);

    // Child relations change in two steps: the announcement and the moving flags are set here,
    // while didMove and removeFromParent wait for finish. In between, appearance callbacks can see
    // that a controller is on its way in or out.
    for (auto& c : added) {
        addChild(c);
        c->movingTo_ = true;
    }
    for (auto& c : removed) {
        c->willMove(nullptr);
        c->movingFrom_ = true;
    }
    stack_ = std::move(next);
    syncBar();

    const bool showing = isShowing() && isViewLoaded();
    // Taking a controller out of the middle of the stack leaves the top alone, so neither the
    // delegate nor the appearance methods are called for it.
    const bool topChanged = oldTop != newTop;
    auto del = delegate.lock();
    if (topChanged && newTop && del) del->willShow(*this, *newTop, animated);
    if (topChanged && showing) {
        if (newTop) newTop->loadViewIfNeeded();
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }
    if (isViewLoaded()) {
        layoutContent();
        viewIfLoaded()->setNeedsLayout();
    }
    // A tab bar controller above hides or shows its bar by the stack.
    if (parent() && parent()->viewIfLoaded()) parent()->viewIfLoaded()->setNeedsLayout();

    // Takes the controller as an argument instead of capturing it, so the delayed path can pass
    // one it has just locked. The captured shared pointers keep removed controllers alive until
    // their closing callbacks have run.
    auto finish = [oldTop, newTop, removed, added, topChanged, showing, animated](NavigationController* nav) {
        // The old top's view comes out only if that controller is no longer on top and its view
        // still hangs in this container; a view that has since moved elsewhere is left alone.
        if (oldTop && oldTop.get() != nav->topViewController() && oldTop->viewIfLoaded() &&
            oldTop->viewIfLoaded()->superview() == nav->viewIfLoaded()) {
            oldTop->viewIfLoaded()->removeFromSuperview();
        }
        if (topChanged && showing) {
            if (oldTop) oldTop->endAppearanceTransition();
            if (newTop) newTop->endAppearanceTransition();
        }
        for (auto& c : removed) {
            if (c->viewIfLoaded() && c->viewIfLoaded()->superview() == nav->viewIfLoaded())
                c->viewIfLoaded()->removeFromSuperview();
            c->removeFromParent();
            c->movingFrom_ = false;
        }
        for (auto& c : added) {
            c->didMove(nav);
            c->movingTo_ = false;
        }
        if (topChanged && newTop) {
            if (auto d = nav->delegate.lock()) d->didShow(*nav, *newTop, animated);
        }
    };
    (void)isPush;
    if (!showing) {
        finish(this);  // off screen (or still being made): no transition
        return;
    }
    // shared_from_this needs a shared_ptr owner, which does not exist during construction. The
    // constructor that takes a root can call transition only because the branch for an absent
    // screen returns before this point.
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    pending_ = std::make_shared<Pending>();
    pending_->finish = [weak, finish] {
        if (auto nav = weak.lock()) finish(nav.get());
    };
    auto run = [weak] {
        if (auto nav = weak.lock()) nav->finishTransition();
    };
    // Even without animation the end comes in a later turn of the main queue, not inside the
    // caller's push or pop. The comma expression posts the block and yields the null call.
    pending_->call = animated ? detail::scheduleUIActivity(kTransitionDuration, run)
                              : (detail::postToMain(run), nullptr);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    bar_->setHidden(hidden);
    if (isViewLoaded()) viewIfLoaded()->setNeedsLayout();
}

// An opaque bar shortens the content, while a translucent one lets it fill the bounds and passes
// the covered height as an inset. With a safe area top of 20 and a bar height of 44, barBottom is
// 64: in a height of 480, opaque gives the content 416 from y 64, translucent gives 480 with an
// inset of 64. A hidden bar makes barBottom 0.
void NavigationController::layoutContent() {
    View* root = viewIfLoaded();
    if (!root) return;
    const Rect b = root->bounds();
    const double top = root->safeAreaInsets().top;
    const double barHeight = bar_->barHeight();
    bar_->setFrame({0, top, b.width(), barHeight});
    bar_->setHidden(barHidden_);
    const double barBottom = barHidden_ ? 0 : top + barHeight;
    if (ViewController* t = topViewController()) {
        if (!barHidden_ && !bar_->isTranslucent) {
            placeChildView(*t, *root, {0, barBottom, b.width(), b.height() - barBottom}, {});
        } else {
            placeChildView(*t, *root, b, {barBottom, 0, 0, 0});
        }
        // Placing the content may put it above the bar, so the bar is raised again after each
        // placement.
        root->bringSubviewToFront(bar_.get());
    }
}

}  // namespace platform::ui
