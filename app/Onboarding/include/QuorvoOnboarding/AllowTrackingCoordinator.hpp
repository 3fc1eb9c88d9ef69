#pragma once
// Shows the tracking pre-prompt: takes the scene of the variant from the
// storyboard "AllowTrackingViewController" ("AllowTrackingViewController_v1"
// to "_v3"), wires its `onDismiss` to `onDismissed` (coordinator held
// weakly), makes it the only screen of the navigation controller (over full
// screen) and returns that for the caller to present. The caller keeps the
// coordinator while the page shows. Main thread only.
//
//   auto tracking = std::make_shared<AllowTrackingCoordinator>(
//       std::make_shared<ui::BaseNavigationController>(), data.variant);
//   tracking->onDismissed = [] { ... };
//   container.present(tracking->start(), true);
#include <functional>
#include <memory>

#include "QuorvoManagers/AllowTrackingViewData.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/Coordinator.hpp"

namespace quorvo::onboarding {

class AllowTrackingCoordinator : public ui::Coordinator, public std::enable_shared_from_this<AllowTrackingCoordinator> {
public:
    static constexpr const char* storyboardName = "AllowTrackingViewController";

    AllowTrackingCoordinator(std::shared_ptr<ui::BaseNavigationController> navigationController,
                             managers::AllowTrackingVariant variant)
        : navigationController(std::move(navigationController)), variant(variant) {}

    std::function<void()> onDismissed;
    const std::shared_ptr<ui::BaseNavigationController> navigationController;
    const managers::AllowTrackingVariant variant;

    std::shared_ptr<platform::ui::ViewController> start() override;
};

}  // namespace quorvo::onboarding
