#include "platform/uikit/TouchInjector.hpp"

#include <algorithm>
#include <optional>

#include "MainThread.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {

Point Touch::location(const View* view) const {
    if (!view) return windowLocation;
    return view->convertFrom(windowLocation, nullptr);
}

Point Touch::previousLocation(const View* view) const {
    if (!view) return previousWindowLocation;
    return view->convertFrom(previousWindowLocation, nullptr);
}

class TouchInjection {
public:
    // One finger on the screen: its touch, the view it began in, and the
    // recognisers of that view and its ancestors.
    struct Finger {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool viewCancelled = false;
        bool down = true;
    };
    // Every finger from the first one down until the last one up.
    struct Sequence {
        std::vector<Finger> fingers;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;  // union of the fingers', first seen first
    };

    static std::optional<Sequence>& current() {
        static std::optional<Sequence> s = [] {
            registerResetHook("platform.ui.touches", [] { current().reset(); });
            return std::optional<Sequence>();
        }();
        return s;
    }

    static void setView(Touch& t, std::shared_ptr<View> v, Window* w) {
        t.view_ = std::move(v);
        t.window_ = w;
    }

    static std::pair<Window*, View*> hit(Point screen) {
        auto windows = Window::visibleWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            Window* w = *it;
            w->layoutIfNeeded();
            const Point local{screen.x - w->frame().minX(), screen.y - w->frame().minY()};
            if (View* v = w->hitTest(local)) return {w, v};
        }
        return {nullptr, nullptr};
    }

    static bool holds(const Finger& f, const GestureRecognizer& r) {
        for (auto& own : f.recognizers)
            if (own.get() == &r) return true;
        return false;
    }

    // After a recogniser moved, the others that may not run with it fail, and
    // the views of its fingers lose their touches when it cancels touches in views.
    static void arbitrate(Sequence& s) {
        for (auto& r : s.recognizers) {
            const auto st = r->state();
            const bool recognized = st == GestureRecognizerState::began || st == GestureRecognizerState::changed ||
                                    st == GestureRecognizerState::ended;
            if (!recognized) continue;
            for (auto& o : s.recognizers) {
                if (o == r || o->state() != GestureRecognizerState::possible) continue;
                auto rd = r->delegate.lock();
                auto od = o->delegate.lock();
                const bool together = (rd && rd->shouldRecognizeSimultaneously(*r, *o)) ||
                                      (od && od->shouldRecognizeSimultaneously(*o, *r));
                if (!together) {
                    o->excluded_ = true;
                    o->state_ = GestureRecognizerState::failed;
                }
            }
            if (!r->cancelsTouchesInView) continue;
            for (auto& f : s.fingers) {
                if (f.viewCancelled || !f.view || !holds(f, *r)) continue;
                f.viewCancelled = true;
                if (f.down) f.view->touchesCancelled({f.touch}, Event{f.touch->timestamp});
            }
        }
    }

    // Hands one finger's phase to the recognisers that watch it.
    template <class F>
    static void deliver(Sequence& s, const Finger& finger, F&& phase) {
        for (auto& r : std::vector<std::shared_ptr<GestureRecognizer>>(finger.recognizers)) {
            if (r->state() == GestureRecognizerState::failed || r->state() == GestureRecognizerState::cancelled)
                continue;
            if (!r->isEnabled()) continue;
            phase(*r);
            arbitrate(s);
        }
    }

    static void finish(Sequence& s) {
        for (auto& r : s.recognizers) r->reset();
    }

    // Puts a finger down on what the point hits; its index, or none when
    // nothing is there.
    static std::optional<std::size_t> press(Point screen, int tapCount) {
        auto [window, hitView] = hit(screen);
        if (!hitView) return std::nullopt;
        auto& cur = current();
        if (!cur) cur = Sequence{};
        Finger f;
        f.touch = std::make_shared<Touch>();
        f.touch->phase = TouchPhase::began;
        f.touch->tapCount = tapCount;
        f.touch->timestamp = detail::now();
        f.touch->windowLocation = f.touch->previousWindowLocation = {screen.x - window->frame().minX(),
                                                                     screen.y - window->frame().minY()};
        f.view = std::static_pointer_cast<View>(hitView->shared_from_this());
        setView(*f.touch, f.view, window);
        for (View* v = hitView; v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled()) continue;
                if (auto d = r->delegate.lock(); d && !d->shouldReceiveTouch(*r, *f.touch)) continue;
                f.recognizers.push_back(r);
                if (std::find(cur->recognizers.begin(), cur->recognizers.end(), r) == cur->recognizers.end())
                    cur->recognizers.push_back(r);
            }
        }
        const std::size_t index = cur->fingers.size();
        cur->fingers.push_back(std::move(f));
        auto& seq = *cur;
        const Finger& finger = seq.fingers[index];
        const Event event{finger.touch->timestamp};
        const Touches touches{finger.touch};
        deliver(seq, finger, [&](GestureRecognizer& r) { r.touchesBegan(touches, event); });
        if (!seq.fingers[index].viewCancelled) seq.fingers[index].view->touchesBegan(touches, event);
        return index;
    }

    static Finger* fingerAt(std::size_t index) {
        auto& cur = current();
        if (!cur || index >= cur->fingers.size() || !cur->fingers[index].down) return nullptr;
        return &cur->fingers[index];
    }

    static void moveTo(Finger& f, Point screen, TouchPhase phase) {
        Window* w = f.touch->window();
        const Point origin = w ? w->frame().origin : Point{};
        f.touch->previousWindowLocation = f.touch->windowLocation;
        f.touch->windowLocation = {screen.x - origin.x, screen.y - origin.y};
        f.touch->phase = phase;
        f.touch->timestamp = detail::now();
    }

    static void moveFinger(std::size_t index, Point screen) {
        Finger* f = fingerAt(index);
        if (!f) return;
        moveTo(*f, screen, TouchPhase::moved);
        const Event event{f->touch->timestamp};
        const Touches touches{f->touch};
        auto keepView = f->view;
        auto keepTouch = f->touch;
        auto& seq = *current();
        deliver(seq, *f, [&](GestureRecognizer& r) { r.touchesMoved(touches, event); });
        Finger* after = fingerAt(index);
        if (after && after->touch == keepTouch && !after->viewCancelled) keepView->touchesMoved(touches, event);
    }

    static void liftFinger(std::size_t index, Point screen) {
        Finger* f = fingerAt(index);
        if (!f) return;
        moveTo(*f, screen, TouchPhase::ended);
        f->down = false;
        const Finger finger = *f;
        const Event event{finger.touch->timestamp};
        const Touches touches{finger.touch};
        auto& cur = current();
        bool last = true;
        for (auto& g : cur->fingers) last = last && !g.down;
        if (last) {
            // The sequence ends with this finger: it is no longer current
            // while the last phase is delivered.
            auto seq = std::move(*cur);
            cur.reset();
            deliver(seq, finger, [&](GestureRecognizer& r) { r.touchesEnded(touches, event); });
            if (!seq.fingers[index].viewCancelled) finger.view->touchesEnded(touches, event);
            finish(seq);
            return;
        }
        deliver(*cur, finger, [&](GestureRecognizer& r) { r.touchesEnded(touches, event); });
        Finger* after = current() && index < current()->fingers.size() ? &current()->fingers[index] : nullptr;
        if (after && after->touch == finger.touch && !after->viewCancelled) finger.view->touchesEnded(touches, event);
    }

    static void cancelAll() {
        auto& cur = current();
        if (!cur) return;
        auto seq = std::move(*cur);
        cur.reset();
        const Event event{detail::now()};
        for (auto& f : seq.fingers) {
            if (!f.down) continue;
            f.touch->phase = TouchPhase::cancelled;
            const Touches touches{f.touch};
            for (auto& r : f.recognizers) r->touchesCancelled(touches, event);
            if (!f.viewCancelled) f.view->touchesCancelled(touches, event);
        }
        finish(seq);
    }
};

namespace detail {
void recognizerMoved(GestureRecognizer& recognizer) {
    auto& cur = TouchInjection::current();
    if (!cur) return;
    for (auto& r : cur->recognizers)
        if (r.get() == &recognizer) {
            TouchInjection::arbitrate(*cur);
            return;
        }
}
}  // namespace detail

View* TouchInjector::begin(Point screen, int tapCount) {
    detail::checkMainThread("TouchInjector.begin");
    if (TouchInjection::current()) cancel();
    auto index = TouchInjection::press(screen, tapCount);
    if (!index) return nullptr;
    auto* finger = TouchInjection::fingerAt(*index);
    return finger ? finger->view.get() : nullptr;
}

void TouchInjector::move(Point screen) { TouchInjection::moveFinger(0, screen); }

void TouchInjector::end(Point screen) { TouchInjection::liftFinger(0, screen); }

void TouchInjector::cancel() { TouchInjection::cancelAll(); }

std::optional<std::size_t> TouchInjector::addTouch(Point screen) {
    detail::checkMainThread("TouchInjector.addTouch");
    return TouchInjection::press(screen, 1);
}

void TouchInjector::moveTouch(std::size_t finger, Point screen) { TouchInjection::moveFinger(finger, screen); }

void TouchInjector::endTouch(std::size_t finger, Point screen) { TouchInjection::liftFinger(finger, screen); }

bool TouchInjector::isTouching() { return TouchInjection::current().has_value(); }

View* TouchInjector::hitTest(Point screen) { return TouchInjection::hit(screen).second; }

}  // namespace platform::ui
