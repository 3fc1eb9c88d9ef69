// The consent client over the live analytics facade: the user's answers in
// the banner reach the stored "privacy_settings" property and the event
// queue, and a relaunch reads them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConsentTestSupport.hpp"
#include "Nimbl/NimblDependencies.hpp"
#include "Nimbl/NimblManagerImpl.hpp"
#include "ZNTLegalImplementation/Banner.hpp"
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"
#include "ZNTLegalImplementation/TrackingConsentClientLive.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace zntlegal {
namespace {

using platform::ui::test::byId;

// Launches the consent client over real analytics storage inside the simulated world. Each launch
// builds a new facade and a new state manager, so a second launch in the same test begins without
// the first one's consents in memory.
class ConsentWithLiveAnalytics : public platform::ui::test::ScreenTest {
protected:
    // A host bundle with an identifier (the analytics stores need one) and
    // the legal library's shipped strings.
    ConsentWithLiveAnalytics() {
        const auto host = world.containerRoot().parent_path() / "Host.app";
        std::filesystem::create_directories(host);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the bundle path is set.
        std::ofstream(host / "Info.json") << R"({"CFBundleIdentifier":"com.quorvo.consent"})";
        std::filesystem::copy(std::filesystem::path(ZNTLEGAL_RESOURCES) / "ZNTLegal_ZNTLegal.bundle",
                              host / "ZNTLegal_ZNTLegal.bundle", std::filesystem::copy_options::recursive);
        platform::Bundle::setMainBundlePath(host);
    }

    // One launch: a started analytics facade and a consent client over it.
    struct Launch {
        std::shared_ptr<nimbl::NimblManagerImpl> analytics;
        TrackingConsentClient consent;
    };
    Launch launch(const std::vector<TrackerInfo>& trackers) {
        Launch out;
        out.analytics = std::make_shared<nimbl::NimblManagerImpl>();
        // A loopback endpoint keeps any upload attempt on this machine.
        const auto endpoint = *platform::URL::make("https://127.0.0.1:1/v4/events");
        out.analytics->start(std::make_shared<nimbl::NimblDependencies>(
            false, std::map<std::string, porterly::IdFetcher>{}, nimbl::NimblEndpoints{endpoint, endpoint},
            nimbl::SessionListener::manual().witness, nimbl::BackgroundChecker::foreground(),
            nimbl::BackgroundTaskScheduler::noop(), "znt", "key", tinglet::Tinglet::noop(), nullptr, false));
        // Lets the work queued by the facade's start finish before a consent client is built over
        // it.
        world.runUntilIdle();
        out.consent = makeLiveTrackingConsentClient([] { return std::optional<platform::URL>(); }, out.analytics,
                                                    std::make_shared<TrackingConsentStateManager>());
        out.consent.start(test::loggingRegistrations(trackers, calls),
                          StrategyWhenAddingNewTrackers::askInsteadOfFallbackingToDeny,
                          UIBuilder::standard(test::plainStyle()));
        // Starting the client also queues work; draining it here means callers see the registered
        // behaviours already applied.
        world.runUntilIdle();
        return out;
    }
    std::optional<TrackingConsentState> cached(const Launch& l) { return world.run(l.consent.cachedState()); }
    // Names of the user actions still waiting in the event storage. It drains pending work first,
    // so an event caused by the latest tap is counted.
    std::vector<std::string> queuedActions(const Launch& l) {
        world.runUntilIdle();
        std::vector<std::string> out;
        for (const auto& event : l.analytics->eventStorage->pendingEvents())
            if (event.type == nimbl::EventType::userAction())
                if (const auto* kind = event.data.at("action_kind").stringValue()) out.push_back(*kind);
        return out;
    }

    // The registered behaviours hold a reference to this log. It is shared by all launches of a
    // test, so it has to be cleared between them to tell their calls apart.
    std::vector<std::string> calls;
};

// Follows one answer all the way: the banner tap runs the behaviours, stores the property and
// queues an event, and then a second launch with one more tracker has to start from what was
// stored.
TEST_F(ConsentWithLiveAnalytics, AcceptAllIsStoredAndTheNextLaunchAppliesIt) {
    const std::vector<TrackerInfo> firstRelease{test::analyticsInfo("analytics.a"), test::profilingInfo("profiling.p")};
    auto first = launch(firstRelease);
    // Unanswered is not the same as denied: until the user answers, no behaviour runs, not even
    // with false, and nothing is stored.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(storedPrivacySettings(*first.analytics).empty());
    auto state = cached(first);
    ASSERT_TRUE(state && state->shouldShow.isBanner());

    auto root = std::make_shared<platform::ui::ViewController>();
    auto window = show(root);
    // The state carries a factory for the banner, not a banner, so the controller is made only
    // when the presenter is called.
    auto banner = (*state->shouldShow.presenter())();
    root->present(banner, true);
    ui.settle();
    ui.tap(byId(kBannerAcceptAllIdentifier));
    ui.settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"analytics.a=1", "profiling.p=1"}));
    EXPECT_EQ(storedPrivacySettings(*first.analytics),
              (nimbl::NimblDictionary{{"analytics.a", nimbl::NimblValue(true)}, {"profiling.p", nimbl::NimblValue(true)}}));
    const auto actions = queuedActions(first);
    // Looks for the event anywhere in the queue, because the facade may have queued other user
    // actions around it.
    EXPECT_NE(std::find(actions.begin(), actions.end(), "privacy_settings_updated"), actions.end());
    EXPECT_FALSE(cached(first)->shouldShow.isBanner());

    // The next release adds a tracker to each category: the accepted
    // categories take them in without asking.
    calls.clear();
    auto second = launch({test::analyticsInfo("analytics.a"), test::analyticsInfo("analytics.new"),
                          test::profilingInfo("profiling.p")});
    // No tap happens in this launch, so these calls come from the start alone. They follow the
    // registration order, which puts the new tracker second.
    EXPECT_EQ(calls, (std::vector<std::string>{"analytics.a=1", "analytics.new=1", "profiling.p=1"}));
    EXPECT_FALSE(cached(second)->shouldShow.isBanner());
    // The inherited consent is written back under the new tracker's own id; it is not just worked
    // out for this launch.
    EXPECT_EQ(storedPrivacySettings(*second.analytics).at("analytics.new"), nimbl::NimblValue(true));
}

}  // namespace
}  // namespace zntlegal
