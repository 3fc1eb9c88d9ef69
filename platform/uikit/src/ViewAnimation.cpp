// UIView-style animations: the animated properties take their end values at
// once, the log records what changed, and completions run on the platform
// clock.
#include <algorithm>
#include <memory>
#include <vector>

#include "AnimationContext.hpp"
#include "InteractiveAnimations.hpp"
#include "MainThread.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {
namespace {

// One animation block from its start to its completion. The lists below own it, while timers hold
// it weakly, so once the last owner drops it a pending timer finds nothing to complete.
struct Running {
    // Stays 0 for a block run while animations are disabled, since that path writes no log record.
    std::uint64_t logId = 0;
    View::Completion completion;
    // Weak, so an animation does not keep its views alive. A view is added once per recorded
    // change, so duplicates are normal.
    std::vector<std::weak_ptr<const View>> targets;
    std::vector<const View*> rawTargets;  // views made without an owner yet
    // Empty for a repeating animation, and for a held one until it is released.
    std::shared_ptr<detail::ScheduledCall> call;
    std::vector<std::function<void()>> restore;
    bool done = false;
};

// An entry exists while its block is being executed. Nested blocks stack up, and a change is
// recorded in the last entry.
struct Declaring {
    std::shared_ptr<Running> running;
    double duration = 0;
    bool captureRestore = false;
};

thread_local std::vector<Declaring> declaring;
// A count rather than a flag, so that leaving an inner performWithoutAnimation does not switch
// animations back on for the outer one.
thread_local int disabledDepth = 0;
thread_local bool animationsEnabled = true;
thread_local std::vector<std::shared_ptr<Running>> running;
thread_local detail::HeldAnimations* holder = nullptr;
thread_local bool displayPassPending = false;

// Animations still running when the world resets end with it.
bool hooked = [] {
    platform::registerResetHook("platform.ui.viewAnimations", [] {
        running.clear();
        declaring.clear();
        disabledDepth = 0;
        animationsEnabled = true;
        holder = nullptr;
        displayPassPending = false;  // a dropped pass must not block the next ones
    });
    return true;
}();

void prune() {
    running.erase(std::remove_if(running.begin(), running.end(), [](auto& r) { return r->done; }), running.end());
}

// Setting done before the callback makes completion happen once, even if the callback leads back
// here or a cancel and a timer both arrive. Pruning waits until the callback has returned, because
// it may start animations that add to the running list.
void complete(const std::shared_ptr<Running>& r, bool finished) {
    if (r->done) return;
    r->done = true;
    AnimationLog::markFinished(r->logId, finished);
    if (r->completion) r->completion(finished);
    prune();
}

bool active() { return !declaring.empty() && disabledDepth == 0 && animationsEnabled; }

// Reads the property's present value and stores a setter that puts it back. A property name not
// listed here gets no restore step, so cancelling leaves its new value in place.
void captureRestore(const View& view, const char* property, Running& r) {
    // shared_from_this throws for a view that no shared pointer owns, hence the check first. Such
    // a view ends with an empty weak pointer and is not restored.
    std::weak_ptr<const View> weak = view.weak_from_this().expired()
                                         ? std::weak_ptr<const View>()
                                         : std::static_pointer_cast<const View>(view.shared_from_this());
    auto* mutableView = const_cast<View*>(&view);
    std::string p = property;
    std::function<void()> restore;
    if (p == "frame") { auto v = view.frame(); restore = [mutableView, v] { mutableView->setFrame(v); }; }
    else if (p == "center") { auto v = view.center(); restore = [mutableView, v] { mutableView->setCenter(v); }; }
    else if (p == "bounds") { auto v = view.bounds(); restore = [mutableView, v] { mutableView->setBounds(v); }; }
    else if (p == "alpha") { auto v = view.alpha(); restore = [mutableView, v] { mutableView->setAlpha(v); }; }
    else if (p == "transform") { auto v = view.transform(); restore = [mutableView, v] { mutableView->setTransform(v); }; }
    else if (p == "backgroundColor") {
        auto v = view.backgroundColor();
        restore = [mutableView, v] { mutableView->setBackgroundColor(v); };
    }
    if (!restore) return;
    // Only restore views that are still alive.
    if (!weak.expired()) {
        r.restore.push_back([weak, restore] {
            if (weak.lock()) restore();
        });
    }
}

// Opens a block: changes noted from here on belong to it. The caller must pop the declaring entry
// again, through end() or by hand, on the exception path too.
std::shared_ptr<Running> begin(AnimationRecord record, View::Completion completion, bool captureOld) {
    auto r = std::make_shared<Running>();
    record.startTime = detail::now();
    r->logId = AnimationLog::append(record);
    r->completion = std::move(completion);
    declaring.push_back({r, record.duration, captureOld});
    return r;
}

// Closes the block and decides when it completes. The block must still be the last declaring
// entry. With a delay of 0.1 and a duration of 0.3 the timer fires after 0.4; with a duration of 0
// the delay is ignored.
void end(const std::shared_ptr<Running>& r, double delay, double duration, bool repeats, bool enabled) {
    declaring.pop_back();
    running.push_back(r);
    if (!enabled || duration <= 0) {
        // Not animated: the completion runs on a later main turn, finished.
        detail::postToMain([r] { complete(r, true); });
        return;
    }
    if (repeats) return;  // completes only when removed
    // Held animations get no timer yet. The holder keeps the total time and later calls back with
    // the time left and whether to put the old values back first.
    if (holder) {
        holder->add({delay + duration, [r](double after, bool restore) {
                         if (restore)
                             for (auto& fn : r->restore) fn();
                         std::weak_ptr<Running> weak = r;
                         r->call = detail::scheduleUIActivity(after, [weak] {
                             if (auto strong = weak.lock()) complete(strong, true);
                         });
                     }});
        return;
    }
    std::weak_ptr<Running> weak = r;
    r->call = detail::scheduleUIActivity(delay + duration, [weak] {
        if (auto strong = weak.lock()) complete(strong, true);
    });
}

void run(AnimationRecord record, double delay, AnimationOptions options, const std::function<void()>& animations,
         View::Completion completion) {
    detail::checkMainThread("View.animate");
    // When disabled, the block still runs and its changes apply, but nothing is logged. The
    // completion is still posted, so callers never see it run inside animate().
    const bool enabled = animationsEnabled && disabledDepth == 0;
    if (!enabled) {
        if (animations) animations();
        auto r = std::make_shared<Running>();
        r->completion = std::move(completion);
        running.push_back(r);
        detail::postToMain([r] { complete(r, true); });
        return;
    }
    record.delay = delay;
    record.options = options;
    record.curve = curveOf(options);
    // Copied out because the record is moved away on the next line.
    const double duration = record.duration;
    auto r = begin(std::move(record), std::move(completion), holder != nullptr);
    if (animations) {
        try {
            animations();
        } catch (...) {
            // Without this pop the failed block would stay open and collect later, unrelated
            // changes.
            declaring.pop_back();
            throw;
        }
    }
    // Layout runs while the block is still open, so frames moved by it are recorded as part of the
    // animation.
    if (options & AnimationOption::layoutSubviews) {
        for (Window* w : Window::visibleWindows()) w->layoutIfNeeded();
    }
    end(r, delay, duration, (options & AnimationOption::repeat) != 0, true);
}

}  // namespace

namespace detail {

void noteAnimatableChange(const View& view, const char* property) {
    if (!active()) return;
    Declaring& d = declaring.back();
    AnimationLog::addChange(d.running->logId, {view.layoutItemDescription(), property});
    // A view without an owner is logged but not tracked, so cancelViewAnimations cannot find it.
    if (!view.weak_from_this().expired()) {
        d.running->targets.push_back(std::static_pointer_cast<const View>(view.shared_from_this()));
    }
    if (d.captureRestore) captureRestore(view, property, *d.running);
}

// Layer changes are logged under the owning view's description, or else the layer's name or type.
// They add no target and no restore step, so they cannot be matched by a cancel or undone.
void noteAnimatableChange(const Layer& layer, const char* property) {
    if (!active()) return;
    Declaring& d = declaring.back();
    std::string target = layer.owningView() ? layer.owningView()->layoutItemDescription()
                                            : (layer.name.empty() ? layer.typeName() : layer.name);
    AnimationLog::addChange(d.running->logId, {target, property});
}

// Cuts whole animations: one that changed this view and two others ends for all three. Property
// values stay as they are, and the completions get false on a later main turn.
void cancelViewAnimations(const View& view) {
    std::vector<std::shared_ptr<Running>> cut;
    for (auto& r : running) {
        if (r->done) continue;
        const bool targets = std::any_of(r->targets.begin(), r->targets.end(), [&](auto& w) {
            auto v = w.lock();
            return v.get() == &view;
        });
        if (targets) cut.push_back(r);
    }
    for (auto& r : cut) {
        // There is no call to cancel for a repeating or still held animation, which is completed
        // all the same.
        if (r->call) r->call->cancel();
        r->call.reset();
        postToMain([r] { complete(r, false); });
    }
}

void scheduleDisplayPass() {
    if (displayPassPending) return;
    displayPassPending = true;
    postToMain([] {
        // Cleared before the layout, so a request made during the pass schedules another one
        // instead of being lost.
        displayPassPending = false;
        for (Window* w : Window::visibleWindows()) w->layoutIfNeeded();
    });
}

// Records a block in the log without a timer or completion. It never joins the running list, so it
// cannot be cancelled; the caller gets the log id to follow it up.
std::uint64_t runLogged(AnimationRecord record, const std::function<void()>& animations) {
    auto r = begin(std::move(record), {}, false);
    try {
        if (animations) animations();
    } catch (...) {
        declaring.pop_back();
        throw;
    }
    declaring.pop_back();
    return r->logId;
}

void setHoldingAnimations(HeldAnimations* h) { holder = h; }
HeldAnimations* holdingAnimations() { return holder; }

// Plays out the rest: 40 percent through an animation of 0.3 leaves 0.18, or 0.09 at speed 2. A
// speed of zero or less counts as 1.
void HeldAnimations::finish(double percent, double speed) {
    // The list is taken out first, so animations added by a release cannot disturb the loop.
    auto held = std::move(held_);
    held_.clear();
    for (auto& h : held) h.release(std::max(0.0, (1 - percent) * h.duration / (speed > 0 ? speed : 1)), false);
}

// Runs back over the part already covered: at 40 percent of 0.3 that is 0.12. Passing true makes
// each animation restore its captured values.
void HeldAnimations::cancel(double percent, double speed) {
    auto held = std::move(held_);
    held_.clear();
    for (auto& h : held) h.release(std::max(0.0, percent * h.duration / (speed > 0 ? speed : 1)), true);
}

// Delays count too, as each held time is delay plus duration. Gives 0 when nothing is held.
double HeldAnimations::longestDuration() const {
    double longest = 0;
    for (auto& h : held_) longest = std::max(longest, h.duration);
    return longest;
}

}  // namespace detail

void View::animate(double duration, const std::function<void()>& animations, Completion completion) {
    animate(duration, 0, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                   Completion completion) {
    AnimationRecord record;
    record.kind = "animate";
    record.duration = duration;
    run(std::move(record), delay, options, animations, std::move(completion));
}

// Completion timing depends on delay and duration alone; damping and velocity are just passed on
// in the record.
void View::animate(double duration, double delay, double dampingRatio, double initialVelocity,
                   AnimationOptions options, const std::function<void()>& animations, Completion completion) {
    AnimationRecord record;
    record.kind = "spring";
    record.duration = duration;
    record.dampingRatio = dampingRatio;
    record.initialVelocity = initialVelocity;
    run(std::move(record), delay, options, animations, std::move(completion));
}

void View::transition(View& view, double duration, AnimationOptions options, const std::function<void()>& animations,
                      Completion completion) {
    AnimationRecord record;
    record.kind = "transition";
    record.duration = duration;
    // Added by hand because no property setter reports a contents change.
    record.changes.push_back({view.layoutItemDescription(), "contents"});
    run(std::move(record), 0, options, animations, std::move(completion));
}

void View::transition(View& from, const std::shared_ptr<View>& to, double duration, AnimationOptions options,
                      Completion completion) {
    AnimationRecord record;
    record.kind = "transition";
    record.duration = duration;
    record.changes.push_back({from.layoutItemDescription(), "removed"});
    if (to) record.changes.push_back({to->layoutItemDescription(), "added"});
    auto keepFrom = from.weak_from_this().expired() ? nullptr : from.shared_from_this();
    // Capturing by reference works because run() calls this block before it returns.
    run(std::move(record), 0, options, [&from, &to, options] {
        if (options & AnimationOption::showHideTransitionViews) {
            from.setHidden(true);
            if (to) to->setHidden(false);
            return;
        }
        View* parent = from.superview();
        // The new view goes in first, since its place is given relative to the old one, which must
        // still be in the parent.
        if (parent && to) parent->insertSubview(to, &from, false);
        from.removeFromSuperview();
    }, std::move(completion));
}

void View::animateKeyframes(double duration, double delay, AnimationOptions options,
                            const std::function<void()>& animations, Completion completion) {
    AnimationRecord record;
    record.kind = "keyframes";
    record.duration = duration;
    run(std::move(record), delay, options, animations, std::move(completion));
}

// The two timing values are ignored: the changes join the enclosing block and share its full
// duration.
void View::addKeyframe(double, double, const std::function<void()>& animations) {
    if (animations) animations();
}

void View::performWithoutAnimation(const std::function<void()>& actions) {
    ++disabledDepth;
    try {
        if (actions) actions();
    } catch (...) {
        --disabledDepth;
        throw;
    }
    --disabledDepth;
}

bool View::areAnimationsEnabled() { return animationsEnabled; }

void View::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }

// Gives the innermost open block's duration, or 0 outside a block or while animations are off.
double View::inheritedAnimationDuration() { return active() ? declaring.back().duration : 0; }

}  // namespace platform::ui
