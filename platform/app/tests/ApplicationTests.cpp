/*
 * Exercises the shared application: its foreground and background state, the notifications it
 * posts, its background tasks, connected scenes and the delivery of remote-control events. A World
 * is set up at the top of each test, before the first call to Application::shared(). The outcome
 * is read back from the application itself, from an observer or from a first responder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/WindowScene.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/testing/World.hpp"

namespace platform::app {
namespace {

TEST(Application, LifeCycleEntryPointsChangeTheStateAndPostInOrder) {
    test::World world;
    auto app = Application::shared();
    std::vector<std::string> seen;
    // This one observer hears all three notifications and reads the state while each is being
    // posted, so the suffix shows that the state changes before the posting. It captures locals by
    // reference and must be removed before they go out of scope.
    auto token = NotificationCenter::defaultCenter()->addObserver(std::nullopt, nullptr, [&](const Notification& n) {
        seen.push_back(n.name + (app->applicationState() == ApplicationState::background ? ":bg" : ":fg"));
    });
    EXPECT_EQ(app->applicationState(), ApplicationState::active);
    app->enterBackground();
    app->enterForeground();
    EXPECT_EQ(seen, (std::vector<std::string>{"UIApplicationDidEnterBackgroundNotification:bg",
                                              "UIApplicationWillEnterForegroundNotification:fg",
                                              "UIApplicationDidBecomeActiveNotification:fg"}));
    NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST(Application, BackgroundTasksExpireThroughTheirHandlersAndEndOnce) {
    test::World world;
    auto app = Application::shared();
    int expired = 0;
    const auto first = app->beginBackgroundTask([&] { ++expired; });
    const auto second = app->beginBackgroundTask();
    EXPECT_NE(first, invalidBackgroundTask);
    EXPECT_NE(first, second);
    app->expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    app->endBackgroundTask(first);
    // Ending the same task again, or the invalid identifier, must change nothing. The second task
    // stays listed although it was expired, since it had no handler and nobody ended it.
    app->endBackgroundTask(first);
    app->endBackgroundTask(invalidBackgroundTask);
    EXPECT_EQ(app->backgroundTasks(), std::vector<BackgroundTaskIdentifier>{second});
}

TEST(Application, AReinstallGivesAFreshActiveApplication) {
    test::World world;
    Application::shared()->enterBackground();
    Application::shared()->beginBackgroundTask();
    world.reinstall();
    // shared() is asked again rather than kept from before the reinstall, so the checks read the
    // application now in place.
    EXPECT_EQ(Application::shared()->applicationState(), ApplicationState::active);
    EXPECT_TRUE(Application::shared()->backgroundTasks().empty());
}

}  // namespace
}  // namespace platform::app

namespace {

TEST(Application, OneWindowSceneHoldsTheWindowsUntilATestConnectsOthers) {
    platform::test::World world;
    auto app = platform::app::Application::shared();
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto scenes = app->connectedScenes();
    ASSERT_EQ(scenes.size(), 1u);
    ASSERT_NE(scenes[0]->asWindowScene(), nullptr);
    EXPECT_EQ(scenes[0]->asWindowScene()->keyWindow(), window.get());
    // The new list replaces the old one, so index 0 is now a plain Scene, for which
    // asWindowScene() gives null.
    app->setConnectedScenes({std::make_shared<platform::ui::Scene>()});
    EXPECT_EQ(app->connectedScenes()[0]->asWindowScene(), nullptr);
}

}  // namespace

namespace {

// A first responder that records the remote-control subtypes it receives.
class RemoteListener : public platform::ui::View {
public:
    std::vector<platform::ui::EventSubtype> received;
    bool canBecomeFirstResponder() const override { return true; }
    void remoteControlReceived(const platform::ui::Event* event) override { received.push_back(event->subtype); }
};

TEST(Application, RemoteControlEventsReachTheFirstResponderOnlyWhileSomeoneReceivesThem) {
    platform::test::World world;
    auto app = platform::app::Application::shared();
    auto listener = std::make_shared<RemoteListener>();
    listener->becomeFirstResponder();
    EXPECT_FALSE(app->sendRemoteControlEvent(101));
    app->beginReceivingRemoteControlEvents();
    app->beginReceivingRemoteControlEvents();
    // Begins are counted, not flagged: two begins less one end leave one, so the next event is
    // still delivered.
    app->endReceivingRemoteControlEvents();
    EXPECT_TRUE(app->sendRemoteControlEvent(101));
    app->endReceivingRemoteControlEvents();
    // The third end against two begins must still leave the application not receiving.
    app->endReceivingRemoteControlEvents();
    EXPECT_FALSE(app->isReceivingRemoteControlEvents());
    EXPECT_FALSE(app->sendRemoteControlEvent(100));
    EXPECT_EQ(listener->received, std::vector<platform::ui::EventSubtype>{platform::ui::EventSubtype::remoteControlPause});
}

}  // namespace
