#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/ResetHooks.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/services/ADJPackageHandler.hpp"
#include "platform/services/ADJUtil.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace platform::services;
using namespace std::chrono_literals;

namespace {

ADJActivityPackage package(ADJActivityKind kind, std::string path) {
    ADJActivityPackage p;
    p.activityKind = kind;
    p.path = std::move(path);
    return p;
}

// Exact waits: no random factor.
ADJBackoffStrategy exact(double multiplier, double maxWait) { return {1, multiplier, maxWait, 1.0, 1.0}; }

}  // namespace

TEST(AdjustFake, SessionCallbackParametersReplaceByKeyAndAreRecorded) {
    test::World world;
    Adjust::addSessionCallbackParameter("ldtrackid", "A");
    Adjust::addSessionCallbackParameter("ldtrackid", "B");
    Adjust::addSessionCallbackParameter("original_application_version", "");
    EXPECT_EQ(Adjust::sessionCallbackParameters(),
              (std::map<std::string, std::string>{{"ldtrackid", "B"}, {"original_application_version", ""}}));
    // Three calls are recorded although the map holds two keys: replacing a value does not erase
    // the earlier call, and an empty value still counts as an entry.
    ASSERT_EQ(Adjust::calls().size(), 3u);
    EXPECT_EQ(Adjust::calls()[1], (Adjust::Call{"addSessionCallbackParameter", {"ldtrackid", "B"}}));
    runResetHooks();
    EXPECT_TRUE(Adjust::sessionCallbackParameters().empty());
}

TEST(AdjustFake, WaitingTimeGrowsExponentiallyUpToTheCap) {
    test::World world;
    // With multiplier 2 the waits double from 2 to 4 to 8. The fourth would be 16, so the cap of
    // 10 applies, and it must still hold at 1000 retries. Zero retries means no wait.
    ADJBackoffStrategy s = exact(2, 10);
    EXPECT_EQ(ADJUtil::waitingTime(0, s), 0);
    EXPECT_EQ(ADJUtil::waitingTime(1, s), 2);
    EXPECT_EQ(ADJUtil::waitingTime(2, s), 4);
    EXPECT_EQ(ADJUtil::waitingTime(3, s), 8);
    EXPECT_EQ(ADJUtil::waitingTime(4, s), 10);
    EXPECT_EQ(ADJUtil::waitingTime(1000, s), 10);
    // The random factor now lies between 0.5 and 1.0, so the 2-second wait may fall anywhere from
    // 1 to 2. Repeated draws make a value outside that range more likely to show.
    s.minRange = 0.5;
    for (int i = 0; i < 20; ++i) {
        double w = ADJUtil::waitingTime(1, s);
        EXPECT_GE(w, 1.0);
        EXPECT_LE(w, 2.0);
    }
    EXPECT_EQ(ADJUtil::secondsNumberFormat(2), "2.0");
    // 0.25 is exactly representable and lies halfway between 0.2 and 0.3; the expected text takes
    // the even digit.
    EXPECT_EQ(ADJUtil::secondsNumberFormat(0.25), "0.2");
}

TEST(AdjustFake, PackagesAreDeliveredInOrderThroughTheMethodTable) {
    test::World world;
    auto handler = ADJPackageHandler::make(nullptr);
    // Checks that the handler's runtime class is the one registered under this name, not just that
    // the C++ type matches.
    EXPECT_EQ(objc::object_getClass(*handler), objc::objc_getClass("ADJPackageHandler"));
    handler->addPackage(package(ADJActivityKind::session, "/session"));
    handler->addPackage(package(ADJActivityKind::event, "/event"));
    // One call is enough for both packages: after the first succeeds, the handler goes on to the
    // next by itself.
    handler->sendFirstPackage();
    world.runUntilIdle();
    EXPECT_TRUE(handler->queuedPackages().empty());
    ASSERT_EQ(handler->sentPackages().size(), 2u);
    EXPECT_EQ(handler->sentPackages()[1].path, "/event");
    auto finished = handler->activityHandler()->finishedResponses();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_TRUE(finished[0].success);
    EXPECT_FALSE(finished[0].willRetry);
    EXPECT_EQ(finished[0].activityKind, ADJActivityKind::session);
}

TEST(AdjustFake, ItsOwnRetryWaitsTheRegularStrategyAndCountsOnThePackage) {
    test::World world;
    auto handler = ADJPackageHandler::make(nullptr);
    handler->setBackoffStrategy(exact(2, 100));
    // The install-session strategy is given a much longer wait of 50 seconds, so a retry after 2
    // seconds proves that the regular one was used, even for a session package.
    handler->setBackoffStrategyForInstallSession(exact(50, 100));
    int failures = 2;
    // The counter goes 2, 1, 0, so the first two attempts fail and the third succeeds.
    handler->setResponder([&](const ADJActivityPackage&) { return failures-- <= 0; });
    handler->addPackage(package(ADJActivityKind::session, "/session"));
    handler->sendFirstPackage();
    world.runUntilIdle();

    // sentPackages counts attempts, not deliveries: the failed package is listed here and also
    // stays queued with its retry count raised.
    EXPECT_EQ(handler->sentPackages().size(), 1u);
    EXPECT_EQ(handler->queuedPackages().at(0).retries, 1);
    EXPECT_TRUE(handler->activityHandler()->finishedResponses().at(0).willRetry);
    // One millisecond short of the 2-second wait nothing may be sent; the next millisecond
    // completes it.
    world.advance(1999ms);
    EXPECT_EQ(handler->sentPackages().size(), 1u);
    world.advance(1ms);
    EXPECT_EQ(handler->sentPackages().size(), 2u);  // after 2 s
    world.advance(4s);
    EXPECT_EQ(handler->sentPackages().size(), 3u);  // after 4 s more, delivered
    EXPECT_TRUE(handler->queuedPackages().empty());
    EXPECT_EQ(handler->logger().texts(),
              (std::vector<std::string>{"Waiting for 2.0 seconds before retrying the 1 time", "Package handler can send",
                                        "Waiting for 4.0 seconds before retrying the 2 time", "Package handler can send"}));
}

TEST(AdjustFake, OneSendAtATime) {
    test::World world;
    auto handler = ADJPackageHandler::make(nullptr);
    // Every attempt fails, and time is never advanced in this test, so the 1-second retry stays
    // pending and the handler remains busy.
    handler->setResponder([](const ADJActivityPackage&) { return false; });
    handler->setBackoffStrategy(exact(1, 1));
    handler->addPackage(package(ADJActivityKind::event, "/event"));
    handler->sendFirstPackage();
    world.runUntilIdle();
    handler->sendFirstPackage();  // the first attempt still holds the sending unit
    world.runUntilIdle();
    EXPECT_EQ(handler->sentPackages().size(), 1u);
    EXPECT_EQ(handler->logger().texts().back(), "Package handler is already sending");

    ADJResponseData response;
    // The responder is swapped before closing, because the resend triggered by the close must meet
    // the one that succeeds.
    handler->setResponder([](const ADJActivityPackage&) { return true; });
    handler->closeFirstPackage(response, nullptr);  // no package: resume at once
    EXPECT_TRUE(response.willRetry);
    world.runUntilIdle();
    EXPECT_EQ(handler->sentPackages().size(), 2u);
}

TEST(AdjustFake, AttributionArrivesWhenSteeredAndEventsAreRecordedPerWorld) {
    {
        test::World world;
        EXPECT_FALSE(Adjust::attribution());
        auto attribution = std::make_shared<ADJAttribution>();
        attribution->network = "Organic";
        Adjust::setAttribution(attribution);
        EXPECT_EQ(Adjust::attribution()->network, "Organic");

        // An empty token gives no event at all, so callers have to check the result before using
        // it.
        EXPECT_FALSE(ADJEvent::eventWithEventToken(""));
        auto event = ADJEvent::eventWithEventToken("abc123");
        event->addCallbackParameter("ldtrackid", "T1");
        Adjust::trackEvent(*event);
        ASSERT_EQ(Adjust::trackedEvents().size(), 1u);
        EXPECT_EQ(Adjust::trackedEvents()[0].callbackParameters().at("ldtrackid"), "T1");
        EXPECT_EQ(Adjust::calls().back(), (Adjust::Call{"trackEvent", {"abc123"}}));
    }
    test::World next;
    EXPECT_FALSE(Adjust::attribution());
    EXPECT_TRUE(Adjust::trackedEvents().empty());
}

TEST(AdjustFake, StartsOnceWithAValidConfigurationAndKeepsItsInstance) {
    test::World world;
    EXPECT_FALSE(Adjust::runningInstance());
    // The factory returns null for an empty token and for an environment it does not accept, such
    // as "staging".
    EXPECT_EQ(ADJConfig::configWithAppToken("", ADJEnvironmentSandbox), nullptr);
    EXPECT_EQ(ADJConfig::configWithAppToken("tok", "staging"), nullptr);
    // Launching without a configuration neither starts an instance nor uses up the single start,
    // so the valid launch below still works.
    Adjust::appDidLaunch(nullptr);
    EXPECT_FALSE(Adjust::runningInstance());

    Adjust::appDidLaunch(ADJConfig::configWithAppToken("tok", ADJEnvironmentSandbox));
    Adjust::appDidLaunch(ADJConfig::configWithAppToken("other", ADJEnvironmentProduction));  // ignored
    auto instance = Adjust::runningInstance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->config->appToken, "tok");
    EXPECT_EQ(instance->config->environment, "sandbox");
    ASSERT_NE(instance->activityState, nullptr);
    EXPECT_EQ(instance->activityState->sessionCount, 1);
    // A textual UUID has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(instance->activityState->uuid.size(), 36u);

    // Clearing the activity state leaves the instance running; only the reset hooks below remove
    // the instance itself.
    Adjust::setActivityState(nullptr);
    EXPECT_EQ(Adjust::runningInstance()->activityState, nullptr);
    runResetHooks();
    EXPECT_FALSE(Adjust::runningInstance());
}
