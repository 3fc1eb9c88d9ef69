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
    struct Sequence {
        std::shared_ptr<Touch> touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::shared_ptr<View> view;
        bool viewCancelled = false;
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

    // After a recogniser moved, the others that may not run with it fail, and
    // the view loses the touch when the winner cancels touches in views.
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
            if (r->cancelsTouchesInView && !s.viewCancelled && s.view) {
                s.viewCancelled = true;
                s.view->touchesCancelled({s.touch}, Event{s.touch->timestamp});
            }
        }
    }

    template <class F>
    static void deliver(Sequence& s, F&& phase) {
        for (auto& r : std::vector<std::shared_ptr<GestureRecognizer>>(s.recognizers)) {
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
    auto& cur = TouchInjection::current();
    if (cur) cancel();
    auto [window, hit] = TouchInjection::hit(screen);
    if (!hit) return nullptr;
    TouchInjection::Sequence s;
    s.touch = std::make_shared<Touch>();
    s.touch->phase = TouchPhase::began;
    s.touch->tapCount = tapCount;
    s.touch->timestamp = detail::now();
    s.touch->windowLocation = s.touch->previousWindowLocation = {screen.x - window->frame().minX(),
                                                                 screen.y - window->frame().minY()};
    s.view = std::static_pointer_cast<View>(hit->shared_from_this());
    TouchInjection::setView(*s.touch, s.view, window);
    for (View* v = hit; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            if (auto d = r->delegate.lock(); d && !d->shouldReceiveTouch(*r, *s.touch)) continue;
            s.recognizers.push_back(r);
        }
    }
    cur = std::move(s);
    auto& seq = *cur;
    const Event event{seq.touch->timestamp};
    const Touches touches{seq.touch};
    TouchInjection::deliver(seq, [&](GestureRecognizer& r) { r.touchesBegan(touches, event); });
    if (!seq.viewCancelled) seq.view->touchesBegan(touches, event);
    return hit;
}

void TouchInjector::move(Point screen) {
    auto& cur = TouchInjection::current();
    if (!cur) return;
    auto& seq = *cur;
    Window* w = seq.touch->window();
    const Point origin = w ? w->frame().origin : Point{};
    seq.touch->previousWindowLocation = seq.touch->windowLocation;
    seq.touch->windowLocation = {screen.x - origin.x, screen.y - origin.y};
    seq.touch->phase = TouchPhase::moved;
    seq.touch->timestamp = detail::now();
    const Event event{seq.touch->timestamp};
    const Touches touches{seq.touch};
    auto keep = seq.view;
    TouchInjection::deliver(seq, [&](GestureRecognizer& r) { r.touchesMoved(touches, event); });
    if (cur && !cur->viewCancelled) keep->touchesMoved(touches, event);
}

void TouchInjector::end(Point screen) {
    auto& cur = TouchInjection::current();
    if (!cur) return;
    auto seq = std::move(*cur);
    cur.reset();
    Window* w = seq.touch->window();
    const Point origin = w ? w->frame().origin : Point{};
    seq.touch->previousWindowLocation = seq.touch->windowLocation;
    seq.touch->windowLocation = {screen.x - origin.x, screen.y - origin.y};
    seq.touch->phase = TouchPhase::ended;
    seq.touch->timestamp = detail::now();
    const Event event{seq.touch->timestamp};
    const Touches touches{seq.touch};
    TouchInjection::deliver(seq, [&](GestureRecognizer& r) { r.touchesEnded(touches, event); });
    if (!seq.viewCancelled) seq.view->touchesEnded(touches, event);
    TouchInjection::finish(seq);
}

void TouchInjector::cancel() {
    auto& cur = TouchInjection::current();
    if (!cur) return;
    auto seq = std::move(*cur);
    cur.reset();
    seq.touch->phase = TouchPhase::cancelled;
    const Event event{detail::now()};
    const Touches touches{seq.touch};
    for (auto& r : seq.recognizers) r->touchesCancelled(touches, event);
    if (!seq.viewCancelled) seq.view->touchesCancelled(touches, event);
    TouchInjection::finish(seq);
}

bool TouchInjector::isTouching() { return TouchInjection::current().has_value(); }

View* TouchInjector::hitTest(Point screen) { return TouchInjection::hit(screen).second; }

}  // namespace platform::ui
