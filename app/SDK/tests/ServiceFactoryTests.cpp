// The service factory: one usage-statistics service per run over the shared
// root, dropped with the root by a test reset, and working end to end
// against the sandbox through the root's base URL and session.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/ServiceFactory.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
namespace accounts = quorvo::sandbox::test;

namespace {

// Fixes the time and the time zone before a service is made, because the service's default period
// is computed from both.
class ServiceFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.setWallTime(std::chrono::system_clock::from_time_t(1718452800));  // 2024-06-15 12:00 UTC
        world.updateProfile([](platform::DeviceProfile& p) { p.timeZoneIdentifier = "Asia/Tokyo"; });
    }
    // Call this before the test first asks for the shared root; nothing here makes an existing
    // root read its address again. The URL goes into the JSON unescaped, so it must hold no quote
    // or backslash.
    void useBaseURL(const std::string& url) {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Info.json") << R"({"API URL":")" << url << R"("})";
        platform::Bundle::setMainBundlePath(dir);
    }

    platform::test::World world;
};

}  // namespace

TEST_F(ServiceFactoryTest, HandsOutOneServiceOverTheSharedRootUntilAReset) {
    auto first = ServiceFactory::analyticsUsageService();
    ASSERT_TRUE(first);
    EXPECT_EQ(ServiceFactory::analyticsUsageService(), first);
    auto* concrete = dynamic_cast<AnalyticsUsageService*>(first.get());
    ASSERT_NE(concrete, nullptr);
    // The service holds its root weakly, and the cast gives both sides the same pointer type for
    // the comparison.
    EXPECT_EQ(concrete->sdk.lock(), std::static_pointer_cast<SDKContext>(QuorvoSDK::shared()));

    // Screens share its period state.
    first->selectedCalendarType().accept(CalendarType::weekly);
    EXPECT_EQ(ServiceFactory::analyticsUsageService()->selectedCalendarType().value(), CalendarType::weekly);

    platform::runResetHooks();
    // Time and zone are set again after the hooks, before the fresh service works out its period
    // from them.
    world.setWallTime(std::chrono::system_clock::from_time_t(1718452800));
    world.updateProfile([](platform::DeviceProfile& p) { p.timeZoneIdentifier = "Asia/Tokyo"; });
    auto fresh = ServiceFactory::analyticsUsageService();
    // first still keeps the old service alive, so the new one cannot have been given the same
    // address by chance.
    EXPECT_NE(fresh, first);
    // The weekly choice made above is gone and the default is back. The year's start is local
    // midnight, nine hours before midnight UTC: 1704067200 - 32400 = 1704034800.
    EXPECT_EQ(fresh->selectedCalendarType().value(), CalendarType::yearly);
    // Tokyo: 2024-01-01 00:00 +09:00.
    EXPECT_EQ(fresh->onSelectedDateRange().value().startDate, platform::Date::withTimeIntervalSince1970(1704034800));
    EXPECT_EQ(dynamic_cast<AnalyticsUsageService&>(*fresh).sdk.lock(),
              std::static_pointer_cast<SDKContext>(QuorvoSDK::shared()));
}

TEST_F(ServiceFactoryTest, TheFactorysServiceFetchesThroughTheSharedRoot) {
    TrustedSandbox sandbox;
    sandbox.start(world);
    useBaseURL(sandbox->baseURL());
    auto root = QuorvoSDK::shared();
    const auto userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
    // Sets a session the sandbox issued straight on the service, without the activation steps and
    // without sessionDidCreate.
    root->session->current = std::make_shared<SessionObject>(accounts::createSession(*sandbox, userId));

    // Optional, so that a reply with no calls (0) differs from no reply yet.
    std::optional<std::size_t> count;
    std::string failure;
    ServiceFactory::analyticsUsageService()->fetchCalls(
        [&](std::vector<AnalyticsCall> calls) { count = calls.size(); }, [&] { failure = "cancelled"; },
        [&](const platform::Error& e, bool) { failure = e.localizedDescription(); });
    ASSERT_TRUE(settleUntil(world, [&] { return count || !failure.empty(); }));
    // An empty count is unequal to 24, so a cancel or a failure ends here too, with its text in
    // the message.
    EXPECT_EQ(count, 24u) << failure;
}
