/*
 * A pressable icon with a label below it, whose content comes from an interface file; setup loads
 * that file first, because loading is what connects the two outlets it then checks.
 */
#include "QuorvoUI/HomeScreenIcon.hpp"

#include "KitPalette.hpp"
#include "QuorvoUI/HostedControl.hpp"

namespace quorvo::ui {

using namespace platform::ui;

HomeScreenIcon::HomeScreenIcon() : HomeScreenIcon(Rect{}) {}

HomeScreenIcon::HomeScreenIcon(Rect frame) : PressableView(frame, {.scale = 0.97, .haptic = true}) { setup(); }

void HomeScreenIcon::setup() {
    view = loadHostedContent(*this, "HomeScreenIcon");
    requireOutlet(icon, "HomeScreenIcon", "icon");
    requireOutlet(label, "HomeScreenIcon", "label");
    view->setClipsToBounds(true);
    label->setTextColor(kitPalette().textColor);
}

}  // namespace quorvo::ui
