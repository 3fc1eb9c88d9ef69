#pragma once
// The reactive side of the UI controls, written once for every screen:
//   tap(button)                  each touch-up inside
//   controlEvent(control, kinds) each event of those kinds
//   text(field)                  the text now, then after each edit; bound
//                                text is set on the field
//   isOn(switch)                 the state now, then after each change by the
//                                user; bound values are set
//   selectedSegmentIndex(control) likewise for a segmented control
// The streams hold their control weakly: one whose control is gone
// completes. A subscription registers one action with the control and
// disposing it removes that action. Values set through a binding are not
// echoed back, as on the platform (setting a control sends no event).
#include <memory>
#include <string>

#include "platform/rx/ControlEvent.hpp"
#include "platform/rx/ControlProperty.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextField.hpp"

namespace platform::rx {

ControlEvent<Unit> controlEvent(const std::shared_ptr<ui::Control>& control, ui::ControlEvents events);
ControlEvent<Unit> tap(const std::shared_ptr<ui::Button>& button);
/// Edits (editingChanged) and value changes of the field.
ControlProperty<std::string> text(const std::shared_ptr<ui::TextField>& field);
ControlProperty<bool> isOn(const std::shared_ptr<ui::Switch>& control);
ControlProperty<long> selectedSegmentIndex(const std::shared_ptr<ui::SegmentedControl>& control);

}  // namespace platform::rx
