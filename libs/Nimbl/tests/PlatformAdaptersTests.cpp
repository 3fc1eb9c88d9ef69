/*
 * Runs the adapters between the analytics code and the application against a simulated
 * application. The live session listener turns foreground and background notifications into
 * handler calls, and the manual one runs handlers when its triggers are called. The background
 * checker and task scheduler are tested in their live form and as the fixed values that ignore the
 * application. A World is created before the live adapters, since they act on its application and
 * notification center.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Nimbl/BackgroundChecker.hpp"
#include "Nimbl/BackgroundTaskScheduler.hpp"
#include "Nimbl/SessionListener.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/Thread.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

using platform::app::Application;

// Member order matters: the world exists before the default center is fetched, and the center
// before the listener is built on it.
class LiveSessionListener : public ::testing::Test {
protected:
    platform::test::World world;
    std::shared_ptr<platform::NotificationCenter> center = platform::NotificationCenter::defaultCenter();
    SessionListener listener = SessionListener::live(center);
    std::vector<std::string> calls;
};

TEST_F(LiveSessionListener, RunsEveryHandlerOfItsSignalAndDetachesOne) {
    const auto first = listener.onSessionStart([&] { calls.push_back("start 1"); });
    // The token is ignored, so this handler stays registered for the rest of the test.
    listener.onSessionStart([&] { calls.push_back("start 2"); });
    listener.onSessionEnd([&] { calls.push_back("end"); });
    EXPECT_FALSE(listener.disableAutomaticSession);

    Application::shared()->enterBackground();
    EXPECT_EQ(calls, std::vector<std::string>{"end"});
    calls.clear();
    Application::shared()->enterForeground();
    // Sorted because the order among handlers of one signal is not promised; the check asks only
    // that both ran.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"start 1", "start 2"}));

    calls.clear();
    listener.detachSessionStart(first);
    listener.detachSessionEnd(first);  // a start token names nothing in the end table
    // The application is already in the foreground, yet the call signals a start again, and just
    // the remaining handler runs.
    Application::shared()->enterForeground();
    EXPECT_EQ(calls, std::vector<std::string>{"start 2"});
}

TEST_F(LiveSessionListener, ObservesTheNotificationOnlyWhileAHandlerIsRegistered) {
    // Other observers may already be registered, so the checks compare against this count and not
    // against zero.
    const std::size_t before = center->observerCount();
    const auto a = listener.onSessionStart([&] { calls.push_back("a"); });
    const auto b = listener.onSessionStart([&] { calls.push_back("b"); });
    EXPECT_EQ(center->observerCount(), before + 1);  // one observer for both handlers
    listener.detachSessionStart(a);
    listener.detachSessionStart(b);
    listener.detachSessionStart(b);                                          // twice: nothing
    listener.detachSessionStart(SessionListener::CancelToken{platform::UUID::random()});  // unknown: nothing
    // Back to the starting count and not below it: the repeated and the unknown detach removed
    // nothing further.
    EXPECT_EQ(center->observerCount(), before);
    Application::shared()->enterForeground();
    EXPECT_TRUE(calls.empty());

    // Registering after the table was emptied must attach the observer again, otherwise handler c
    // would never hear the signal.
    listener.onSessionStart([&] { calls.push_back("c"); });
    EXPECT_EQ(center->observerCount(), before + 1);
    Application::shared()->enterForeground();
    EXPECT_EQ(calls, std::vector<std::string>{"c"});
}

TEST(ManualSessionListener, TriggersRunOnlyTheirOwnHandlersOnTheCallersThread) {
    auto manual = SessionListener::manual();
    // The manual listener tells the facade not to run sessions by itself, the opposite of the live
    // one.
    EXPECT_TRUE(manual.witness.disableAutomaticSession);
    int starts = 0;
    int ends = 0;
    manual.triggerSessionEnd();  // nothing registered: nothing runs
    const auto token = manual.witness.onSessionStart([&] { ++starts; });
    manual.witness.onSessionEnd([&] { ++ends; });
    manual.triggerSessionEnd();
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(ends, 1);
    manual.triggerSessionStart();
    manual.witness.detachSessionStart(token);
    // The second start finds no handler after the detach, so starts stays at 1.
    manual.triggerSessionStart();
    EXPECT_EQ(starts, 1);
}

TEST(BackgroundChecker, AnswersOnMainDirectlyAndFromOtherThreadsThroughAHopToMain) {
    platform::test::World world;
    const auto checker = BackgroundChecker::live();
    EXPECT_FALSE(checker.isInBackground());
    Application::shared()->setApplicationState(platform::app::ApplicationState::inactive);
    EXPECT_FALSE(checker.isInBackground());  // inactive is not background

    // An optional keeps "never answered" apart from an answer of false.
    std::optional<bool> answered;
    bool askedOffMain = false;
    // The block captures locals by reference, so it has to finish inside this test. runUntilIdle
    // sees to that and also lets the main thread serve the hop that the checker needs to answer.
    platform::DispatchQueue::global().async([&] {
        askedOffMain = !platform::Thread::isMainThread();
        Application::shared()->setApplicationState(platform::app::ApplicationState::background);
        answered = checker.isInBackground();
    });
    world.runUntilIdle();
    EXPECT_TRUE(askedOffMain);
    EXPECT_EQ(answered, true);
    // The application is still in the background here, which shows that this value answers false
    // without asking it.
    EXPECT_FALSE(BackgroundChecker::foreground().isInBackground());
}

TEST(BackgroundTaskScheduler, LiveTasksReachTheApplicationAndTheNoopValueDoesNothing) {
    platform::test::World world;
    const auto live = BackgroundTaskScheduler::live();
    int expired = 0;
    const auto task = live.beginBackgroundTask([&] { ++expired; });
    EXPECT_NE(task, invalidBackgroundTask);
    Application::shared()->expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    // The task is ended explicitly even after its expiration handler has run; the application's
    // list is checked once that is done.
    live.endBackgroundTask(task);
    EXPECT_TRUE(Application::shared()->backgroundTasks().empty());

    const auto noop = BackgroundTaskScheduler::noop();
    // The handler is not run and no task is registered: the result is the invalid id, which can be
    // passed back to endBackgroundTask without effect.
    EXPECT_EQ(noop.beginBackgroundTask([&] { ++expired; }), invalidBackgroundTask);
    noop.endBackgroundTask(invalidBackgroundTask);
    EXPECT_TRUE(Application::shared()->backgroundTasks().empty());
}

}  // namespace
}  // namespace nimbl
