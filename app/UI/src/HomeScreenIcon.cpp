#include "QuorvoUI/HomeScreenIcon.hpp"

#include "KitPalette.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"

namespace quorvo::ui {

using namespace platform::ui;

HomeScreenIcon::HomeScreenIcon() : HomeScreenIcon(Rect{}) {}

HomeScreenIcon::HomeScreenIcon(Rect frame) : View(frame) { setup(); }

void HomeScreenIcon::setup() {
    view = loadHostedContent(*this, "HomeScreenIcon");
    requireOutlet(icon, "HomeScreenIcon", "icon");
    requireOutlet(label, "HomeScreenIcon", "label");
    view->setClipsToBounds(true);
    label->setTextColor(kitPalette().textColor);
}

void HomeScreenIcon::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (!isEnabled) return;
    press_.began();
    ImpactFeedbackGenerator(ImpactFeedbackStyle::light).impactOccurred();
}

void HomeScreenIcon::touchesMoved(const Touches& touches, const Event& event) {
    View::touchesMoved(touches, event);
    if (isEnabled) press_.moved(touches);
}

void HomeScreenIcon::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    if (press_.ended(touches) && isEnabled && onPressed) onPressed();
}

void HomeScreenIcon::touchesCancelled(const Touches& touches, const Event& event) {
    View::touchesCancelled(touches, event);
    press_.cancelled();
}

}  // namespace quorvo::ui
