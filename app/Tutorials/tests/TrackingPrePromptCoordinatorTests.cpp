// The tracking pre-prompt's coordinator as the main tabs use it: the scene of
// the variant in a navigation controller of its own, and the dismissal hook.
#include <memory>

#include "QuorvoOnboarding/AllowTrackingCoordinator.hpp"
#include "QuorvoOnboarding/AllowTrackingViewController.hpp"
#include "TutorialTestSupport.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::tutorials::test {
namespace {

using namespace platform::ui;
using managers::AllowTrackingVariant;
using onboarding::AllowTrackingCoordinator;

// Fixture that hands out coordinators not yet started, each with a navigation controller of its
// own, so that a test decides when the scene is loaded.
class TrackingPrePromptCoordinator : public TutorialTest {
protected:
    static std::shared_ptr<AllowTrackingCoordinator> make(AllowTrackingVariant variant) {
        return std::make_shared<AllowTrackingCoordinator>(std::make_shared<quorvo::ui::BaseNavigationController>(),
                                                          variant);
    }
};

TEST_F(TrackingPrePromptCoordinator, TheDismissalCallsOnDismissedOnlyWhenSetAndWhileTheCoordinatorLives) {
    auto coordinator = make(AllowTrackingVariant::v2);
    auto navigation = coordinator->start();
    auto* page = dynamic_cast<onboarding::AllowTrackingViewController*>(coordinator->navigationController->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->layout(), AllowTrackingVariant::v2);
    EXPECT_EQ(navigation->modalPresentationStyle, ModalPresentationStyle::overFullScreen);
    // The hook is already in place on the page here, though the coordinator has no handler yet;
    // calling it must be harmless.
    page->onDismiss();  // no handler: nothing
    int dismissed = 0;
    // Set after start(), so the hook has to read the handler at the moment of dismissal.
    coordinator->onDismissed = [&] { ++dismissed; };
    page->onDismiss();
    EXPECT_EQ(dismissed, 1);
    // The page is held only by a raw pointer. Keeping its navigation controller lets the page
    // outlive the coordinator, which is what the next call needs.
    auto keep = coordinator->navigationController;
    coordinator.reset();
    // The page can still be dismissed once the coordinator is gone. The hook must notice that and
    // do nothing, so the count stays at 1.
    page->onDismiss();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(TrackingPrePromptCoordinator, ASceneThatIsNoPrePromptIsShownWithoutTheHook) {
    auto plain = std::make_shared<ViewController>();
    // Puts an ordinary view controller under the name that variant v1 asks for, so the coordinator
    // gets a scene of another type than it expects.
    Storyboard::registerController(AllowTrackingCoordinator::storyboardName, "AllowTrackingViewController_v1",
                                   [plain] { return plain; });
    auto coordinator = make(AllowTrackingVariant::v1);
    coordinator->start();
    EXPECT_EQ(coordinator->navigationController->viewControllers().size(), 1u);
    EXPECT_EQ(coordinator->navigationController->topViewController(), plain.get());
    coordinator->start();  // again: the content is replaced, not stacked
    EXPECT_EQ(coordinator->navigationController->viewControllers().size(), 1u);
    Storyboard::unregister(AllowTrackingCoordinator::storyboardName);
}

}  // namespace
}  // namespace quorvo::tutorials::test
