/*
 * Drives the replaced close-first-package operation through a real package handler on simulated
 * time. A scripted responder fails a chosen number of sends, each failure passes through the
 * patch, and the tests advance the clock to just before and exactly onto the expected retry.
 * Counter, log lines and the number of sent packages then show which back-off strategy was used
 * and when sending resumed.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Arbolt_AdjustExtension/ARBADJutil.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/services/ADJPackageHandler.hpp"
#include "platform/testing/World.hpp"

using namespace platform::services;
using namespace std::chrono_literals;
namespace objc = platform::objc;

namespace {

// Exact waits (no random factor): multiplier * 2^(count - 1), capped.
ADJBackoffStrategy exact(double multiplier, double maxWait = 1000) { return {1, multiplier, maxWait, 1.0, 1.0}; }

class RetryPatch : public ::testing::Test {
protected:
    // The two strategies start at 10 s and 1 s, so the length of the first wait tells which one
    // the patch picked.
    void SetUp() override {
        handler = ADJPackageHandler::make(nullptr);
        handler->setBackoffStrategy(exact(10));
        handler->setBackoffStrategyForInstallSession(exact(1));
        // With failuresLeft at 1, the first send sees 1 <= 0 and fails, and the second sees 0 <= 0
        // and succeeds. The default of 0 makes every send succeed.
        handler->setResponder([this](const ADJActivityPackage&) { return failuresLeft-- <= 0; });
    }

    void queue(ADJActivityKind kind, const char* path) {
        ADJActivityPackage p;
        p.activityKind = kind;
        p.path = path;
        handler->addPackage(p);
    }
    std::size_t attempts() const { return handler->sentPackages().size(); }

    platform::test::World world;
    std::shared_ptr<ADJPackageHandler> handler;
    int failuresLeft = 0;
};

}  // namespace

TEST_F(RetryPatch, IsInstalledWhenTheLibraryIsLoaded) {
    objc::Method m = objc::class_getInstanceMethod(
        objc::objc_getClass("ADJPackageHandler"), objc::sel_registerName("closeFirstPackage:activityPackage:"));
    ASSERT_NE(m, nullptr);
    objc::IMP installed = objc::method_getImplementation(m);
    // An implementation made from a block shows that the replacement is in place, although the
    // test has not called load() yet.
    EXPECT_TRUE(objc::imp_getBlock(installed));
    arbolt::ARBADJutil::load();  // once per process
    EXPECT_EQ(objc::method_getImplementation(m), installed);
}

TEST_F(RetryPatch, ASessionPackageWaitsTheInstallSessionStrategyThenIsSentAgain) {
    failuresLeft = 1;
    queue(ADJActivityKind::session, "/session");
    handler->sendFirstPackage();
    world.runUntilIdle();

    auto finished = handler->activityHandler()->finishedResponses();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].willRetry);
    EXPECT_EQ(handler->lastPackageRetriesCount(), 1);
    EXPECT_EQ(handler->queuedPackages().at(0).retries, 0);  // the SDK's own counting no longer runs
    // One millisecond short of the 1 s wait nothing may be sent; the next millisecond triggers the
    // retry.
    world.advance(999ms);
    EXPECT_EQ(attempts(), 1u);
    world.advance(1ms);
    ASSERT_EQ(attempts(), 2u);
    EXPECT_EQ(handler->sentPackages()[1].path, "/session");
    EXPECT_TRUE(handler->queuedPackages().empty());
    EXPECT_EQ(handler->logger().texts(),
              (std::vector<std::string>{"Waiting for 1.0 seconds before retrying the 1 time", "Package handler can send"}));
}

TEST_F(RetryPatch, EachFurtherFailureRaisesTheCounterAndTheWait) {
    failuresLeft = 3;
    queue(ADJActivityKind::event, "/event");
    handler->sendFirstPackage();
    world.runUntilIdle();
    EXPECT_EQ(handler->lastPackageRetriesCount(), 1);
    world.advance(10s);  // the regular strategy: 10 s, then 20 s, then 40 s
    EXPECT_EQ(attempts(), 2u);
    EXPECT_EQ(handler->lastPackageRetriesCount(), 2);
    // The second wait began when the retry at 10 s failed, so 19 s leaves it pending and one more
    // second ends it.
    world.advance(19s);
    EXPECT_EQ(attempts(), 2u);
    world.advance(1s);
    EXPECT_EQ(attempts(), 3u);
    EXPECT_EQ(handler->lastPackageRetriesCount(), 3);
    world.advance(40s);
    EXPECT_EQ(attempts(), 4u);
    EXPECT_TRUE(handler->queuedPackages().empty());
    // Each retry logs two lines, the wait and then "Package handler can send", so the waits stand
    // at the even indexes 0, 2 and 4.
    auto lines = handler->logger().texts();
    EXPECT_EQ(lines[0], "Waiting for 10.0 seconds before retrying the 1 time");
    EXPECT_EQ(lines[2], "Waiting for 20.0 seconds before retrying the 2 time");
    EXPECT_EQ(lines[4], "Waiting for 40.0 seconds before retrying the 3 time");
}

TEST_F(RetryPatch, WithoutAPackageTheCounterResetsAndSendingResumesAtOnce) {
    failuresLeft = 1;
    queue(ADJActivityKind::event, "/event");
    handler->sendFirstPackage();
    world.runUntilIdle();
    ASSERT_EQ(handler->lastPackageRetriesCount(), 1);
    handler->logger().clear();

    ADJResponseData response;
    // Called directly while the 10 s retry is still pending. The clock does not move, so the
    // second attempt can only come from this call.
    handler->closeFirstPackage(response, nullptr);
    EXPECT_TRUE(response.willRetry);
    EXPECT_EQ(handler->lastPackageRetriesCount(), 0);
    world.runUntilIdle();  // no time passes
    EXPECT_EQ(attempts(), 2u);
    EXPECT_EQ(handler->logger().texts(), std::vector<std::string>{"Package handler can send"});
}

TEST_F(RetryPatch, TheWaitIsCutToWholeNanoseconds) {
    failuresLeft = 1;
    // 2.0000000009 s is 2000000000.9 ns, which is cut to 2000000000. The package must still be
    // held at 1999999999 ns and go out one nanosecond later; rounding up would delay it past that
    // point.
    handler->setBackoffStrategy(exact(2.0000000009));
    queue(ADJActivityKind::click, "/click");
    handler->sendFirstPackage();
    world.runUntilIdle();
    world.advance(1999999999ns);
    EXPECT_EQ(attempts(), 1u);
    world.advance(1ns);
    EXPECT_EQ(attempts(), 2u);
}
