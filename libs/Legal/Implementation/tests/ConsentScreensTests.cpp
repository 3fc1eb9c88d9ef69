// The consent banner and the privacy settings driven through the UI test
// driver, over a live consent client and a recording analytics facade.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConsentTestSupport.hpp"
#include "Nimbl/NimblRecorder.hpp"
#include "TrackingConsentScreens.hpp"
#include "ZNTLegalImplementation/Banner.hpp"
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"
#include "ZNTLegalImplementation/SettingsView.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace zntlegal {
namespace {

using platform::ui::test::byId;
using test::analyticsInfo;
using test::profilingInfo;
using C = TrackerConsent;
using RecordKind = nimbl::NimblRecorder::Kind;

// Joins a live consent client to a recorder in place of the real analytics, so a test can compare
// three results of one tap: the consents in the state manager, the behaviour calls and the
// recorded events.
class ConsentScreens : public platform::ui::test::ScreenTest {
protected:
    // Points the main bundle at the library's resources, because some tests compare displayed
    // strings such as "Cancel".
    ConsentScreens() { platform::Bundle::setMainBundlePath(ZNTLEGAL_RESOURCES); }

    // Registers two analytics trackers and one profiling tracker. The expected lists in the tests
    // rely on this order: analytics.a, analytics.b, profiling.p. With nothing stored yet, all
    // three start as undefined and the state asks for the banner, even under this never-ask
    // strategy.
    void startConsent(UIBuilder builder = UIBuilder::standard(test::plainStyle())) {
        live.client.start(test::loggingRegistrations({analyticsInfo("analytics.a"), analyticsInfo("analytics.b"),
                                                      profilingInfo("profiling.p")},
                                                     behaviourCalls),
                          StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny, std::move(builder));
        world.runUntilIdle();
    }
    std::optional<TrackingConsentState> cached() { return world.run(live.client.cachedState()); }

    /// Shows the banner the public state asks for over a plain root screen.
    void showBanner() {
        root = std::make_shared<platform::ui::ViewController>();
        window = show(root);
        auto state = cached();
        // A failed ASSERT returns from this helper only, not from the test that called it, so
        // `banner` would then still be unset.
        ASSERT_TRUE(state && state->shouldShow.isBanner());
        banner = (*state->shouldShow.presenter())();
        root->present(banner, true);
        ui.settle();
    }
    // Only user actions are listed; changes to stored properties are checked through
    // storedPrivacySettings instead.
    std::vector<std::string> events() { return nimbl->names(RecordKind::userAction); }
    std::vector<C> consents() { return test::consentsOf(manager->read().trackers); }
    // The cast to a reference throws if the element is not a switch, so a wrong identifier fails
    // the test at once.
    platform::ui::Switch& toggle(const std::string& id) {
        return dynamic_cast<platform::ui::Switch&>(ui.element(byId(id)));
    }

    std::shared_ptr<nimbl::NimblRecorder> nimbl = std::make_shared<nimbl::NimblRecorder>();
    std::shared_ptr<TrackingConsentStateManager> manager = std::make_shared<TrackingConsentStateManager>();
    std::optional<platform::URL> url = platform::URL::make("https://quorvo.app/privacy");
    // Declared after the recorder, the manager and the URL because its initialiser uses them, and
    // members are initialised in declaration order. The lambda reads `url` at each call, so it
    // returns the member's current value.
    detail::LiveTrackingConsent live = detail::makeLiveTrackingConsent([this] { return url; }, nimbl, manager);
    std::vector<std::string> behaviourCalls;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::ViewController> banner;
    std::shared_ptr<platform::ui::Window> window;
};

// Accepts twice. The first tap has to save, run the behaviours and report; the second is the same
// answer and must show up only as a tap.
TEST_F(ConsentScreens, BannerAcceptAllSavesEverythingAndStaysForItsPresenter) {
    startConsent();
    EXPECT_EQ(consents(), (std::vector<C>{C::undefined, C::undefined, C::undefined}));
    showBanner();
    EXPECT_EQ(events(), std::vector<std::string>{"privacy_banner_displayed"});

    ui.tap(byId(kBannerAcceptAllIdentifier));
    ui.settle();
    EXPECT_EQ(consents(), (std::vector<C>{C::accepted, C::accepted, C::accepted}));
    EXPECT_EQ(behaviourCalls, (std::vector<std::string>{"analytics.a=1", "analytics.b=1", "profiling.p=1"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"privacy_banner_displayed", "privacy_banner_accept_all",
                                                  "privacy_settings_updated"}));
    EXPECT_EQ(storedPrivacySettings(*nimbl).at("profiling.p"), nimbl::NimblValue(true));
    EXPECT_FALSE(cached()->shouldShow.isBanner());
    // The banner does not close itself after an answer; it stays on top until its presenter
    // removes it.
    EXPECT_EQ(ui.topViewController(), banner.get());

    // The same answer again changes nothing and reports nothing.
    ui.tap(byId(kBannerAcceptAllIdentifier));
    ui.settle();
    EXPECT_EQ(behaviourCalls.size(), 3u);
    // The tap itself is recorded again. Had the save been reported too, "privacy_settings_updated"
    // would be the last event, as it was after the first tap.
    EXPECT_EQ(events().back(), "privacy_banner_accept_all");
}

// Closing the banner counts as a refusal: the consents become denied instead of staying undefined,
// and the behaviours are told so with false.
TEST_F(ConsentScreens, BannerCloseDeniesEverything) {
    startConsent();
    showBanner();
    ui.tap(byId(kBannerCloseIdentifier));
    ui.settle();
    EXPECT_EQ(consents(), (std::vector<C>{C::denied, C::denied, C::denied}));
    EXPECT_EQ(behaviourCalls, (std::vector<std::string>{"analytics.a=0", "analytics.b=0", "profiling.p=0"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"privacy_banner_displayed", "privacy_banner_closed",
                                                  "privacy_settings_updated"}));
}

// Edits the analytics trackers in the settings and confirms. Edits must stay inside the settings
// until then, and confirming must leave the banner underneath in place.
TEST_F(ConsentScreens, CustomizeOpensTheSettingsWhoseConfirmSavesAndDismissesOnlyThemselves) {
    startConsent();
    showBanner();
    ui.tap(byId(kBannerCustomizeIdentifier));
    ui.settle();
    auto* settings = dynamic_cast<SettingsViewController*>(ui.topViewController());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(events(), (std::vector<std::string>{"privacy_banner_displayed", "privacy_banner_customize",
                                                  "privacy_settings_displayed"}));
    EXPECT_TRUE(ui.exists(platform::ui::test::byText("PRIVACY SETTINGS")));
    EXPECT_EQ(ui.text(byId(kSettingsCancelIdentifier)), "Cancel");
    EXPECT_TRUE(ui.exists(byId(kTechnicalToggleIdentifier)));
    // The technical switch is on but disabled, so the user can see it and not change it.
    EXPECT_TRUE(toggle(std::string(kTechnicalToggleIdentifier)).isOn());
    EXPECT_FALSE(toggle(std::string(kTechnicalToggleIdentifier)).isEnabled());

    // The analytics category on: its switch and, once expanded, its trackers' switches.
    ui.tap(byId(categoryToggleIdentifier(TrackerCategory::analytics)));
    ui.settle();
    EXPECT_TRUE(toggle(categoryToggleIdentifier(TrackerCategory::analytics)).isOn());
    // A tracker's switch exists only while its category is expanded, so the expand tap has to come
    // before any lookup of it.
    EXPECT_FALSE(ui.exists(byId(trackerToggleIdentifier("analytics.b"))));
    ui.tap(byId(categoryExpandIdentifier(TrackerCategory::analytics)));
    ui.settle();
    EXPECT_TRUE(toggle(trackerToggleIdentifier("analytics.b")).isOn());
    ui.tap(byId(trackerToggleIdentifier("analytics.b")));
    ui.settle();
    EXPECT_FALSE(toggle(trackerToggleIdentifier("analytics.b")).isOn());
    // One accepted tracker keeps the category on: analytics.a is still accepted after analytics.b
    // was switched off.
    EXPECT_TRUE(toggle(categoryToggleIdentifier(TrackerCategory::analytics)).isOn());
    EXPECT_TRUE(behaviourCalls.empty());  // nothing saved while editing

    ui.tap(byId(kSettingsConfirmIdentifier));
    ui.settle();
    // The profiling tracker, never touched, is saved as denied.
    EXPECT_EQ(consents(), (std::vector<C>{C::accepted, C::denied, C::denied}));
    EXPECT_EQ(events(), (std::vector<std::string>{"privacy_banner_displayed", "privacy_banner_customize",
                                                  "privacy_settings_displayed", "privacy_settings_done",
                                                  "privacy_settings_updated"}));
    EXPECT_EQ(ui.topViewController(), banner.get());
}

// Cancel is no answer at all: the edit is dropped and the consents stay undefined, where closing
// the banner would have made them denied.
TEST_F(ConsentScreens, SettingsCancelSavesNothingAndSendsNoSwipeEvent) {
    startConsent();
    showBanner();
    ui.tap(byId(kBannerCustomizeIdentifier));
    ui.settle();
    ui.tap(byId(categoryToggleIdentifier(TrackerCategory::profiling)));
    ui.tap(byId(kSettingsCancelIdentifier));
    ui.settle();
    EXPECT_EQ(consents(), (std::vector<C>{C::undefined, C::undefined, C::undefined}));
    EXPECT_EQ(ui.topViewController(), banner.get());
    // Being the last event, the cancel also proves that the dismissal after it was not reported as
    // a swipe.
    EXPECT_EQ(events().back(), "privacy_settings_cancel");
    // Cancel dismisses itself and hands itself to the banner, which dismisses
    // it too: the second request meets the running dismissal.
    EXPECT_TRUE(world.console().contains("Attempt to dismiss from view controller"));
}

// Dismisses the settings from outside, with neither confirm nor cancel tapped. The screen must
// notice this by itself, report it as a swipe and drop the edits.
TEST_F(ConsentScreens, SettingsSwipedAwaySaveNothingAndSayHowTheyWent) {
    startConsent();
    // The callback serves requests made by the screen's own buttons, so any call here is a
    // failure.
    auto settings = live.client.showSettingsUI([](std::shared_ptr<platform::ui::ViewController>) {
        ADD_FAILURE() << "a swiped sheet is not dismissed through the screen";
    });
    root = std::make_shared<platform::ui::ViewController>();
    window = show(root);
    root->present(settings, true);
    ui.settle();
    // Makes an edit first, so the unchanged consents at the end show that it was discarded.
    ui.tap(byId(categoryToggleIdentifier(TrackerCategory::analytics)));
    ui.tap(byId(kDescriptionIdentifier));  // the description row reports nothing
    // The stand-in has no sheet gesture: the sheet is dismissed as the system
    // does when the user's swipe ends.
    settings->dismiss(true);
    ui.settle();
    // Compares the full list, so a stray confirm, cancel or update event would fail the test as
    // well.
    EXPECT_EQ(events(), (std::vector<std::string>{"privacy_settings_displayed",
                                                  "privacy_settings_dismissed_swiping_down"}));
    EXPECT_EQ(consents(), (std::vector<C>{C::undefined, C::undefined, C::undefined}));
}

// Opens a tracker's details from its row and closes them again; the settings must still be on top
// afterwards.
TEST_F(ConsentScreens, TrackerInfoShowsAnAlertWithTheTrackerDetails) {
    startConsent();
    auto settings = live.client.showSettingsUI([](std::shared_ptr<platform::ui::ViewController> c) { c->dismiss(true); });
    root = std::make_shared<platform::ui::ViewController>();
    window = show(root);
    root->present(settings, true);
    ui.settle();
    // The info button belongs to the tracker's row, which appears only after its category is
    // expanded.
    ui.tap(byId(categoryExpandIdentifier(TrackerCategory::profiling)));
    ui.settle();
    ui.tap(byId(trackerInfoIdentifier("profiling.p")));
    ui.settle();
    auto* alert = ui.visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Title profiling.p");
    EXPECT_EQ(alert->message(), profilingInfo("profiling.p").fullDescription());
    // Stops the test unless there is exactly one action, since the next line indexes it.
    ASSERT_EQ(alert->actions().size(), 1u);
    ui.alertAction(alert->actions()[0]->title());
    ui.settle();
    EXPECT_EQ(ui.topViewController(), settings.get());
}

// Counts how often each icon's style is applied, to show that a refresh of the settings redraws an
// icon only when its own flag changes.
TEST_F(ConsentScreens, SettingsDrawAnIconAgainOnlyWhenItChanges) {
    std::map<std::string, int> draws;  // by style and flag
    // Builds a style that counts its draws instead of drawing. The key joins the id and the flag:
    // "expand-" counts draws with false, "expand+" draws with true. The id is captured by value
    // because the style is used after this lambda returns.
    auto counting = [&draws](std::string id) {
        return ImageButtonStyle{id, [&draws, id](frittel::ImageButton&, bool flag) { ++draws[id + (flag ? "+" : "-")]; }};
    };
    TrackingConsentStyle::Elements elements;
    elements.settingsConfirm = counting("confirm");
    elements.cellExpandButton = counting("expand");
    elements.subcellInfoButton = counting("info");
    startConsent(UIBuilder::standard(test::plainStyle(elements)));
    auto settings = live.client.showSettingsUI([](std::shared_ptr<platform::ui::ViewController> c) { c->dismiss(true); });
    root = std::make_shared<platform::ui::ViewController>();
    window = show(root);
    root->present(settings, true);
    ui.settle();
    EXPECT_EQ(draws["confirm+"], 1);
    // Only a lower bound, because every category row draws its own expand icon.
    EXPECT_GE(draws["expand-"], 1);

    // Compares the whole map before and after a tap, so a redraw of any counted icon is caught,
    // not just one near the tapped switch.
    auto tapAndCompare = [&](const std::string& id) {
        const auto before = draws;
        ui.tap(byId(id));
        ui.settle();
        EXPECT_EQ(draws, before) << "tapping " << id << " changes no icon";
    };
    tapAndCompare(categoryToggleIdentifier(TrackerCategory::analytics));
    tapAndCompare(categoryToggleIdentifier(TrackerCategory::profiling));

    const auto collapsed = draws;
    ui.tap(byId(categoryExpandIdentifier(TrackerCategory::analytics)));
    ui.settle();
    // Exactly one more draw: the tapped row changes its flag and the other category's row is left
    // alone. If "expand+" was never drawn before, 1 is expected; if it had been drawn twice, 3.
    // The lookup uses count and at because `collapsed` is const.
    EXPECT_EQ(draws["expand+"], collapsed.count("expand+") ? collapsed.at("expand+") + 1 : 1);
    EXPECT_EQ(draws["confirm+"], 1);
    // With the analytics rows open their info icons are on screen too, so these taps check that
    // switching a tracker or its category leaves those alone.
    tapAndCompare(trackerToggleIdentifier("analytics.b"));
    tapAndCompare(categoryToggleIdentifier(TrackerCategory::analytics));
}

// Covers a banner view supplied by the host: first one that works and must be given usable
// handlers and the URL, then one whose constructor throws.
TEST_F(ConsentScreens, ACustomBannerGetsTheHandlersAndAnUnmakeableOneIsReported) {
    struct HostBanner : platform::ui::View {
        // A custom banner view must be constructible from three handlers and an optional URL, in
        // this order. This one ignores the second handler.
        HostBanner(std::function<void()> acceptAll, std::function<void()>, std::function<void()> close,
                   std::optional<platform::URL> url)
            : acceptAll(std::move(acceptAll)), close(std::move(close)), url(std::move(url)) {}
        std::function<void()> acceptAll, close;
        std::optional<platform::URL> url;
    };
    startConsent(UIBuilder::custom(BannerViewType::of<HostBanner>(), test::plainStyle()));
    showBanner();
    auto* view = dynamic_cast<HostBanner*>(banner->view().get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->url, url);
    // Calls the handler directly, since this view has no button to tap. The result must match the
    // standard banner's close: everything denied.
    view->close();
    ui.settle();
    EXPECT_EQ(consents(), (std::vector<C>{C::denied, C::denied, C::denied}));

    struct BrokenBanner : platform::ui::View {
        BrokenBanner(std::function<void()>, std::function<void()>, std::function<void()>, std::optional<platform::URL>) {
            throw std::runtime_error("no nib");
        }
    };
    // Builds the controller directly, without the client. The settings closure may be null here
    // because nothing asks for the settings.
    auto broken = std::make_shared<BannerUIViewController>(
        live.context->saveTrackingPreferences, nullptr, nimbl, std::nullopt,
        UIBuilder::custom(BannerViewType::of<BrokenBanner>(), test::plainStyle()));
    // The exception does not escape: the controller still has a view, and the exception's text
    // ends up in the console message.
    EXPECT_NE(broken->view(), nullptr);
    EXPECT_TRUE(world.console().contains("The banner view type could not be made: no nib"));
}

// Checks frames on a phone-sized and a tablet-sized screen. On the phone the customize button
// leaves 30 points on each side: 390 - 2 * 30 = 330. On the tablet it is 490 wide and centred: 139
// + 490 + 139 = 768.
TEST_F(ConsentScreens, BannerAndSettingsLayoutAtPhoneAndTabletWidths) {
    struct Case {
        double width, height;
        double buttonsX, customizeWidth, acceptX;
    };
    for (const Case& c : {Case{390, 844, 30, 330, 30}, Case{768, 1024, 139, 490, 193.5}}) {
        // The size is changed before the banner is shown, so that the new window is laid out with
        // it.
        world.updateProfile([&](platform::DeviceProfile& p) {
            p.screenWidth = c.width;
            p.screenHeight = c.height;
        });
        // Runs on the same client in both passes. The first pass ends with a cancel and saves no
        // answer, so the consents are still undefined and the banner is due again.
        startConsent();
        showBanner();
        const auto customize = ui.element(byId(kBannerCustomizeIdentifier)).frame();
        const auto accept = ui.element(byId(kBannerAcceptAllIdentifier)).frame();
        EXPECT_DOUBLE_EQ(customize.minX(), c.buttonsX) << c.width;
        EXPECT_DOUBLE_EQ(customize.width(), c.customizeWidth) << c.width;
        EXPECT_DOUBLE_EQ(customize.height(), 23);
        EXPECT_DOUBLE_EQ(accept.minX(), c.acceptX) << c.width;
        EXPECT_DOUBLE_EQ(accept.width(), c.customizeWidth) << c.width;
        // The accept button sits above the customize button with a gap of 10 points.
        EXPECT_DOUBLE_EQ(accept.maxY(), customize.minY() - 10);

        ui.tap(byId(kBannerCustomizeIdentifier));
        ui.settle();
        auto& view = dynamic_cast<SettingsViewController*>(ui.topViewController())->rootView();
        // Takes the width from the settings view, not from the screen, so the checks hold whatever
        // width the presented sheet gets.
        const double w = view.bounds().width();
        EXPECT_DOUBLE_EQ(view.topBar->frame().height(), 63);
        EXPECT_DOUBLE_EQ(view.divider->frame().minY(), 63);
        EXPECT_DOUBLE_EQ(view.confirm->frame().maxX(), w - 25);
        // These are upper limits, since a short title may need less room. At a width of 390 they
        // allow 234 and 117 points, which with the gap of 20 makes 371 and still fits.
        EXPECT_LE(view.denyNonEssential->frame().width(), 0.6 * w);
        EXPECT_LE(view.acceptAll->frame().width(), 0.3 * w);
        EXPECT_DOUBLE_EQ(view.acceptAll->frame().minX(), view.denyNonEssential->frame().maxX() + 20);
        const auto buttons = view.buttonsContainer->frame();
        EXPECT_DOUBLE_EQ(buttons.maxY(), view.bounds().height() - 25);
        // Allows a tiny difference, because centring can leave a rounding error in the
        // floating-point midpoint.
        EXPECT_NEAR(buttons.midX(), w / 2, 1e-9);
        EXPECT_DOUBLE_EQ(view.settingsTable->frame().minX(), 20);
        EXPECT_DOUBLE_EQ(view.settingsTable->frame().maxY(), buttons.minY() - 10);
        // Takes the screens down from the top: settings, then banner, then window, so that the
        // next size starts without anything left from this one.
        ui.tap(byId(kSettingsCancelIdentifier));
        ui.settle();
        banner->dismiss(false);
        ui.settle();
        window.reset();
    }
}

}  // namespace
}  // namespace zntlegal
