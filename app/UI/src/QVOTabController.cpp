/*
 * Gives the tab bar a fixed height at the bottom of the view and a flat black look with rounded
 * top corners, again after each layout pass because the base class runs first.
 */
#include "QuorvoUI/QVOTabController.hpp"

#include "platform/uikit/Layer.hpp"

namespace quorvo::ui {

void QVOTabController::viewDidLayoutSubviews() {
    TabBarController::viewDidLayoutSubviews();
    auto& bar = tabBar();
    platform::ui::Rect frame = bar.frame();
    frame.size.height = tabBarHeight;
    bar.setFrame(frame);
    frame.origin.y = view()->frame().size.height - tabBarHeight;
    bar.setFrame(frame);

    // The appearance proxy holds defaults shared by tab bars, not settings of this bar alone.
    auto& proxy = platform::ui::TabBar::appearance();
    proxy.shadowImage = platform::ui::Image();
    proxy.backgroundImage = platform::ui::Image();
    proxy.layerBorderWidth = 0;
    proxy.clipsToBounds = true;

    bar.barTintColor = platform::ui::Color::black();
    bar.isOpaque = true;
    bar.isTranslucent = false;
    bar.barStyle = platform::ui::BarStyle::black;
    bar.layer().masksToBounds = true;
    bar.layer().setCornerRadius(tabBarCornerRadius);
    // The two minY corners are the top ones.
    bar.layer().maskedCorners = platform::ui::CornerMask::minXMinY | platform::ui::CornerMask::maxXMinY;
}

}  // namespace quorvo::ui
