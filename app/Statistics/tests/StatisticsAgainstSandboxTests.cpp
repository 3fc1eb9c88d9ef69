// From the statistics to the player against the sandbox: the demo user's
// statistics are fetched, a call of the period is selected in the call list,
// its real audio is downloaded into the store's cache and handed to the
// playback engine.
#include <gtest/gtest.h>

#include <chrono>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "QuorvoStatistics/AnalyticsCallListViewModel.hpp"
#include "QuorvoStatistics/AnalyticsUsageViewModel.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace quorvo;
using namespace quorvo::statistics;
using namespace std::chrono_literals;

namespace {

class StatisticsAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        // 2026-12-01 12:00 UTC, in Berlin: the demo calls are of that day.
        world.setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1796126400)));
        test::pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        sandbox.start(world);
        db::DatabaseManager::setupDatabase();
        root = sdk::test::TestRoot::make(sandbox->baseURL());
        const auto user = *quorvo::sandbox::test::userWithPhoneNumber(
            *sandbox, std::string(quorvo::sandbox::test::demoPhoneNumber));
        root->signIn(quorvo::sandbox::test::createSession(*sandbox, user));
        recordingsService = std::make_shared<sdk::RecordingsService>(root);
    }
    bool waitFor(const std::function<bool()>& done) { return sdk::test::waitWhileTimePasses(world, done); }

    platform::test::World world{platform::test::World::Mode::threaded};
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<sdk::test::TestRoot> root;
    std::shared_ptr<sdk::RecordingsService> recordingsService;
};

}  // namespace

TEST_F(StatisticsAgainstSandbox, ACallOfTheDayIsDownloadedAndPlayedFromTheList) {
    auto usage = std::make_shared<AnalyticsUsageViewModel>(std::make_shared<sdk::AnalyticsUsageService>(root));
    usage->analyticsService->selectedCalendarType().accept(sdk::CalendarType::monthly);
    usage->analyticsService->onSelectedDateRange().accept(sdk::DateRange{
        test::local(2026, 12, 1, 0), test::local(2026, 12, 31, 23, 59, 59), sdk::CalendarType::monthly});
    platform::rx::DisposeBag bag;
    int loads = 0;
    usage->onRefreshData.subscribe([&](auto) { ++loads; }).disposed(bag);
    usage->loadCalls();
    ASSERT_TRUE(waitFor([&] { return loads == 1; }));
    // The demo calls run hourly back from 10:00 UTC (11:00 in Berlin) on
    // 1 December: the twelve of that local day (00:00 to 11:00) are in the
    // month.
    const auto calls = usage->filteredCalls();
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls.front().id, "demo-call-01");

    auto manager = recordings::RecordingsManager::make(root, recordingsService);
    auto engine = player::AudioPlayerManager::shared();
    auto list = std::make_shared<AnalyticsCallListViewModel>(
        calls, usage->type, usage->analyticsService->onSelectedDateRange().value(),
        AnalyticsCallListViewModel::Services::over(recordingsService, manager, engine));
    int players = 0;
    std::vector<std::string> errors;
    list->onShowAudioPlayer.subscribe([&](auto) { ++players; }).disposed(bag);
    list->onError.subscribe([&](const std::string& e) { errors.push_back(e); }).disposed(bag);
    list->selectCall(0);
    ASSERT_TRUE(waitFor([&] { return players == 1 || !errors.empty(); })) << "no end";
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(engine->call.has_value());
    EXPECT_EQ(engine->call->id, "demo-call-01");
    EXPECT_TRUE(recordingsService->localAudioFileURL(*engine->call).has_value());
}
