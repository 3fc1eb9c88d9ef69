/*
 * Turns touches on a control into control events and runs the actions registered for them. The
 * touch handlers update the tracking, highlight and inside flags, then pass a mask of events to
 * sendActions, which picks the matching actions. The enabled, highlighted and selected setters
 * ignore a value that is already set and otherwise call stateDidChange. A disabled control ignores
 * new, moved and ended touches.
 */
#include "platform/uikit/Control.hpp"

#include <algorithm>

#include "MainThread.hpp"
#include "platform/uikit/GestureRecognizer.hpp"

namespace platform::ui {

Control::Control() = default;

Control::Control(Rect frame) : View(frame) {}

std::size_t Control::addTarget(Action action, ControlEvents events) {
    // The counter only goes up, so the token of a removed action is not given out again and a
    // stale token cannot remove a newer action.
    const std::size_t token = nextToken_++;
    actions_.push_back({token, events, std::move(action)});
    return token;
}

void Control::removeTarget(std::size_t token) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](auto& t) { return t.token == token; }),
                   actions_.end());
}

void Control::removeAllTargets() { actions_.clear(); }

ControlEvents Control::allControlEvents() const {
    ControlEvents all = 0;
    for (auto& t : actions_) all |= t.events;
    return all;
}

void Control::sendActions(ControlEvents events) {
    detail::checkMainThread("Control.sendActions");
    // When a shared_ptr owns the control, this keeps it alive until the loop is done, even if an
    // action drops the last other owner.
    auto keep = weak_from_this().lock();
    // A copy: an action may add or remove actions.
    std::vector<std::pair<std::size_t, Action>> due;
    // A mask may hold several events. An action registered for both touchUpInside and
    // primaryActionTriggered still runs once, because touchesEnded sends the two in one call.
    for (auto& t : actions_)
        if (t.events & events) due.emplace_back(t.token, t.action);
    for (auto& [token, action] : due) {
        // An earlier action of this same loop may have removed this one, so its token is looked up
        // again before the call. An action added meanwhile waits for the next send.
        const bool stillThere =
            std::any_of(actions_.begin(), actions_.end(), [&](auto& t) { return t.token == token; });
        if (stillThere && action) action(*this);
    }
}

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Once disabled, touchesMoved and touchesEnded return early, so a tracked touch has to lose
    // its highlight here.
    if (!enabled && tracking_) {
        tracking_ = false;
        setHighlighted(false);
    }
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateDidChange();
}

ControlState Control::state() const {
    ControlState s = ControlStates::normal;
    if (highlighted_) s |= ControlStates::highlighted;
    if (!enabled_) s |= ControlStates::disabled;
    if (selected_) s |= ControlStates::selected;
    return s;
}

// Resolves leading and trailing to a physical side: in a right-to-left layout leading becomes
// right. The other alignments pass through unchanged.
ContentHorizontalAlignment Control::effectiveContentHorizontalAlignment() const {
    const bool rtl = effectiveUserInterfaceLayoutDirection() == LayoutDirection::rightToLeft;
    switch (contentHorizontalAlignment) {
        case ContentHorizontalAlignment::leading: return rtl ? ContentHorizontalAlignment::right : ContentHorizontalAlignment::left;
        case ContentHorizontalAlignment::trailing: return rtl ? ContentHorizontalAlignment::left : ContentHorizontalAlignment::right;
        default: return contentHorizontalAlignment;
    }
}

// The negative inset widens the bounds: a 100 x 40 control with bounds at the origin accepts x
// from -70 to 170 and y from -70 to 110.
bool Control::isNear(Point local) const {
    // The platform keeps a touch "inside" within 70 points around the control.
    return bounds().insetBy(-70, -70).contains(local);
}

void Control::touchesBegan(const Touches& touches, const Event& event) {
    if (!enabled_ || touches.empty()) return;
    const Touch& touch = *touches.front();
    tracking_ = beginTracking(touch, event);
    touchInside_ = true;
    setHighlighted(true);
    sendActions(touch.tapCount > 1 ? (ControlEvent::touchDown | ControlEvent::touchDownRepeat) : ControlEvent::touchDown);
}

void Control::touchesMoved(const Touches& touches, const Event& event) {
    if (!enabled_ || touches.empty()) return;
    const Touch& touch = *touches.front();
    const bool inside = isNear(touch.location(this));
    if (tracking_) tracking_ = continueTracking(touch, event);
    // Enter and exit are sent only when the touch crosses the widened edge, and before the inside
    // or outside drag event that every handled move sends.
    if (inside != touchInside_) {
        sendActions(inside ? ControlEvent::touchDragEnter : ControlEvent::touchDragExit);
        touchInside_ = inside;
    }
    setHighlighted(inside);
    sendActions(inside ? ControlEvent::touchDragInside : ControlEvent::touchDragOutside);
}

void Control::touchesEnded(const Touches& touches, const Event& event) {
    if (!enabled_ || touches.empty()) return;
    const Touch& touch = *touches.front();
    const bool inside = isNear(touch.location(this));
    // Tracking is already off when endTracking runs, but the highlight is still on. The actions
    // come last and see both cleared.
    tracking_ = false;
    endTracking(&touch, event);
    setHighlighted(false);
    touchInside_ = false;
    if (inside) {
        sendActions(ControlEvent::touchUpInside | ControlEvent::primaryActionTriggered);
    } else {
        sendActions(ControlEvent::touchUpOutside);
    }
}

void Control::touchesCancelled(const Touches&, const Event& event) {
    // With no tracked touch and no highlight there is nothing to undo, for example after
    // setEnabled(false) cleared both, so no touchCancel is sent.
    if (!tracking_ && !highlighted_) return;
    tracking_ = false;
    touchInside_ = false;
    cancelTracking(event);
    setHighlighted(false);
    sendActions(ControlEvent::touchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // A single tap on a control belongs to the control, not to recognisers
    // of the views around it.
    if (recognizer.view() != this && recognizer.kind() == "tap") {
        if (auto* tap = dynamic_cast<TapGestureRecognizer*>(&recognizer)) {
            // Double taps, taps with several fingers and recognisers attached to this control
            // itself are still let through.
            if (tap->numberOfTapsRequired == 1 && tap->numberOfTouchesRequired == 1) return false;
        }
    }
    return true;
}

AccessibilityTraits Control::defaultAccessibilityTraits() const {
    AccessibilityTraits t = AccessibilityTrait::none;
    if (!enabled_) t |= AccessibilityTrait::notEnabled;
    if (selected_) t |= AccessibilityTrait::selected;
    return t;
}

void Control::appendDumpDetails(std::string& out) const {
    if (!enabled_) out += " disabled";
    if (selected_) out += " selected";
    if (highlighted_) out += " highlighted";
}

}  // namespace platform::ui
