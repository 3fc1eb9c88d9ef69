/*
 * Turns touches into gesture states and runs the recognisers' actions. Each kind of recogniser
 * measures movement in window coordinates and reports through setState, which asks mayBegin before
 * a gesture may start, turns a refused start into failed, and then calls the actions. A finished
 * or failed recogniser stays in that state until reset() makes it possible again and drops its
 * touches. State changes through setState belong on the main thread.
 */
#include "platform/uikit/GestureRecognizer.hpp"

#include <algorithm>
#include <cmath>

#include "MainThread.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

namespace detail {
// Lets the touch in progress settle which recognisers may still run.
void recognizerMoved(GestureRecognizer& recognizer);
}  // namespace detail

std::string toString(GestureRecognizerState state) {
    switch (state) {
        case GestureRecognizerState::possible: return "possible";
        case GestureRecognizerState::began: return "began";
        case GestureRecognizerState::changed: return "changed";
        case GestureRecognizerState::ended: return "ended";
        case GestureRecognizerState::cancelled: return "cancelled";
        case GestureRecognizerState::failed: return "failed";
    }
    return "unknown";
}

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::GestureRecognizer(Action action) { addTarget(std::move(action)); }

GestureRecognizer::~GestureRecognizer() = default;

std::size_t GestureRecognizer::addTarget(Action action) {
    const std::size_t token = nextToken_++;
    actions_.emplace_back(token, std::move(action));
    return token;
}

void GestureRecognizer::removeTarget(std::size_t token) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](auto& a) { return a.first == token; }),
                   actions_.end());
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        // The cancellation comes before reset(), which goes back to possible without running any
        // action. In the other order, the actions of a running gesture would not hear that it
        // stopped.
        if (state_ == GestureRecognizerState::began || state_ == GestureRecognizerState::changed) {
            setState(GestureRecognizerState::cancelled);
        }
        reset();
    }
}

void GestureRecognizer::requireToFail(std::shared_ptr<GestureRecognizer> other) {
    // Held weakly, so two recognisers that name each other do not keep each other alive, and
    // mayBegin passes over one that is gone.
    if (other) mustFail_.push_back(other);
}

// The average position of the touches: (0, 0) and (10, 20) give (5, 10). The early return avoids
// dividing by zero.
Point GestureRecognizer::location(const View* in) const {
    if (touches_.empty()) return {};
    double x = 0, y = 0;
    for (auto& t : touches_) {
        Point p = t->location(in);
        x += p.x, y += p.y;
    }
    return {x / double(touches_.size()), y / double(touches_.size())};
}

bool GestureRecognizer::mayBegin() {
    for (auto& w : mustFail_) {
        if (auto other = w.lock()) {
            if (other->state_ != GestureRecognizerState::failed && other->state_ != GestureRecognizerState::possible)
                return false;
        }
    }
    // The delegate is asked first, then the recogniser's own view, then the touched view, and the
    // first refusal settles it.
    if (auto d = delegate.lock()) {
        if (!d->gestureRecognizerShouldBegin(*this)) return false;
    }
    if (view_ && !view_->gestureRecognizerShouldBegin(*this)) return false;
    // The touched view (a control) may claim the touch as its own.
    if (!touches_.empty()) {
        View* hit = touches_.front()->view();
        // A touched view that is also the recogniser's own view was asked just above, so it is not
        // asked twice.
        if (hit && hit != view_ && !hit->gestureRecognizerShouldBegin(*this)) return false;
    }
    return true;
}

void GestureRecognizer::setState(GestureRecognizerState state) {
    detail::checkMainThread("GestureRecognizer.setState");
    if (state == state_) {
        // Movement arrives as repeated `changed` reports, so this state runs the actions again.
        // Repeating any other state does nothing.
        if (state == GestureRecognizerState::changed) {
            auto actions = actions_;
            for (auto& [token, action] : actions)
                if (action) action(*this);
        }
        return;
    }
    // A start is leaving possible for began or going straight to ended, as a tap or swipe does.
    // Only then can the gesture be refused, so a later change, end or cancellation is not blocked.
    const bool starting = state_ == GestureRecognizerState::possible &&
                          (state == GestureRecognizerState::began || state == GestureRecognizerState::ended);
    if (starting && (excluded_ || !enabled_ || !mayBegin())) {
        // Written directly, so a refused start runs no action.
        state_ = GestureRecognizerState::failed;
        return;
    }
    state_ = state;
    if (state == GestureRecognizerState::began || state == GestureRecognizerState::changed ||
        state == GestureRecognizerState::ended || state == GestureRecognizerState::cancelled) {
        // When a shared_ptr owns the recogniser, this keeps it alive through the calls below, even
        // if an action releases it.
        auto keep = weak_from_this().lock();
        // Runs once state_ holds the new value and before the first action, so the actions find
        // the other recognisers already settled.
        if (starting) detail::recognizerMoved(*this);
        // A copy, since an action may add or remove targets and so invalidate the iterators.
        // Unlike in Control::sendActions, an action removed during the loop still runs.
        auto actions = actions_;
        for (auto& [token, action] : actions)
            if (action) action(*this);
    }
}

void GestureRecognizer::touchesBegan(const Touches& touches, const Event&) {
    // A touch already held is not added again, which would count it twice in location().
    for (auto& t : touches)
        if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
}
void GestureRecognizer::touchesMoved(const Touches&, const Event&) {}
void GestureRecognizer::touchesEnded(const Touches&, const Event&) {}
void GestureRecognizer::touchesCancelled(const Touches&, const Event&) {
    // Only a running gesture tells its actions about the cancellation. One that had not started
    // fails silently, and a finished one keeps its state.
    if (state_ == GestureRecognizerState::began || state_ == GestureRecognizerState::changed) {
        setState(GestureRecognizerState::cancelled);
    } else if (state_ == GestureRecognizerState::possible) {
        state_ = GestureRecognizerState::failed;
    }
}

void GestureRecognizer::reset() {
    state_ = GestureRecognizerState::possible;
    // Without this, a recogniser excluded during one touch sequence would go on refusing to start
    // in the next.
    excluded_ = false;
    touches_.clear();
}

namespace {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// --- Tap ----------------------------------------------------------------------

void TapGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
    GestureRecognizer::touchesBegan(touches, event);
    // Taken anew at each touch down, so the second tap of a double tap is measured from its own
    // start.
    if (!touches.empty()) start_ = touches.front()->windowLocation;
}

void TapGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
    if (state() != GestureRecognizerState::possible || touches.empty()) return;
    // Exactly 10 points is still a tap: a move of 6 across and 8 down passes, and anything farther
    // fails.
    if (distance(touches.front()->windowLocation, start_) > 10) setState(GestureRecognizerState::failed);
}

void TapGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
    if (state() != GestureRecognizerState::possible || touches.empty()) return;
    const Touch& t = *touches.front();
    if (distance(t.windowLocation, start_) > 10 || int(numberOfTouches()) < numberOfTouchesRequired) {
        setState(GestureRecognizerState::failed);
        return;
    }
    if (t.tapCount < numberOfTapsRequired) return;  // waits for the next tap of the sequence
    // Goes from possible straight to ended, so this is where mayBegin can still refuse the tap.
    setState(GestureRecognizerState::ended);
}

// --- Long press ---------------------------------------------------------------

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer() {
    if (timer_) {
        // The handle is stored without its type, so timer_ may hold nothing but what
        // postToMainAfter returned.
        std::static_pointer_cast<detail::ScheduledCall>(timer_)->cancel();
        timer_.reset();
    }
}

void LongPressGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
    GestureRecognizer::touchesBegan(touches, event);
    // Records where each finger went down, keyed by the touch's address, so that touchesMoved can
    // measure every finger from its own start.
    for (auto& t : touches) starts_.emplace_back(t.get(), t->windowLocation);
    if (touches.empty() || state() != GestureRecognizerState::possible) return;
    const int down = int(numberOfTouches());
    if (down > numberOfTouchesRequired) {  // more fingers than the press wants
        cancelTimer();
        setState(GestureRecognizerState::failed);
        return;
    }
    if (down < numberOfTouchesRequired) return;  // waits for the other fingers
    // The press is timed from the moment every finger it wants is down.
    cancelTimer();
    // Weak, so a pending timer does not keep the recogniser alive. The recogniser has to be owned
    // by a shared_ptr: otherwise lock() gives null in the callback and the press does not begin.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = detail::postToMainAfter(minimumPressDuration, [weak] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self) return;
        self->timer_.reset();
        // The press may have failed or the number of fingers changed while the timer was running,
        // so both are checked again.
        if (self->state() == GestureRecognizerState::possible &&
            int(self->numberOfTouches()) == self->numberOfTouchesRequired)
            self->setState(GestureRecognizerState::began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
    if (touches.empty()) return;
    const Touch& moved = *touches.front();
    // A touch without a recorded start is measured from where it is now, giving a distance of 0.
    // If an address was recorded more than once, the latest entry wins.
    Point start = moved.windowLocation;
    for (auto& [touch, at] : starts_)
        if (touch == &moved) start = at;
    // The movement limit applies only while the press is waiting. Once it has begun, each move is
    // reported as a change, however far it goes.
    if (state() == GestureRecognizerState::possible) {
        if (distance(moved.windowLocation, start) > allowableMovement) {
            cancelTimer();
            setState(GestureRecognizerState::failed);
        }
    } else if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
        setState(GestureRecognizerState::changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touches&, const Event&) {
    cancelTimer();
    if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
        setState(GestureRecognizerState::ended);
    } else if (state() == GestureRecognizerState::possible) {
        // The finger was lifted before the timer fired, so there was no press.
        setState(GestureRecognizerState::failed);
    }
}

void LongPressGestureRecognizer::touchesCancelled(const Touches& touches, const Event& event) {
    cancelTimer();
    GestureRecognizer::touchesCancelled(touches, event);
}

void LongPressGestureRecognizer::reset() {
    cancelTimer();
    // The entries are matched by address, so old ones left here could be taken for a later touch
    // stored at the same place.
    starts_.clear();
    GestureRecognizer::reset();
}

// --- Pan ------------------------------------------------------------------------

void PanGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
    GestureRecognizer::touchesBegan(touches, event);
    if (touches.empty()) return;
    // Measuring restarts here. The timestamp is stored as well, so that the first move already has
    // an interval for its velocity.
    start_ = last_ = touches.front()->windowLocation;
    offset_ = {};
    velocity_ = {};
    lastTime_ = touches.front()->timestamp;
}

void PanGestureRecognizer::touchesMoved(const Touches& touches, const Event&) {
    if (touches.empty()) return;
    const Touch& t = *touches.front();
    const double dt = t.timestamp - lastTime_;
    // Two events with the same timestamp keep the earlier velocity instead of dividing by zero. A
    // move of 5 points in 0.01 gives 500. This has to come before last_ and lastTime_ are
    // replaced.
    if (dt > 0) velocity_ = {(t.windowLocation.x - last_.x) / dt, (t.windowLocation.y - last_.y) / dt};
    last_ = t.windowLocation;
    lastTime_ = t.timestamp;
    if (state() == GestureRecognizerState::possible) {
        const int down = int(numberOfTouches());
        // With the wrong number of fingers the pan stays possible, so it can still begin on a
        // later move.
        if (down < minimumNumberOfTouches || down > maximumNumberOfTouches) return;
        // start_ is left where it was, so translation() already includes these first 10 or more
        // points when the pan begins.
        if (distance(t.windowLocation, start_) >= 10) setState(GestureRecognizerState::began);
    } else if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
        setState(GestureRecognizerState::changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touches&, const Event&) {
    if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
        setState(GestureRecognizerState::ended);
    } else if (state() == GestureRecognizerState::possible) {
        setState(GestureRecognizerState::failed);
    }
}

void PanGestureRecognizer::touchesCancelled(const Touches& touches, const Event& event) {
    GestureRecognizer::touchesCancelled(touches, event);
}

Point PanGestureRecognizer::translation(const View* in) const {
    // Window-space movement, scaled into the view's space (no rotation).
    Point d{last_.x - start_.x, last_.y - start_.y};
    if (in) {
        // Subtracting the converted origin cancels the view's position and leaves only its scale.
        // For a view scaled by 2 at (100, 100), a movement of (10, 0) converts to (-45, -50) less
        // (-50, -50), which is (5, 0).
        const Point a = in->convertFrom(Point{0, 0}, nullptr);
        const Point b = in->convertFrom(d, nullptr);
        d = {b.x - a.x, b.y - a.y};
    }
    return {d.x + offset_.x, d.y + offset_.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View* in) {
    // Movement is counted from here on, so translation() returns exactly the given value until the
    // next move. An action that sets zero each time therefore reads only the movement since its
    // last call.
    start_ = last_;
    offset_ = translation;
    (void)in;
}

Point PanGestureRecognizer::velocity(const View*) const { return velocity_; }

// --- Swipe ----------------------------------------------------------------------

void SwipeGestureRecognizer::touchesBegan(const Touches& touches, const Event& event) {
    GestureRecognizer::touchesBegan(touches, event);
    // A swipe is judged only when the touch ends, from this point to the last one.
    if (!touches.empty()) start_ = touches.front()->windowLocation;
}

void SwipeGestureRecognizer::touchesEnded(const Touches& touches, const Event&) {
    if (state() != GestureRecognizerState::possible || touches.empty()) return;
    const Point p = touches.front()->windowLocation;
    const double dx = p.x - start_.x, dy = p.y - start_.y;
    unsigned dir = 0;
    // One axis must cover at least 50 points and the other less than half of that: (60, 20) is a
    // swipe to the right, while (60, 40) is none. Both tests cannot pass together, so the second
    // line does not overwrite a direction found by the first.
    if (std::abs(dx) >= 50 && std::abs(dy) < std::abs(dx) / 2) dir = dx > 0 ? SwipeDirection::right : SwipeDirection::left;
    if (std::abs(dy) >= 50 && std::abs(dx) < std::abs(dy) / 2) dir = dy > 0 ? SwipeDirection::down : SwipeDirection::up;
    // `direction` is a set of bits, so one recogniser can accept several directions.
    if (dir != 0 && (direction & dir)) setState(GestureRecognizerState::ended);
    else setState(GestureRecognizerState::failed);
}

}  // namespace platform::ui
