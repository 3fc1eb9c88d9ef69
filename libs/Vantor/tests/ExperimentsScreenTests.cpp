// The experiments screen through the UI driver, over a client whose backend
// operations are recorded stand-ins: list order and filters, the rows, the
// segment page, "Done" and "Back", the alerts and the crash button.
#include <gtest/gtest.h>

#include <set>

#include "ExperimentsTestSupport.hpp"
#include "StateTestSupport.hpp"
#include "Vantor/ExperimentsViews.hpp"
#include "Vantor/ErrorText.hpp"
#include "Vantor/VantorError.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/swiftui/HostingController.hpp"
#include "platform/swiftui/Views.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"

using platform::ui::test::byId;
using platform::ui::test::byText;

namespace vantor::test {
namespace {

namespace sw = platform::swiftui;
using Segment = Experiment::Segment;
using Indices = ExperimentsClient::SegmentIndexMap;

// State and compatibility stay unset unless a test gives them, so rows with and without those
// lines can be built.
Experiment named(std::string name, std::vector<Segment> segments, std::optional<std::string> state = std::nullopt,
                 std::optional<bool> compatible = std::nullopt) {
    return Experiment{std::move(name), "", std::move(segments), std::move(state), compatible};
}

// The record outlives each opened screen: favourites, calls and forced maps stay in it when a test
// leaves the screen and opens it again. The client and window are members so that they live as
// long as the driver works on them.
class ExperimentsScreenTest : public ::testing::Test {
protected:
    std::shared_ptr<ExperimentsClient> makeClient() { return recordedExperimentsClient(backend); }

    /// A page that opens the screen on `client` in a list, as the menu's page does.
    void open() {
        client = makeClient();
        auto active = std::make_shared<bool>(false);
        struct Opener {
            std::shared_ptr<ExperimentsClient> client;
            sw::AnyView body(sw::Context& ctx) const {
                auto isActive = ctx.state<bool>("active", false);
                // The link is bound to a state of the page and not to a fixed value, so the screen
                // can be left and then opened again with the same button.
                return sw::NavigationStack{sw::NavigationLink{isActive.binding(), sw::Text{"Open experiments"},
                                                              [c = client] { return sw::AnyView(sw::List{{ExperimentsScreen{c}}}); }}};
            }
        };
        window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(std::make_shared<sw::HostingController>(sw::AnyView(Opener{client})));
        window->makeKeyAndVisible();
        ui.settle();
        ui.tap(byText("Open experiments"));
        ui.settle();
    }
    /// The experiment names in screen order.
    std::vector<std::string> listedNames() {
        // Looks up each recorded experiment's quoted name in the text of the screen and sorts the
        // hits by offset. The quotes keep a name from matching inside a longer text, and
        // experiments that are filtered out are not found and so drop from the result.
        std::vector<std::string> names;
        const std::string screen = ui.screen();
        std::vector<std::pair<std::size_t, std::string>> found;
        for (const auto& experiment : backend->experiments) {
            auto at = screen.find("\"" + experiment.name + "\"");
            if (at != std::string::npos) found.emplace_back(at, experiment.name);
        }
        std::sort(found.begin(), found.end());
        for (auto& [at, name] : found) names.push_back(name);
        return names;
    }
    void tapAndSettle(const platform::ui::test::Finder& finder) {
        ui.tap(finder);
        ui.settle();
    }

    platform::test::World world;
    platform::ui::test::Driver ui;
    std::shared_ptr<RecordedExperimentsBackend> backend = std::make_shared<RecordedExperimentsBackend>();
    std::shared_ptr<ExperimentsClient> client;
    std::shared_ptr<platform::ui::Window> window;
    // The three experiments differ in their optional members: Alpha has a state and is compatible,
    // beta has no state and is not compatible, and Gamma has neither member.
    const Experiment alpha = named("Alpha", {{"A", 0.5}, {"B", 0.5}}, "active", true);
    const Experiment beta = named("beta", {{"control", 1}}, std::nullopt, false);
    const Experiment gamma = named("Gamma", {{"x", 0.333}, {"y", 0.667}});
};

TEST_F(ExperimentsScreenTest, ListsFavouritesFirstThenByCodePointAndFiltersBySwitchAndSearch) {
    backend->experiments = {beta, gamma, alpha};
    backend->assigned = {{"Alpha", 1}, {"beta", 0}, {"Gamma", 9}};  // 9 is out of range: not segmented
    backend->favourites = {"Gamma"};
    open();
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Gamma", "Alpha", "beta"})) << ui.screen();

    tapAndSettle(byId("experiments.favourite.beta"));
    // Among the two favourites Gamma comes before beta because "G" (71) is below "b" (98). An
    // order that ignored case would put beta first.
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Gamma", "beta", "Alpha"}));
    EXPECT_EQ(backend->favourites, (std::set<std::string>{"Gamma", "beta"})) << "persisted through the client";
    tapAndSettle(byId("experiments.favourite.beta"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Gamma", "Alpha", "beta"}));

    // The switch keeps experiments in one of their own segments.
    ui.tap(byId("Show active experiments only"));
    ui.settle();
    // Gamma goes although it is a favourite: position 9 is outside its two segments, so it holds
    // the marker.
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Alpha", "beta"}));
    ui.tap(byId("Show active experiments only"));
    ui.settle();

    // The search is a case-sensitive substring of the name.
    ui.type(byId("experiments.search"), "amm");
    ui.settle();
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Gamma"});
    // Three deletions take back "amm", so the next text starts from an empty field.
    ui.deleteBackward(byId("experiments.search"), 3);
    ui.type(byId("experiments.search"), "alpha");
    ui.settle();
    // "alpha" differs from "Alpha" in its first letter, so a search that ignored case would still
    // list it.
    EXPECT_EQ(listedNames(), std::vector<std::string>{});
    EXPECT_TRUE(ui.exists(byId("Show active experiments only"))) << "the search field and the switch stay";
}

TEST_F(ExperimentsScreenTest, NamesSortAfterCanonicalNormalisation) {
    // "É" typed as E and a combining acute accent sorts as the precomposed
    // letter, after "Zulu"; the name is shown as it came.
    const std::string decomposed = "E\u0301clat";
    // Compared as typed, the name would begin with a plain "E" (U+0045) and sort before "Z"
    // (U+005A). Its precomposed letter is U+00C9, which comes after it.
    backend->experiments = {named(decomposed, {{"A", 1}}), named("Zulu", {{"A", 1}}), alpha};
    backend->assigned = {{decomposed, 0}, {"Zulu", 0}, {"Alpha", 0}};
    open();
    // The names are looked up by their recorded bytes, so finding the decomposed one also proves
    // that normalising affects the order and not the text shown.
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Alpha", "Zulu", decomposed})) << ui.screen();
}

TEST_F(ExperimentsScreenTest, RowsShowTheCurrentSegmentStateAndCompatibility) {
    backend->experiments = {alpha, beta, gamma};
    backend->assigned = {{"Alpha", 1}, {"beta", 0}};
    open();
    // The row gives the position counted from zero and then the segment's name, so Alpha's
    // assigned 1 reads "1 - B".
    EXPECT_TRUE(ui.exists(byText("Current Segment: 1 - B")));
    EXPECT_TRUE(ui.exists(byText("State: active")));
    EXPECT_TRUE(ui.exists(byText("Compatible: ✅")));
    EXPECT_TRUE(ui.exists(byText("Current Segment: 0 - control")));
    EXPECT_TRUE(ui.exists(byText("Compatible: ❌")));
    // Gamma has no assigned position, so its row shows the marker as words and without a number.
    EXPECT_TRUE(ui.exists(byText("Current Segment: not segmented")));
    EXPECT_EQ(ui.findAll(byText("State: active")).size(), 1u) << "no state line without a state";
    EXPECT_FALSE(ui.findAll(byText("All Experiments")).empty()) << "the page's title";
}

TEST_F(ExperimentsScreenTest, ASegmentPageMovesTheCheckmarkAndDoneAppliesThenTheCrashButtonEndsTheProcess) {
    backend->experiments = {alpha, gamma};
    backend->assigned = {{"Alpha", 0}};
    open();
    tapAndSettle(byText("Gamma"));
    EXPECT_FALSE(ui.findAll(byText("Gamma")).empty()) << "the segment page is titled with the name";
    // Weights are shown rounded to two decimals: 0.333 gives 0.33 and 0.667 gives 0.67.
    EXPECT_TRUE(ui.exists(byText("0.33")));
    EXPECT_TRUE(ui.exists(byText("0.67")));
    EXPECT_EQ(ui.findAll(byText("checkmark")).size(), 1u) << "only \"not segmented\" is chosen";

    tapAndSettle(byText("y"));
    // Still one checkmark after the tap, so choosing "y" also cleared the mark on "not segmented".
    EXPECT_EQ(ui.findAll(byText("checkmark")).size(), 1u);
    EXPECT_EQ(backend->calls, std::vector<std::string>{"fetch"}) << "nothing sent before Done";

    tapAndSettle(byText("Done"));
    ASSERT_NE(ui.visibleAlert(), nullptr) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("Successfully updated the experiments")));
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"fetch", "reset", "force"}));
    // Alpha was not touched but is sent with its loaded position 0, next to Gamma's new "y" at
    // index 1.
    EXPECT_EQ(backend->forced.back(), (Indices{{"Alpha", 0}, {"Gamma", 1}}));

    // The crash button reports a fatal error, which would end the test process. For this scope the
    // handler throws instead, so the message can be caught and checked.
    platform::ScopedFatalHandler fatal([](const std::string& message) { throw platform::FatalError(message); });
    try {
        ui.alertAction("Crash 💥");
        ui.settle();
        FAIL() << "the crash button returned";
    } catch (const platform::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find(crashToUpdateExperimentsMessage), std::string::npos) << error.what();
    }
}

TEST_F(ExperimentsScreenTest, BackLeavesWithoutChangesAndAppliesWithThem) {
    backend->experiments = {alpha};
    backend->assigned = {{"Alpha", 0}};
    open();
    // Choosing another segment, then the first one again, is no change.
    tapAndSettle(byText("Alpha"));
    tapAndSettle(byText("B"));
    tapAndSettle(byText("A"));
    // Two different controls are used: the one with the identifier BackButton leaves the segment
    // page, and the one with the text "Back" leaves the experiments screen, where it first checks
    // for changes.
    tapAndSettle(byId("BackButton"));
    EXPECT_TRUE(ui.exists(byText("Current Segment: 0 - A"))) << ui.screen();
    tapAndSettle(byText("Back"));
    EXPECT_FALSE(ui.exists(byText("Current Segment: 0 - A"))) << "the screen was left";
    // Only the load was recorded, so leaving compared the choices themselves and not whether
    // something had been tapped.
    EXPECT_EQ(backend->calls, std::vector<std::string>{"fetch"});

    tapAndSettle(byText("Open experiments"));
    tapAndSettle(byText("Alpha"));
    // Alpha was loaded at position 0, so choosing the marker is a change even though it leaves
    // nothing to send for this experiment.
    tapAndSettle(byText("not segmented"));
    ui.tap(byId("BackButton"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byText("Current Segment: not segmented")));
    tapAndSettle(byText("Back"));
    EXPECT_TRUE(ui.exists(byText("Successfully updated the experiments"))) << "applied, the screen stays";
    // A force request did go out, with an empty map. Going back to "not segmented" therefore rests
    // on the reset that precedes it.
    EXPECT_EQ(backend->forced.back(), Indices{}) << "the marker is not sent";
}

TEST_F(ExperimentsScreenTest, FailuresShowTheirAlertsAndAFailedApplyCanBeRepeated) {
    // The error must be set before the screen opens, because opening it starts the load.
    backend->fetchError = std::make_exception_ptr(VantorError::networkRequestFailed());
    open();
    EXPECT_TRUE(ui.exists(byText("Failed to fetch experiments"))) << ui.screen();
    EXPECT_TRUE(ui.exists(byText(errorDescription(backend->fetchError))));
    ui.alertAction("Cancel");
    ui.settle();
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_EQ(listedNames(), std::vector<std::string>{});

    backend->fetchError = nullptr;
    backend->experiments = {alpha};
    backend->forceError = std::make_exception_ptr(VantorError::networkRequestFailed());
    // The failed load left nothing chosen, so "Back" leaves at once, and opening the screen again
    // starts a new fetch that now succeeds.
    tapAndSettle(byText("Back"));
    tapAndSettle(byText("Open experiments"));
    tapAndSettle(byText("Alpha"));
    tapAndSettle(byText("B"));
    tapAndSettle(byText("Done"));
    EXPECT_TRUE(ui.exists(byText("Failed to force segment on experiments"))) << ui.screen();
    ui.alertAction("Cancel");
    ui.settle();
    backend->forceError = nullptr;
    tapAndSettle(byText("Done"));
    EXPECT_TRUE(ui.exists(byText("Successfully updated the experiments")));
    EXPECT_EQ(backend->forced.size(), 2u);
    EXPECT_EQ(backend->forced.back(), (Indices{{"Alpha", 1}})) << "the same choice applied again";
}

TEST_F(ExperimentsScreenTest, ThePageIgnoresInputWhileLoadingAndAFailedApplyIsLogged) {
    backend->experiments = {alpha};
    backend->fetchTime = std::chrono::seconds(2);
    backend->forceError = std::make_exception_ptr(VantorError::networkRequestFailed());
    auto log = std::make_shared<LogLines>();
    // The model is built here and not by the screen, so the test can read its loading flag, alert
    // and choices directly.
    auto model = ExperimentsViewModel::make(makeClient(), recordingLogger(log));
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(std::make_shared<sw::HostingController>(
        sw::AnyView(sw::NavigationStack{sw::List{{ExperimentsView{model}}}})));
    window->makeKeyAndVisible();
    ui.runUntilIdle();

    // The listing takes two seconds of virtual time, and running until idle does not let them
    // pass, so the load is still pending here.
    EXPECT_TRUE(model->isLoading());
    // The reference is kept and read again after the load, so the same switch must become enabled
    // in place and not be replaced by a new one.
    auto& toggle = dynamic_cast<platform::ui::Switch&>(ui.element(byId("Show active experiments only")));
    EXPECT_FALSE(toggle.isEnabled());
    EXPECT_FALSE(model->showSegmentedOnly());
    world.advance(std::chrono::seconds(2));
    ui.runUntilIdle();
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(toggle.isEnabled());
    EXPECT_EQ(backend->calls, std::vector<std::string>{"fetch"}) << "one load for one model";

    model->selectSegment(alpha.segments[1], alpha);
    ui.runUntilIdle();
    // The model catches the failure itself: this call returns normally, and the error shows up
    // only in the alert and the log.
    world.run(model->forceSegmentOnExperiments());
    ui.runUntilIdle();
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->id(), errorDescription(backend->forceError));
    const auto lines = log->all();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Failed to force experiments: " + errorDescription(backend->forceError));
    // The choices stay for another apply.
    EXPECT_EQ(model->experimentsDictionary().at(alpha), alpha.segments[1]);
}

TEST_F(ExperimentsScreenTest, TheChoicesOnScreenAreAppliedWhateverOrderTheClientUpdatesLandIn) {
    backend->experiments = {alpha};
    backend->assigned = {{"Alpha", 0}};
    client = makeClient();
    auto model = ExperimentsViewModel::make(client, recordingLogger(std::make_shared<LogLines>()));
    ui.runUntilIdle();
    // Keeps the dictionary from before the selection, with Alpha at "A", to play the part of an
    // update that arrives late.
    const ExperimentsClient::ExperimentsDictionary loaded = model->experimentsDictionary();

    model->selectSegment(alpha.segments[1], alpha);
    ui.runUntilIdle();
    // An earlier selection's update landing after the latest one.
    world.run(client->updateExperimentsDictionary(loaded));

    // The client's current dictionary now equals its initial one again, so by itself it would
    // report no change. The answer has to take in the choices the model holds.
    EXPECT_TRUE(world.run(model->hasChanges())) << "Back must not leave without applying";
    world.run(model->forceSegmentOnExperiments());
    ui.runUntilIdle();
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"fetch", "reset", "force"}));
    ASSERT_FALSE(backend->forced.empty());
    // Alpha goes out at 1, for "B" as chosen on screen, and not at the 0 that the late update left
    // in the client.
    EXPECT_EQ(backend->forced.back(), (Indices{{"Alpha", 1}}));
}

}  // namespace
}  // namespace vantor::test
