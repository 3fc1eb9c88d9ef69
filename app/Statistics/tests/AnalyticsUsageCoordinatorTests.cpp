// The statistics coordinator's navigation: the picker over the statistics
// screen, the call list alone on the coordinator's navigation controller,
// the player over the list and the transcript pushed at most once.
#include <gtest/gtest.h>

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayerScreens/AudioPlayerViewController.hpp"
#include "QuorvoPlayerScreens/TranscriptionsViewController.hpp"
#include "QuorvoSDK/ServiceFactory.hpp"
#include "QuorvoStatistics/AnalyticsCallListViewController.hpp"
#include "QuorvoStatistics/AnalyticsUsageCoordinator.hpp"
#include "QuorvoStatistics/AnalyticsUsageViewController.hpp"
#include "QuorvoStatistics/CalendarPickerViewController.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo;
using namespace quorvo::statistics;
using platform::ui::test::byId;

namespace {

// Runs the coordinator in a shown window with two navigation controllers: the fixture's own, which
// holds the statistics screen over a blank root, and the coordinator's, which is presented over it
// with the call list. Tests start most steps through the view models or the coordinator itself,
// let the UI settle, and then read the stacks and the presented controllers. Settling comes before
// the reads because pushes and presentations have to finish first. The player manager is reached
// through shared(), so a call put there is state beyond the fixture.
class CoordinatorTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        test::pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        // The blank root keeps a controller under the statistics screen, so that popping the
        // screen in the first test has something to return to.
        navigation = std::make_shared<platform::ui::NavigationController>(std::make_shared<platform::ui::ViewController>());
        window = show(navigation);
        coordinator = std::make_shared<AnalyticsUsageCoordinator>();
        openStatistics();
    }
    // Replaces usage with the screen of a new start(). The assertion leaves only this helper, but
    // a fatal failure during SetUp still keeps the test body from running.
    void openStatistics() {
        usage = std::dynamic_pointer_cast<AnalyticsUsageViewController>(coordinator->start());
        ASSERT_TRUE(usage);
        navigation->pushViewController(usage, false);
        ui.settle();
    }
    // Returns null when the stack is empty or its first controller is not the call list, so the
    // caller has to check. The checks here are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::shared_ptr<AnalyticsCallListViewController> openList() {
        usage->viewModel->showCallsList();
        ui.settle();
        // Presented from the statistics screen, that is by the navigation controller holding it.
        EXPECT_EQ(navigation->presentedViewController(), coordinator->navigationController);
        const auto& stack = coordinator->navigationController->viewControllers();
        EXPECT_EQ(stack.size(), 1u);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<AnalyticsCallListViewController>(stack.front());
    }
    std::size_t stackSize() { return coordinator->navigationController->viewControllers().size(); }

    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<AnalyticsUsageCoordinator> coordinator;
    std::shared_ptr<AnalyticsUsageViewController> usage;
};

TEST_F(CoordinatorTest, EachStartMakesANewScreenOverTheOneServiceAndThePickerComesOverIt) {
    EXPECT_TRUE(usage->hidesBottomBarWhenPushed);
    EXPECT_EQ(usage->viewModel->analyticsService, sdk::ServiceFactory::analyticsUsageService());
    // Holding the first screen keeps its address taken, so the inequality below cannot be upset by
    // a new screen built in the same place.
    auto first = usage;
    navigation->popViewController(false);
    ui.settle();
    openStatistics();
    EXPECT_NE(usage, first);
    EXPECT_NE(usage->viewModel, first->viewModel);
    EXPECT_EQ(usage->viewModel->analyticsService, first->viewModel->analyticsService);

    ui.tap(byId("AnalyticsFilterButton"));
    ui.settle();
    auto picker = std::dynamic_pointer_cast<CalendarPickerViewController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->viewModel->analyticsUsageService, sdk::ServiceFactory::analyticsUsageService());
}

TEST_F(CoordinatorTest, TheListIsAlwaysTheOnlyRootAndTheTranscriptIsPushedOnce) {
    auto list = openList();
    ASSERT_TRUE(list);
    // The player over the list, marked as opened from the statistics.
    list->viewModel->onShowAudioPlayer.onNext({});
    ui.settle();
    auto player = std::dynamic_pointer_cast<player::AudioPlayerViewController>(
        coordinator->navigationController->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->fromAnalyticsScreen);

    platform::console::Capture console;
    auto engine = player::AudioPlayerManager::shared();
    // Without a call the request ends at the console message and the stack keeps just the list.
    engine->call.reset();
    coordinator->showTranscriptions(std::make_shared<sdk::TranscriptionObject>());
    EXPECT_TRUE(console.contains("No active call"));
    EXPECT_EQ(stackSize(), 1u);

    // An empty call is enough: the coordinator asks whether there is a call, not what it holds.
    engine->call = sdk::Call::empty();
    coordinator->showTranscriptions(std::make_shared<sdk::TranscriptionObject>());
    ui.settle();
    ASSERT_EQ(stackSize(), 2u);
    EXPECT_TRUE(dynamic_cast<transcriptions::TranscriptionsViewController*>(
        coordinator->navigationController->viewControllers().back().get()));
    // A different transcription object is still refused while a transcript is on the stack.
    coordinator->showTranscriptions(std::make_shared<sdk::TranscriptionObject>());
    ui.settle();
    EXPECT_EQ(stackSize(), 2u);
    EXPECT_TRUE(console.contains("TranscriptionsViewController is already presented"));
    engine->call.reset();

    // Asked again after closing, the list is the only screen once more.
    coordinator->navigationController->dismiss(false);
    ui.settle();
    // The player was presented by the coordinator's navigation controller and that one by this
    // controller, so closing takes two dismissals, innermost first.
    navigation->dismiss(false);
    ui.settle();
    EXPECT_NE(openList(), list);
}

TEST_F(CoordinatorTest, NothingHappensOnceTheCoordinatorIsGone) {
    // The weak pointer expires only if the fixture held the last strong reference, so this also
    // shows that the screen and its view model do not keep the coordinator alive.
    std::weak_ptr<AnalyticsUsageCoordinator> gone = coordinator;
    coordinator.reset();
    EXPECT_TRUE(gone.expired());
    usage->viewModel->onShowCalendarPicker.onNext({});
    usage->viewModel->showCallsList();
    ui.settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

}  // namespace
