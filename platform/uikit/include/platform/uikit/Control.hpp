#pragma once
// A control: enabled, highlighted and selected states, touch tracking and
// target-actions as closures. A touch that ends inside the control (or
// within 70 points of it, as the platform allows) sends touchUpInside;
// recognisers of other views never take a plain tap from a control.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/uikit/View.hpp"

namespace platform::ui {

using ControlEvents = std::uint64_t;

namespace ControlEvent {
inline constexpr ControlEvents touchDown = 1 << 0;
inline constexpr ControlEvents touchDownRepeat = 1 << 1;
inline constexpr ControlEvents touchDragInside = 1 << 2;
inline constexpr ControlEvents touchDragOutside = 1 << 3;
inline constexpr ControlEvents touchDragEnter = 1 << 4;
inline constexpr ControlEvents touchDragExit = 1 << 5;
inline constexpr ControlEvents touchUpInside = 1 << 6;
inline constexpr ControlEvents touchUpOutside = 1 << 7;
inline constexpr ControlEvents touchCancel = 1 << 8;
inline constexpr ControlEvents valueChanged = 1 << 12;
inline constexpr ControlEvents primaryActionTriggered = 1 << 13;
inline constexpr ControlEvents editingDidBegin = 1 << 16;
inline constexpr ControlEvents editingChanged = 1 << 17;
inline constexpr ControlEvents editingDidEnd = 1 << 18;
inline constexpr ControlEvents editingDidEndOnExit = 1 << 19;
inline constexpr ControlEvents allTouchEvents = 0x0FFF;
inline constexpr ControlEvents allEditingEvents = 0xF0000;
inline constexpr ControlEvents allEvents = 0xFFFFFFFF;
}  // namespace ControlEvent

using ControlState = unsigned;

namespace ControlStates {
inline constexpr ControlState normal = 0;
inline constexpr ControlState highlighted = 1;
inline constexpr ControlState disabled = 2;
inline constexpr ControlState selected = 4;
inline constexpr ControlState focused = 8;
}  // namespace ControlStates

enum class ContentHorizontalAlignment { center = 0, left = 1, right = 2, fill = 3, leading = 4, trailing = 5 };
enum class ContentVerticalAlignment { center = 0, top = 1, bottom = 2, fill = 3 };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    Control();
    explicit Control(Rect frame);

    /// Adds an action for the events; returns a token for removeTarget.
    std::size_t addTarget(Action action, ControlEvents events);
    void removeTarget(std::size_t token);
    void removeAllTargets();
    /// The events some action listens to.
    ControlEvents allControlEvents() const;
    std::size_t targetCount() const { return actions_.size(); }
    /// Runs the actions of the events, in the order they were added.
    virtual void sendActions(ControlEvents events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    ControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    ContentHorizontalAlignment contentHorizontalAlignment = ContentHorizontalAlignment::center;
    ContentVerticalAlignment contentVerticalAlignment = ContentVerticalAlignment::center;
    /// leading and trailing resolved by the layout direction.
    ContentHorizontalAlignment effectiveContentHorizontalAlignment() const;

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    virtual bool beginTracking(const Touch& touch, const Event& event) { return true; }
    virtual bool continueTracking(const Touch& touch, const Event& event) { return true; }
    virtual void endTracking(const Touch* touch, const Event& event) {}
    virtual void cancelTracking(const Event& event) {}

    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void appendDumpDetails(std::string& out) const override;

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    AccessibilityTraits defaultAccessibilityTraits() const override;
    /// Called when enabled, highlighted or selected changed.
    virtual void stateDidChange() {}

private:
    struct Target {
        std::size_t token;
        ControlEvents events;
        Action action;
    };
    bool isNear(Point local) const;
    std::vector<Target> actions_;
    std::size_t nextToken_ = 1;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

}  // namespace platform::ui
