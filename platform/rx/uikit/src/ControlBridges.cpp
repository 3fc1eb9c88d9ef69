/*
 * Turns a control's target-action callbacks into reactive streams, and joins such a stream to a
 * getter and a setter to make a two-way property. The value bridges differ only in the events and
 * accessors they pass to one shared helper, which takes its change signal from the same event
 * bridge that button taps use. The closures that reach back to the control hold it weakly, so a
 * stream or property does not keep its control alive.
 */
#include "platform/rx/ControlBridges.hpp"

#include <optional>
#include <utility>

namespace platform::rx {
namespace {

// A property of `control` read by `get` and written by `set`, changing with
// the control's `events`.
template <class T, class C, class Get, class Set>
ControlProperty<T> property(const std::shared_ptr<C>& control, ui::ControlEvents events, Get get, Set set) {
    std::weak_ptr<C> weak = control;
    return ControlProperty<T>(
        Observable<Unit>(controlEvent(control, events)),
        [weak, get]() -> std::optional<T> {
            auto strong = weak.lock();
            // A control that is gone reads as no value rather than a default one, so it can be
            // told apart from an empty text or a switch that is off.
            if (!strong) return std::nullopt;
            return get(*strong);
        },
        [weak, set](const T& value) {
            if (auto strong = weak.lock()) set(*strong, value);
        });
}

}  // namespace

ControlEvent<Unit> controlEvent(const std::shared_ptr<ui::Control>& control, ui::ControlEvents events) {
    std::weak_ptr<ui::Control> weak = control;
    return ControlEvent<Unit>::fromTargetAction(
        [weak, events](ControlEvent<Unit>::Handler handler) -> std::optional<ControlEvent<Unit>::Token> {
            auto strong = weak.lock();
            if (!strong) return std::nullopt;
            // The token returned here is the one the second function gets back for removeTarget,
            // so disposal takes off this subscription's target and leaves others in place.
            return strong->addTarget([handler = std::move(handler)](ui::Control&) { handler(Unit{}); }, events);
        },
        [weak](ControlEvent<Unit>::Token token) {
            if (auto strong = weak.lock()) strong->removeTarget(token);
        });
}

ControlEvent<Unit> tap(const std::shared_ptr<ui::Button>& button) {
    return controlEvent(button, ui::ControlEvent::touchUpInside);
}

ControlProperty<std::string> text(const std::shared_ptr<ui::TextField>& field) {
    return property<std::string>(
        field, ui::ControlEvent::editingChanged | ui::ControlEvent::valueChanged,
        [](ui::TextField& f) { return f.text(); }, [](ui::TextField& f, const std::string& v) { f.setText(v); });
}

ControlProperty<bool> isOn(const std::shared_ptr<ui::Switch>& control) {
    return property<bool>(
        control, ui::ControlEvent::valueChanged, [](ui::Switch& s) { return s.isOn(); },
        [](ui::Switch& s, const bool& v) { s.setOn(v); });
}

ControlProperty<long> selectedSegmentIndex(const std::shared_ptr<ui::SegmentedControl>& control) {
    return property<long>(
        control, ui::ControlEvent::valueChanged, [](ui::SegmentedControl& s) { return s.selectedSegmentIndex(); },
        [](ui::SegmentedControl& s, const long& v) { s.setSelectedSegmentIndex(v); });
}

}  // namespace platform::rx
