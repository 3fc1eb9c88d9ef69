#pragma once
// The navigation controller of every coordinator: once its view has loaded,
// an opaque bar in the palette's `navigationBarColor` with titles, large
// titles, bar buttons and back arrow in `navigationBarTextColor`.
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::ui {

class BaseNavigationController : public platform::ui::NavigationController {
public:
    using NavigationController::NavigationController;
    void viewDidLoad() override;
};

}  // namespace quorvo::ui
