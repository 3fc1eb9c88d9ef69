/*
 * Checks the strategy names, the two stock consent clients and the choice of banner in UIBuilder.
 * Asynchronous results are driven to completion through a platform test World. The test of the
 * unimplemented client swaps the process's reporter for one that records, and puts the old one
 * back before comparing.
 */
#include <gtest/gtest.h>

#include "Tinglet/FailableOperations.hpp"
#include "ZNTLegal/TrackingConsentClient.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/View.hpp"

namespace zntlegal::test {
namespace {

using platform::ui::Color;

// Only the six base colors are given, so the other roles, the fonts and the icons all come from
// the defaults.
TrackingConsentStyle consentStyle() {
    return TrackingConsentStyle({Color::systemBlue(), Color::white(), Color::white(0.95, 1), Color::lightGray(),
                                 Color::darkGray(), Color::black()},
                                TrackingConsentStyle::Fonts(), TrackingConsentStyle::Images());
}

// False means the stream ended without a value. The stream is taken by value so that the coroutine
// keeps it while suspended. A stream that stays open and silent would never let this finish.
platform::Task<bool> consentStreamDelivers(platform::AsyncStream<TrackingConsentState> stream) {
    auto next = co_await stream.next();
    co_return next.has_value();
}

// A host's banner: keeps what it was made with.
class RecordingBanner : public platform::ui::View {
public:
    // Takes three callbacks and an optional URL, the same arguments the banner type's make is
    // called with below.
    RecordingBanner(std::function<void()> acceptAll, std::function<void()> customize, std::function<void()> close,
                    std::optional<platform::URL> privacyPolicyURL)
        : acceptAll(std::move(acceptAll)),
          customize(std::move(customize)),
          close(std::move(close)),
          privacyPolicyURL(std::move(privacyPolicyURL)) {}
    std::function<void()> acceptAll, customize, close;
    std::optional<platform::URL> privacyPolicyURL;
};

TEST(ConsentStrategy, RawValuesAreTheExactCaseNames) {
    using S = StrategyWhenAddingNewTrackers;
    for (auto strategy : {S::neverAskAndFallbackToDeny, S::askInsteadOfFallbackingToDeny}) {
        EXPECT_EQ(strategyWhenAddingNewTrackers(rawValue(strategy)), strategy);
        // The platform's generic lookup has to agree with this library's own function.
        EXPECT_EQ(platform::rawValue(strategy), rawValue(strategy));
    }
    // The literals pin the spelling; the round trip above would still pass if a case were renamed.
    EXPECT_EQ(rawValue(S::neverAskAndFallbackToDeny), "neverAskAndFallbackToDeny");
    EXPECT_EQ(rawValue(S::askInsteadOfFallbackingToDeny), "askInsteadOfFallbackingToDeny");
    // Near misses: wrong capitals, empty, a mere part of a name, and a trailing space. The match
    // is exact, with no trimming.
    for (auto raw : {"neveraskandfallbacktodeny", "AskInsteadOfFallbackingToDeny", "", "deny",
                     "neverAskAndFallbackToDeny "}) {
        EXPECT_FALSE(strategyWhenAddingNewTrackers(raw)) << raw;
    }
}

TEST(ConsentClientValues, NoopHasNoStatesAndNoSettingsScreen) {
    platform::test::World world;
    const auto& noop = TrackingConsentClient::noop();
    // Turns true if the tracker's callback is ever run; the quiet client must drop the tracker
    // without calling it.
    bool told = false;
    noop.start({{TrackerInfo("analytics.x", "X", TrackerCategory::analytics, "d", "r"), [&](bool) { told = true; }}},
               StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny, UIBuilder::standard(consentStyle()));
    EXPECT_FALSE(told);
    auto stream = noop.state();
    EXPECT_FALSE(world.run(consentStreamDelivers(stream)));
    EXPECT_FALSE(world.run(noop.cachedState()));
    // Here the fatal error arrives as an exception, which lets the test read its message. FAIL
    // covers the case where the call returns.
    try {
        (void)noop.showSettingsUI([](auto) {});
        FAIL() << "no fatal error";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), noopSettingsUIMessage);
    }
}

TEST(ConsentClientValues, TheUnimplementedValueReportsEachOperation) {
    platform::test::World world;
    std::vector<std::string> reports;
    // The recorder refers to the local vector, so it must not stay installed once this test ends;
    // hence the saved reporter, restored below.
    const auto previous = tinglet::setUnimplementedReporter([&](const std::string& d) { reports.push_back(d); });
    const auto& client = TrackingConsentClient::unimplemented();
    client.start({}, StrategyWhenAddingNewTrackers::askInsteadOfFallbackingToDeny, UIBuilder::standard(consentStyle()));
    (void)client.state();
    EXPECT_EQ(client.showSettingsUI([](auto) {}), nullptr);
    EXPECT_FALSE(world.run(client.cachedState()));
    tinglet::setUnimplementedReporter(previous);
    // Compares the whole list, so a missing, repeated or reordered report fails as well.
    EXPECT_EQ(reports, (std::vector<std::string>{"TrackingConsentClient.start", "TrackingConsentClient.state",
                                                 "TrackingConsentClient.showSettingsUI",
                                                 "TrackingConsentClient.cachedState"}));
}

TEST(ConsentUIBuilder, ACustomBannerIsANewInstanceOfTheHostType) {
    auto style = consentStyle();
    const auto standard = UIBuilder::standard(style);
    EXPECT_EQ(standard.customBanner(), nullptr);
    EXPECT_EQ(standard.style(), style);

    const auto custom = UIBuilder::custom(BannerViewType::of<RecordingBanner>(), style);
    ASSERT_NE(custom.customBanner(), nullptr);
    std::string calls;
    const auto url = *platform::URL::make("https://example.com/pp");
    auto view = custom.customBanner()->make([&] { calls += "accept "; }, [&] { calls += "customize "; },
                                            [&] { calls += "close"; }, url);
    // The cast succeeds only if make built the host's own type and not some general view.
    auto banner = std::dynamic_pointer_cast<RecordingBanner>(view);
    ASSERT_TRUE(banner);
    // A second make must give another object. Its callbacks are empty, which is fine as long as
    // nobody calls them.
    EXPECT_NE(view, custom.customBanner()->make({}, {}, {}, std::nullopt));
    banner->acceptAll();
    banner->customize();
    banner->close();
    // Each callback adds its own word, so two callbacks swapped on the way to the banner would
    // change this text.
    EXPECT_EQ(calls, "accept customize close");
    EXPECT_EQ(banner->privacyPolicyURL, url);
}

}  // namespace
}  // namespace zntlegal::test
