#pragma once
// The application's tab bar controller: a tall (117 points), black, opaque
// tab bar on the bottom edge with its top corners rounded (radius 10),
// applied again on every layout pass. Tab bars made afterwards also lose
// their shadow and background images and border (the appearance proxy) and
// clip to their bounds.
#include "platform/uikit/TabBarController.hpp"

namespace quorvo::ui {

class QVOTabController : public platform::ui::TabBarController {
public:
    static constexpr double tabBarHeight = 117;
    static constexpr double tabBarCornerRadius = 10;

    using TabBarController::TabBarController;
    void viewDidLayoutSubviews() override;
};

}  // namespace quorvo::ui
