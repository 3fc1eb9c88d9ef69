/*
 * Runs the life of a view controller: lazy view loading, appearance callbacks, parent and child
 * links, and modal presentation. Calls to present and dismiss first find the controller that
 * really presents and refuse conflicting requests, then hand over to PresentationManager, which
 * builds the container, starts the appearance changes and runs the transition. Its finishing
 * closure ends the appearance changes and clears the state flags, on a later main turn or when a
 * custom animator reports completion. The presenter owns what it presents, while links back to
 * parents and presenters are raw pointers that must be cleared when either side goes away.
 */
#include "platform/uikit/ViewController.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "InteractiveAnimations.hpp"
#include "MainThread.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/ContainerView.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/TabBarItem.hpp"
#include "platform/uikit/ViewControllerTransitioning.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {

namespace {
// Used when an animated transition has no custom animator; nothing moves, but the finish is
// delayed by this long.
constexpr double kChildTransitionDuration = 0.3;

void warn(const std::string& text) { console::print(text); }

std::string tag(const ViewController& c) { return "<" + c.className() + ">"; }

// Parses the leading digits, so "13.4" gives 13. Text without a leading number makes stoi throw
// and counts as 0, which callers treat as an old system.
int majorVersion(const std::string& version) {
    try {
        return std::stoi(version);
    } catch (...) {
        return 0;
    }
}
}  // namespace

// --- Presentation -------------------------------------------------------------

class TransitionContext final : public ViewControllerContextTransitioning {
public:
    // These pointers do not own anything; the finishing closure and the controllers keep the
    // objects alive.
    ViewController* from = nullptr;
    ViewController* to = nullptr;
    View* container = nullptr;
    bool animated = true;
    bool interactive = false;
    bool cancelled = false;
    bool completed = false;
    std::shared_ptr<detail::HeldAnimations> held;
    // Stays null when the interaction object is of another class. Finishing and cancelling then
    // assume progress 0 and speed 1.
    PercentDrivenInteractiveTransition* percent = nullptr;
    std::function<void(bool)> onComplete;

    ViewController* viewController(TransitionContextKey key) const override {
        return key == TransitionContextKey::from ? from : to;
    }
    View* view(TransitionContextKey key) const override {
        // Uses the view only if it is loaded, so asking for it does not trigger loading.
        ViewController* c = viewController(key);
        return c ? c->viewIfLoaded() : nullptr;
    }
    View& containerView() const override { return *container; }
    bool isAnimated() const override { return animated; }
    bool isInteractive() const override { return interactive; }
    bool transitionWasCancelled() const override { return cancelled; }
    Rect initialFrame(const ViewController& c) const override {
        return c.viewIfLoaded() ? c.viewIfLoaded()->frame() : Rect{};
    }
    // Just the incoming controller has a final frame, the full container. An outgoing one gets an
    // empty rectangle.
    Rect finalFrame(const ViewController& c) const override {
        if (&c == to) return container ? container->bounds() : Rect{};
        return {};
    }
    // Ends the transition once; further calls are ignored, so an animator may report completion
    // twice without running the finish step again.
    void completeTransition(bool didComplete) override {
        if (completed) return;
        completed = true;
        // Detaches the driver before the context goes away, so late update or finish calls on it
        // do nothing. The comparison leaves a driver alone that has already moved on to another
        // context.
        if (percent && percent->context_ == this) percent->context_ = nullptr;
        if (onComplete) onComplete(didComplete);
    }
    void updateInteractiveTransition(double p) override {
        if (percent) percent->percent_ = std::clamp(p, 0.0, 1.0);
    }
    // Lets the held animations run out from the current progress. It does not complete the
    // transition; that still needs a call to completeTransition, usually from the animator's own
    // completion.
    void finishInteractiveTransition() override {
        interactive = false;
        if (held) held->finish(percent ? percent->percent_ : 0, percent ? percent->completionSpeed : 1);
    }
    void cancelInteractiveTransition() override {
        // Set before the held animations are released, so that an animator completion can read
        // transitionWasCancelled and report the right result.
        cancelled = true;
        interactive = false;
        if (held) held->cancel(percent ? percent->percent_ : 0, percent ? percent->completionSpeed : 1);
    }
};

void PercentDrivenInteractiveTransition::startInteractiveTransition(ViewControllerContextTransitioning& context) {
    context_ = &context;
    percent_ = 0;
}

// Progress is limited to 0 through 1 and kept even without a context, though starting a transition
// sets it back to 0.
void PercentDrivenInteractiveTransition::update(double percentComplete) {
    percent_ = std::clamp(percentComplete, 0.0, 1.0);
    if (context_) context_->updateInteractiveTransition(percent_);
}

void PercentDrivenInteractiveTransition::finish() {
    if (context_) context_->finishInteractiveTransition();
}

void PercentDrivenInteractiveTransition::cancel() {
    if (context_) context_->cancelInteractiveTransition();
}

class PresentationManager {
public:
    // For these styles the presenter's view leaves the window once the transition is over and must
    // be put back on dismissal. With the others it stays in place underneath.
    static bool hidesPresenter(ModalPresentationStyle s) {
        return s == ModalPresentationStyle::fullScreen || s == ModalPresentationStyle::currentContext;
    }
    static bool isSheet(ModalPresentationStyle s) {
        return s == ModalPresentationStyle::pageSheet || s == ModalPresentationStyle::formSheet ||
               s == ModalPresentationStyle::popover;
    }

    // The view that shows `c` in the window: the root's view, or the
    // container of a presented controller.
    static std::shared_ptr<View> hostOf(ViewController& c) {
        // A controller that is itself presented is shown through its container, so that is what
        // must be hidden, not its bare view. The result is null if neither exists.
        if (c.presentationContainer_) return c.presentationContainer_;
        return c.view_;
    }

    // Runs `finish` after the transition: a custom animator's completion, or
    // the fixed time (animated) or the next main turn.
    static void run(ViewController& transitioning, std::shared_ptr<ViewControllerTransitioningDelegate> delegate,
                    bool presenting, ViewController& from, ViewController& to, View& container, bool animated,
                    std::function<void(bool)> finish) {
        std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
        if (delegate) {
            // The delegate is asked with the presented controller in both directions: when
            // dismissing, that is the one being left.
            animator = presenting ? delegate->animationControllerForPresented(to, from)
                                  : delegate->animationControllerForDismissed(from);
        }
        // Without an animator, or when not animated, finish still runs later and never inside the
        // call, so callers see the same order either way.
        if (!animator || !animated) {
            auto done = [finish] { finish(true); };
            if (animated) detail::scheduleUIActivity(kChildTransitionDuration, done);
            else detail::postToMain(done);
            return;
        }
        auto context = std::make_shared<TransitionContext>();
        context->from = &from;
        context->to = &to;
        context->container = &container;
        context->animated = animated;
        ViewController* owner = &transitioning;
        // Capturing the animator keeps it alive until the transition ends. The owner's state is
        // settled by finish before animationEnded runs.
        context->onComplete = [finish, animator, owner](bool didComplete) {
            finish(didComplete);
            animator->animationEnded(didComplete);
            // The context ends with the transition (after this call returns).
            detail::postToMain([keep = owner->activeTransition_] { (void)keep; });
            owner->activeTransition_.reset();
        };
        // Must be stored before the animator starts, because the animator may complete at once and
        // the closure above reads this field.
        transitioning.activeTransition_ = context;
        std::shared_ptr<ViewControllerInteractiveTransitioning> interaction;
        if (delegate) {
            interaction = presenting ? delegate->interactionControllerForPresentation(*animator)
                                     : delegate->interactionControllerForDismissal(*animator);
        }
        if (interaction) {
            context->interactive = true;
            // Collects the animations started by the animator, which then wait for finish or
            // cancel instead of running on the clock.
            context->held = std::make_shared<detail::HeldAnimations>();
            context->percent = dynamic_cast<PercentDrivenInteractiveTransition*>(interaction.get());
            // Attaches the driver and resets its progress before any animation is declared.
            interaction->startInteractiveTransition(*context);
            if (context->percent) context->percent->duration_ = animator->transitionDuration(context.get());
            // Holding applies just while animateTransition runs; animations started later run
            // normally.
            detail::setHoldingAnimations(context->held.get());
            try {
                animator->animateTransition(*context);
            } catch (...) {
                // If this stayed set after an exception, unrelated animations would be held as
                // well.
                detail::setHoldingAnimations(nullptr);
                throw;
            }
            detail::setHoldingAnimations(nullptr);
        } else {
            animator->animateTransition(*context);
        }
    }

    // Expects the caller to have checked that the presenter is in a window, is idle and presents
    // nothing yet.
    static void present(ViewController& presenter, std::shared_ptr<ViewController> vc, bool animated,
                        std::function<void()> completion) {
        Window* window = presenter.window();
        const ModalPresentationStyle style = vc->effectivePresentationStyle();
        presenter.presented_ = vc;
        vc->presenting_ = &presenter;
        // Remembered so that dismissal undoes what was really shown, even if the controller's
        // style property is changed in between.
        vc->shownStyle_ = style;
        vc->beingPresented_ = true;
        presenter.transitioning_ = vc->transitioning_ = true;
        vc->loadViewIfNeeded();

        const Rect bounds = window->bounds();
        auto container = std::make_shared<ContainerView>("TransitionView");
        container->setFrame(bounds);
        container->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
        auto view = vc->view();
        if (isSheet(style)) {
            auto dimming = std::make_shared<ContainerView>("DimmingView");
            dimming->setFrame(bounds);
            dimming->setBackgroundColor(Color::white(0, 0.4));
            container->addSubview(dimming);
            // The sheet starts 10 below the safe area and reaches the bottom: with an inset of 47
            // and a height of 844 it sits at 57 and is 787 high.
            const double top = Screen::safeAreaInsets().top + 10;
            view->setFrame({0, top, bounds.width(), bounds.height() - top});
        } else {
            view->setFrame(bounds);
        }
        view->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
        vc->presentationContainer_ = container;

        const bool hides = hidesPresenter(style);
        // Appearance starts before the view enters the window. Children shown in it are then
        // already appearing, so viewMovedToWindow does not send them a second set of callbacks.
        vc->beginAppearanceTransition(true, animated);
        if (hides) presenter.beginAppearanceTransition(false, animated);
        container->addSubview(view);
        const auto& top = window->subviews();
        // Finds the first window subview that must stay above presentations and inserts the
        // container relative to it. With none, the container is simply added last.
        const auto overlay = std::find_if(top.begin(), top.end(), [](const auto& v) { return v->staysAbovePresentations; });
        if (overlay != top.end()) {
            window->insertSubview(container, overlay->get());
        } else {
            window->addSubview(container);
        }

        std::weak_ptr<ViewController> weakVc = vc;
        ViewController* presenterPtr = &presenter;
        // The raw presenter pointer may be used just while this weak pointer can be locked.
        auto presenterAlive = std::weak_ptr<Responder>(presenter.weak_from_this());
        run(*vc, vc->transitioningDelegate.lock(), true, presenter, *vc, *container, animated,
            [weakVc, presenterPtr, presenterAlive, hides, completion](bool) {
                auto vc = weakVc.lock();
                auto presenterKeep = presenterAlive.lock();
                if (!vc) return;
                // The presenter's view is taken out after the transition, not before, so it stays
                // visible behind the incoming one. The presented controller keeps it for the
                // dismissal.
                if (hides && presenterKeep) {
                    if (auto host = hostOf(*presenterPtr); host && host->superview()) {
                        vc->hiddenHost_ = host;
                        host->removeFromSuperview();
                    }
                }
                // The flags are cleared after the callbacks, so viewDidAppear can still see that
                // it is being presented. The completion comes last and may therefore start another
                // presentation.
                vc->endAppearanceTransition();
                if (hides && presenterKeep) presenterPtr->endAppearanceTransition();
                vc->beingPresented_ = false;
                vc->transitioning_ = false;
                if (presenterKeep) presenterPtr->transitioning_ = false;
                if (completion) completion();
            });
    }

    // Removes everything presented above the target in one go. The target must be presenting
    // something, as the chain's ends are read without a check.
    static void dismiss(ViewController& target, bool animated, std::function<void()> completion) {
        std::vector<std::shared_ptr<ViewController>> chain;
        // Ordered from the nearest to the topmost: if A presents B and B presents C, dismissing on
        // A gives B, C. Just C is animated.
        for (auto p = target.presented_; p; p = p->presented_) chain.push_back(p);
        auto first = chain.front();
        auto top = chain.back();
        // The first link decides whether the target was hidden; the styles higher up concern other
        // presenters.
        const bool hides = hidesPresenter(first->shownStyle_);
        Window* window = top->presentationContainer_ ? top->presentationContainer_->window() : nullptr;

        for (auto& c : chain) c->beingDismissed_ = true;
        target.transitioning_ = true;
        for (auto& c : chain) c->transitioning_ = true;
        top->beginAppearanceTransition(false, animated);
        if (hides) {
            if (first->hiddenHost_ && window) {
                // The target's view returns before the animation, so there is something to reveal.
                // Its frame is set anew because the window may have changed size meanwhile.
                window->insertSubview(first->hiddenHost_, top->presentationContainer_.get(), false);
                first->hiddenHost_->setFrame(window->bounds());
            }
            first->hiddenHost_.reset();
            // Comes after the view is back in the window. Until here the target counts as
            // disappeared, so viewMovedToWindow leaves its children alone and this call starts
            // them.
            target.beginAppearanceTransition(true, animated);
        }

        auto targetAlive = std::weak_ptr<Responder>(target.weak_from_this());
        ViewController* targetPtr = &target;
        View& container = top->presentationContainer_ ? *top->presentationContainer_ : *top->view();
        run(*top, top->transitioningDelegate.lock(), false, *top, target, container, animated,
            [chain, targetAlive, targetPtr, hides, completion](bool didComplete) {
                auto targetKeep = targetAlive.lock();
                auto first = chain.front();
                auto top = chain.back();
                // Reverses the appearance changes without animation and hides the target's view
                // again if it was hidden before. The links between the controllers remain, so a
                // later dismissal can try again, and the completion is not called.
                if (!didComplete) {
                    // Cancelled: the presented controller stays.
                    top->beginAppearanceTransition(true, false);
                    top->endAppearanceTransition();
                    if (hides && targetKeep) {
                        targetPtr->beginAppearanceTransition(false, false);
                        targetPtr->endAppearanceTransition();
                        if (auto host = hostOf(*targetPtr); host && host->superview()) {
                            first->hiddenHost_ = host;
                            host->removeFromSuperview();
                        }
                    }
                    for (auto& c : chain) c->beingDismissed_ = c->transitioning_ = false;
                    if (targetKeep) targetPtr->transitioning_ = false;
                    return;
                }
                // Goes from the topmost down. Each view is also taken out of its container, which
                // leaves it free to be presented again; a view that has moved elsewhere is not
                // touched.
                for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                    auto& c = *it;
                    if (c->presentationContainer_) c->presentationContainer_->removeFromSuperview();
                    if (c->view_ && c->view_->superview() == c->presentationContainer_.get())
                        c->view_->removeFromSuperview();
                    c->presentationContainer_.reset();
                    c->hiddenHost_.reset();
                }
                // Runs before the links and flags are cleared, so viewDidDisappear can still see
                // the presenter and the dismissal in progress.
                top->endAppearanceTransition();
                if (hides && targetKeep) targetPtr->endAppearanceTransition();
                for (auto& c : chain) {
                    c->beingDismissed_ = c->transitioning_ = false;
                    c->presenting_ = nullptr;
                    // Cutting these links cannot destroy a controller mid-loop, because the
                    // captured chain still owns them all.
                    c->presented_.reset();
                }
                if (targetKeep) {
                    targetPtr->transitioning_ = false;
                    targetPtr->presented_.reset();
                }
                if (completion) completion();
            });
    }
};

// --- ViewController -----------------------------------------------------------

ViewController::ViewController() { detail::checkMainThread("ViewController.init"); }

// Children, a presented controller and the view can outlive this object through other owners, so
// their raw pointers back to it are cleared. The view is skipped if another controller has taken
// it over.
ViewController::~ViewController() {
    for (auto& c : children_) c->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    loadViewIfNeeded();
    return view_;
}

void ViewController::loadViewIfNeeded() {
    // The loading flag stops recursion when loadView itself asks for the view; that inner request
    // gets whatever is set so far, possibly null.
    if (view_ || loading_) return;
    detail::checkMainThread("ViewController.loadView");
    loading_ = true;
    loadView();
    // Covers an override of loadView that sets no view.
    if (!view_) setView(std::make_shared<View>(Screen::bounds()));
    // Cleared before viewDidLoad, which can use the view freely as it is now set. If the view is
    // later set to null, the next request loads again and calls viewDidLoad again.
    loading_ = false;
    viewDidLoad();
}

void ViewController::setView(std::shared_ptr<View> view) {
    // Checks ownership first, since the old view may already belong to another controller.
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->controller_ = this;
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::bounds())); }

// Repeating a call in the same direction does nothing, but a change may be reversed halfway: a
// disappearing controller can go straight to appearing, as a cancelled dismissal does.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == AppearanceState::appearing || appearance_ == AppearanceState::appeared) return;
        appearance_ = AppearanceState::appearing;
        loadViewIfNeeded();
        lastAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::disappearing || appearance_ == AppearanceState::disappeared) return;
        appearance_ = AppearanceState::disappearing;
        lastAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children follow after the parent's own callback, and take the same direction and animated
    // flag.
    for (ViewController* child : childrenShownForAppearance()) child->beginAppearanceTransition(appearing, animated);
}

// Finishes whichever change is under way, reusing its animated flag. Without one it does nothing,
// so an extra call is harmless.
void ViewController::endAppearanceTransition() {
    if (appearance_ == AppearanceState::appearing) {
        appearance_ = AppearanceState::appeared;
        viewDidAppear(lastAnimated_);
    } else if (appearance_ == AppearanceState::disappearing) {
        appearance_ = AppearanceState::disappeared;
        viewDidDisappear(lastAnimated_);
    } else {
        return;
    }
    for (ViewController* child : childrenShownForAppearance()) child->endAppearanceTransition();
}

// Leaves out children whose view is not loaded or not inside this view, such as a tab that is not
// selected.
std::vector<ViewController*> ViewController::childrenShownForAppearance() const {
    std::vector<ViewController*> out;
    if (!view_) return out;
    for (auto& c : children_)
        if (c->view_ && c->view_->isDescendant(view_.get())) out.push_back(c.get());
    return out;
}

void ViewController::viewMovedToWindow(Window* window) {
    // A child whose view a plain parent put on (or took off) the screen.
    if (!parent_) return;
    const bool parentShown = parent_->appearance_ == AppearanceState::appeared ||
                             parent_->appearance_ == AppearanceState::appearing;
    // Reacts just from a settled state. A child already appearing or disappearing is being driven
    // by its container, and a second set of callbacks here would clash with that.
    if (window && parentShown && appearance_ == AppearanceState::disappeared) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!window && appearance_ == AppearanceState::appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    // Creates the navigation item if needed, while the tab bar item is updated only if it exists;
    // tabBarItem() picks up the title when it makes one.
    navigationItem().setTitle(title_);
    if (tabBarItem_) tabBarItem_->setTitle(title_);
}

NavigationItem& ViewController::navigationItem() { return *navigationItemPtr(); }

std::shared_ptr<NavigationItem> ViewController::navigationItemPtr() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>();
        if (!title_.empty()) navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

TabBarItem& ViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>();
        if (!title_.empty()) tabBarItem_->setTitle(title_);
    }
    return *tabBarItem_;
}

// The new item keeps its own title until setTitle is called again. After null, the next
// tabBarItem() call makes a fresh one.
void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }

NavigationController* ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller does not find itself, and the
    // nearest one wins.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* tabs = dynamic_cast<TabBarController*>(p)) return tabs;
    return nullptr;
}

// A child has one parent, so it leaves its old one first. The child's didMove is not called here,
// unlike in removeFromParent, and its view is not added.
void ViewController::addChild(std::shared_ptr<ViewController> child) {
    if (!child || child.get() == this) return;
    if (child->parent_ == this) return;
    if (child->parent_) child->removeFromParent();
    child->willMove(this);
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void ViewController::removeFromParent() {
    if (!parent_) return;
    ViewController* parent = parent_;
    auto it = std::find_if(parent->children_.begin(), parent->children_.end(),
                           [&](auto& c) { return c.get() == this; });
    // The parent's list may hold the last reference, so this one keeps the object alive through
    // didMove.
    std::shared_ptr<ViewController> keep = it != parent->children_.end() ? *it : nullptr;
    if (it != parent->children_.end()) parent->children_.erase(it);
    parent_ = nullptr;
    didMove(nullptr);
}

ModalPresentationStyle ViewController::effectivePresentationStyle() const {
    if (modalPresentationStyle != ModalPresentationStyle::automatic) return modalPresentationStyle;
    // Decided by the device profile: "12.4" gives full screen, "13.0" a page sheet. Because
    // unreadable versions count as 0, they also give full screen.
    return majorVersion(deviceProfile().systemVersion) >= 13 ? ModalPresentationStyle::pageSheet
                                                              : ModalPresentationStyle::fullScreen;
}

ViewController* ViewController::topmostPresented() {
    ViewController* c = this;
    while (c->presented_) c = c->presented_.get();
    return c;
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
    detail::checkMainThread("ViewController.present");
    if (!controller) return;
    // Climbs to the root or to the nearest ancestor that defines a presentation context, so the
    // presenter is often not the controller that was called. A request refused below logs a
    // warning and drops its completion.
    ViewController* presenter = this;
    while (presenter->parent_ && !presenter->definesPresentationContext) presenter = presenter->parent_;
    if (controller->presenting_ || controller.get() == presenter) {
        warn(fmt::format("Application tried to present modally a view controller {} that is already being presented.",
                         tag(*controller)));
        return;
    }
    if (presenter->presented_) {
        warn(fmt::format("Warning: Attempt to present {} on {} which is already presenting {}", tag(*controller),
                         tag(*presenter), tag(*presenter->presented_)));
        return;
    }
    if (presenter->transitioning_) {
        warn(fmt::format("Warning: Attempt to present {} on {} while a presentation is in progress!",
                         tag(*controller), tag(*presenter)));
        return;
    }
    if (!presenter->window()) {
        warn(fmt::format("Warning: Attempt to present {} on {} whose view is not in the window hierarchy!",
                         tag(*controller), tag(*presenter)));
        return;
    }
    // The text being edited under the new screen gives up the keyboard, as
    // the system's does, so that the keys do not stand over what is
    // presented; it takes the keyboard back when that screen is dismissed.
    if (auto* first = dynamic_cast<View*>(Responder::currentFirstResponder());
        first && presenter->view_ && first->isDescendant(presenter->view_.get()) && first->resignFirstResponder()) {
        // Reached only if the field agreed to resign; one that refuses keeps the keyboard and is
        // not remembered.
        controller->restoredFirstResponder_ = std::static_pointer_cast<View>(first->shared_from_this());
    }
    PresentationManager::present(*presenter, std::move(controller), animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    detail::checkMainThread("ViewController.dismiss");
    // Climbs until a controller presents something or is presented itself, so a child deep inside
    // a sheet can dismiss that sheet.
    ViewController* context = this;
    while (context->parent_ && !context->presented_ && !context->presenting_) context = context->parent_;
    // A controller that presents something dismisses that; otherwise it is dismissed by its own
    // presenter. If A presents B and B presents C, calling this on B removes C and leaves B.
    ViewController* target = context->presented_ ? context : context->presenting_;
    if (!target || !target->presented_) {
        // With nothing to dismiss the completion still runs, on a later main turn as usual.
        if (completion) detail::postToMain(std::move(completion));
        return;
    }
    bool busy = target->transitioning_;
    // Any transition in the chain blocks the dismissal, since the whole chain would be removed.
    for (auto p = target->presented_; p; p = p->presented_) busy |= p->transitioning_;
    if (busy) {
        warn(fmt::format("Warning: Attempt to dismiss from view controller {} while a presentation or dismiss is in "
                         "progress!",
                         tag(*target)));
        return;
    }
    // Read now because the dismissal clears presented_. The field gets the keyboard back only if
    // it is alive, in a window and nothing else has taken it, and before the caller's completion
    // runs.
    std::weak_ptr<View> restored = target->presented_->restoredFirstResponder_;
    PresentationManager::dismiss(*target, animated, [restored, completion = std::move(completion)] {
        if (auto field = restored.lock(); field && field->window() && !Responder::currentFirstResponder())
            field->becomeFirstResponder();
        if (completion) completion();
    });
}

void ViewController::setAdditionalSafeAreaInsets(EdgeInsets insets) {
    additionalSafeArea_ = insets;
    if (view_) view_->setAdditionalSafeAreaInsets(insets);
}

Window* ViewController::window() const { return view_ ? view_->window() : nullptr; }

std::string ViewController::describe() const {
    std::string s = className();
    if (!title_.empty()) s += " \"" + title_ + "\"";
    return s;
}

// Events go to the view's superview first, then to the parent, and for a controller with neither
// to its presenter.
Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview()) return view_->superview();
    if (parent_) return parent_;
    return presenting_;
}

// Loads the child's view if needed and adds it only when it is not already there, so repeated
// layout calls do not re-add it.
void ViewController::placeChildView(ViewController& child, View& container, Rect frame, EdgeInsets extra) {
    auto v = child.view();
    if (v->superview() != &container) container.addSubview(v);
    v->setFrame(frame);
    // The container's insets and the child's own are summed, so neither replaces the other: a bar
    // of 49 and an own inset of 10 give 59.
    v->setAdditionalSafeAreaInsets(extra + child.additionalSafeArea_);
}

}  // namespace platform::ui
