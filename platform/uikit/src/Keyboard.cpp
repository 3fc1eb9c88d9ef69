/*
 * Simulates the on-screen keyboard as shared state plus notifications. show() and hide() go
 * through change(), which flips the visible flag, posts the "will" pair at once and schedules the
 * "did" pair for when the animation time has passed. Frames are derived on demand from the screen
 * bounds and the current height.
 */
#include "platform/uikit/Keyboard.hpp"

#include <optional>

#include "MainThread.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Screen.hpp"

namespace platform::ui {
namespace {
struct State {
    bool visible = false;
    std::optional<double> height;
};
State& state() {
    static State s = [] {
        // Registered on first use; the hook calls state() again, so it must not run while this
        // initializer is still executing.
        registerResetHook("platform.ui.keyboard", [] { state() = State{}; });
        return State{};
    }();
    return s;
}

Rect frameFor(bool visible) {
    const Rect screen = Screen::bounds();
    const double h = Keyboard::height();
    // The hidden frame sits just below the screen: with height 812 and keyboard 336, y goes from
    // 812 to 476 on show.
    return {0, visible ? screen.height() - h : screen.height(), screen.width(), h};
}

void post(const std::string& name, Rect begin, Rect end) {
    Notification::UserInfo info;
    info[Keyboard::frameBeginKey] = begin;
    info[Keyboard::frameEndKey] = end;
    info[Keyboard::durationKey] = Keyboard::animationDuration;
    info[Keyboard::curveKey] = 7;
    NotificationCenter::defaultCenter()->post(name, nullptr, std::move(info));
}

void change(bool show) {
    State& s = state();
    if (s.visible == show) return;
    // Both frames are taken before the flag flips and are captured below, so the later "did"
    // notifications report the same frames as the "will" ones.
    const Rect begin = frameFor(s.visible);
    const Rect end = frameFor(show);
    s.visible = show;
    post(Keyboard::willChangeFrameNotification, begin, end);
    post(show ? Keyboard::willShowNotification : Keyboard::willHideNotification, begin, end);
    detail::scheduleUIActivity(Keyboard::animationDuration, [show, begin, end] {
        post(show ? Keyboard::didShowNotification : Keyboard::didHideNotification, begin, end);
        post(Keyboard::didChangeFrameNotification, begin, end);
    });
}
}  // namespace

bool Keyboard::isVisible() { return state().visible; }

Rect Keyboard::frame() { return frameFor(state().visible); }

double Keyboard::height() {
    if (state().height) return *state().height;
    return Screen::bounds().height() >= 812 ? 336 : 260;
}

void Keyboard::setHeight(std::optional<double> height) {
    State& s = state();
    const Rect begin = frame();
    s.height = height;
    if (s.visible) {
        post(willChangeFrameNotification, begin, frame());
        post(didChangeFrameNotification, begin, frame());
    }
}

void Keyboard::show() { change(true); }

void Keyboard::hide() { change(false); }

}  // namespace platform::ui
