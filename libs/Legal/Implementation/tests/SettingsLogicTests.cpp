// The privacy-settings reducer, view model, list rows and change rules,
// without a window.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsentTestSupport.hpp"
#include "Nimbl/NimblRecorder.hpp"
#include "ZNTLegalImplementation/Banner.hpp"
#include "ZNTLegalImplementation/SettingsView.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

namespace zntlegal {
namespace {

using test::analyticsInfo;
using test::profilingInfo;
using test::tracker;
using SC = TrackerConsent;
using A = SettingsViewAction;

// Exercises the privacy-settings screen from the inside out: actions through the reducer, then the
// view model built from state, the choice between reloading and reconfiguring the table, and
// finally row and banner layout. The reducer cases share a fixture whose environment writes saves
// and dismissals into plain vectors, so a test sends actions, lets the queued work finish and
// compares the vectors with the recorded event names. The later cases skip the reducer and build
// view models or views directly from tracker lists. A style gets a cell title here only when an id
// is given, which lets a case build two styles that differ in that one element.
TrackingConsentStyle logicStyle(const char* cellTitleID = nullptr) {
    TrackingConsentStyle::Elements elements;
    if (cellTitleID) elements.cellTitle = UILabelStyle{cellTitleID, [](platform::ui::Label&, const std::string&) {}};
    return test::plainStyle(std::move(elements));
}

// Holds one tracker of each consent value, two of them in analytics. The order a1, a2, p1 matters,
// because the expected consent vectors below are compared by position.
TrackerList settingsTrackers() {
    return {tracker(analyticsInfo("a1"), SC::undefined), tracker(analyticsInfo("a2"), SC::denied),
            tracker(profilingInfo("p1"), SC::accepted)};
}

// Runs the reducer against an environment made of the fixture's own members. The closures capture
// this, so a test can change saveFails or clear a vector at any time and the next action sees it.
class SettingsReducer : public ::testing::Test {
protected:
    SettingsReducer() { platform::Bundle::setMainBundlePath(ZNTLEGAL_RESOURCES); }

    // Reduces into the shared state, then drains the queue, so a save or dismissal begun by the
    // effect has finished before the caller looks at the vectors. The effect is returned so that a
    // test can also check that an action started no work.
    frittel::Effect<A> send(const A& action) {
        auto effect = reducer.reduce(state, action);
        if (auto actions = effect.actions()) {
            // Effects here are expected to finish without feeding the reducer again, so an action
            // coming back fails whichever test is running.
            actions->subscribe([](const A&) { ADD_FAILURE() << "an effect sent an action back"; });
        }
        world.runUntilIdle();
        return effect;
    }
    std::vector<std::string> events() { return nimbl->names(nimbl::NimblRecorder::Kind::userAction); }

    // Declared first, so it is built before the other members and destroyed after them; keep it at
    // the top when adding members.
    platform::test::World world;
    std::shared_ptr<nimbl::NimblRecorder> nimbl = std::make_shared<nimbl::NimblRecorder>();
    std::vector<TrackingPreferences> saved;
    // Read when a save runs, not when the reducer is built, so setting it inside a test body is
    // enough.
    bool saveFails = false;
    std::vector<std::shared_ptr<platform::ui::ViewController>> dismissed;
    SettingsViewReducer reducer{SettingsViewEnvironment{
        [this](TrackingPreferences p) -> platform::Task<void> {
            // The answer is stored before the possible throw, so saved counts attempts and not
            // successes.
            saved.push_back(p);
            if (saveFails) throw std::runtime_error("save failed");
            co_return;
        },
        [this](std::shared_ptr<platform::ui::ViewController> c) { dismissed.push_back(std::move(c)); }, nimbl}};
    // Starts without a controller, as before the view has loaded; a test that needs one sends
    // OnLoadView first.
    SettingsState state{settingsTrackers(), std::nullopt, logicStyle()};
    std::shared_ptr<platform::ui::ViewController> controller = std::make_shared<platform::ui::ViewController>();
};

// Without OnLoadView there is no controller to dismiss or present from, so these five actions must
// yield an empty effect. The state is carried from one action to the next, so a single stray
// change would still show in the checks after the loop.
TEST_F(SettingsReducer, ButtonsBeforeTheViewLoadedDoNothing) {
    for (const A& action : {A{A::DidTapCancel{}}, A{A::DidTapConfirm{}}, A{A::DidTapAcceptAll{}},
                            A{A::DidTapDenyNonEssential{}}, A{A::DidTapTrackerInfoButton{analyticsInfo("a1")}}}) {
        EXPECT_TRUE(send(action).isNone());
    }
    EXPECT_FALSE(state.isDismissingExplicitly);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(dismissed.empty());
}

TEST_F(SettingsReducer, SwitchesEditOnlyTheWorkingCopy) {
    // Turning the category on overrides both an undefined (a1) and a denied (a2) consent, while p1
    // belongs to profiling and keeps its value.
    send({A::DidToggleCategory{TrackerCategory::analytics, true}});
    EXPECT_EQ(test::consentsOf(state.trackers), (std::vector<SC>{SC::accepted, SC::accepted, SC::accepted}));
    // Turning it off again gives denied for both; a1 does not return to the undefined it started
    // with.
    send({A::DidToggleCategory{TrackerCategory::analytics, false}});
    EXPECT_EQ(test::consentsOf(state.trackers), (std::vector<SC>{SC::denied, SC::denied, SC::accepted}));
    // Only the id counts; both trackers sharing it follow.
    state.trackers.push_back(tracker(profilingInfo("a1"), SC::undefined));
    // The info sent has another name and, for the first a1, another category, yet positions 0 and
    // 3 both become accepted. a2 stays denied and p1 stays accepted.
    send({A::DidToggleTracker{TrackerInfo("a1", "other", TrackerCategory::profiling, "", ""), true}});
    EXPECT_EQ(test::consentsOf(state.trackers), (std::vector<SC>{SC::accepted, SC::denied, SC::accepted, SC::accepted}));
    // The same action opens and closes a category, so two taps end where they began, and the
    // analytics flag is not touched by a profiling tap.
    send({A::DidTapExpandCategory{TrackerCategory::profiling}});
    EXPECT_TRUE(state.isProfilingExpanded);
    send({A::DidTapExpandCategory{TrackerCategory::profiling}});
    EXPECT_FALSE(state.isProfilingExpanded);
    EXPECT_FALSE(state.isAnalyticsExpanded);
    // Edits stay in state until a button is tapped: no save and no event so far.
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(SettingsReducer, EachButtonSendsItsEventSavesItsAnswerAndAsksToBeDismissed) {
    struct Case {
        A action;
        const char* event;
        // Empty for a button that must not save at all, which is different from saving a denial.
        std::optional<TrackingPreferences> answer;
    };
    // Confirm turns the working copy into a custom answer holding each tracker: a1 is undefined
    // and goes out as false, just like the denied a2, while p1 goes out as true. The accept and
    // deny buttons ignore the working copy and send the general answer.
    const std::vector<Case> cases{
        {{A::DidTapConfirm{}}, "privacy_settings_done",
         TrackingPreferences::custom({{"a1", false}, {"a2", false}, {"p1", true}})},
        {{A::DidTapAcceptAll{}}, "privacy_settings_accept_all", TrackingPreferences::acceptAll()},
        {{A::DidTapDenyNonEssential{}}, "privacy_settings_deny", TrackingPreferences::denyAll()},
        {{A::DidTapCancel{}}, "privacy_settings_cancel", std::nullopt},
    };
    for (const auto& c : cases) {
        nimbl->clear();
        saved.clear();
        dismissed.clear();
        // A fresh state is needed for each case, because the previous button left
        // isDismissingExplicitly set and its controller in place.
        state = SettingsState{settingsTrackers(), std::nullopt, logicStyle()};
        // Loading stores the controller and records the displayed event, which is why each
        // expected list below has two names.
        send({A::OnLoadView{controller}});
        send(c.action);
        EXPECT_TRUE(state.isDismissingExplicitly) << c.event;
        EXPECT_EQ(events(), (std::vector<std::string>{"privacy_settings_displayed", c.event}));
        if (c.answer) {
            // Stops the test before the index on the next line could read past an empty vector.
            ASSERT_EQ(saved.size(), 1u) << c.event;
            EXPECT_EQ(saved[0], *c.answer) << c.event;
        } else {
            EXPECT_TRUE(saved.empty());
        }
        ASSERT_EQ(dismissed.size(), 1u) << c.event;
        // Compares pointers: the controller handed over on load is the one given back for
        // dismissal.
        EXPECT_EQ(dismissed[0], controller);
        // The view then disappears: no swipe event after a button.
        EXPECT_TRUE(send({A::OnViewDidDisappear{}}).isNone());
    }
}

// The save closure throws, yet the dismissal must follow, so that a storage error cannot trap the
// user on the screen.
TEST_F(SettingsReducer, AFailedSaveStillClosesTheScreen) {
    saveFails = true;
    send({A::OnLoadView{controller}});
    // One loaded state serves the three buttons in turn, so an earlier explicit dismissal does not
    // block a later tap. dismissed is cleared each round, whereas saved keeps growing to three and
    // proves that each tap reached the save closure.
    for (const A& action : {A{A::DidTapConfirm{}}, A{A::DidTapAcceptAll{}}, A{A::DidTapDenyNonEssential{}}}) {
        dismissed.clear();
        send(action);
        ASSERT_EQ(dismissed.size(), 1u);
        EXPECT_EQ(dismissed[0], controller);
    }
    EXPECT_EQ(saved.size(), 3u);
}

// The view goes away with isDismissingExplicitly unset, which the reducer takes as a swipe. The
// profiling edit made just before is dropped, and no dismissal is requested since the screen is
// already gone.
TEST_F(SettingsReducer, DisappearingWithoutAButtonIsASwipeThatSavesNothing) {
    send({A::OnLoadView{controller}});
    send({A::DidToggleCategory{TrackerCategory::profiling, false}});
    send({A::OnViewDidDisappear{}});
    EXPECT_EQ(events(), (std::vector<std::string>{"privacy_settings_displayed", "privacy_settings_dismissed_swiping_down"}));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(dismissed.empty());
}

TEST(SettingsViewModel, CategoriesSwitchesAndRowsFollowTheTrackers) {
    platform::test::World world;
    SettingsState state{{tracker(profilingInfo("p1"), SC::denied), tracker(profilingInfo("p2"), SC::undefined)},
                        std::nullopt, logicStyle()};
    auto vm = *SettingsVM::fromState(state);
    // A category without trackers counts as off.
    EXPECT_FALSE(vm.isAnalyticsSettingsEnabled);
    // Denied and undefined look the same to the switch: with p1 denied and p2 undefined the
    // category is off.
    EXPECT_FALSE(vm.isProfilingSettingsEnabled);
    ASSERT_EQ(vm.settingsTableViewVM.cells.size(), 3u);  // description, technical, profiling
    // One accepted tracker out of two is enough to turn the category switch on, while the two sub
    // rows keep showing their own answers.
    state.trackers[1].consent = SC::accepted;
    vm = *SettingsVM::fromState(state);
    EXPECT_TRUE(vm.isProfilingSettingsEnabled);
    // This reference points into vm, so vm must not be assigned again while row is in use.
    const auto& row = std::get<SettingsTableViewContainerVM::Cell::Expandable>(vm.settingsTableViewVM.cells[2].value).model;
    EXPECT_EQ(row.category, TrackerCategory::profiling);
    EXPECT_TRUE(row.isOn);
    ASSERT_EQ(row.subCells.size(), 2u);
    EXPECT_FALSE(row.subCells[0].isOn);
    EXPECT_TRUE(row.subCells[1].isOn);

    // With no trackers the description and technical rows remain and both category rows vanish.
    EXPECT_EQ(SettingsVM::fromState(SettingsState{{}, std::nullopt, logicStyle()})->settingsTableViewVM.cells.size(), 2u);
    // The analytics tracker is appended last but its row comes before profiling: row order follows
    // the category, not the tracker list.
    state.trackers.push_back(tracker(analyticsInfo("a"), SC::undefined));
    // The cells are copied out, since the view model they come from is a temporary that ends with
    // this statement.
    const auto four = SettingsVM::fromState(state)->settingsTableViewVM.cells;
    ASSERT_EQ(four.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<SettingsTableViewContainerVM::Cell::Description>(four[0].value));
    EXPECT_TRUE(std::holds_alternative<SettingsTableViewContainerVM::Cell::Basic>(four[1].value));
    EXPECT_EQ(std::get<SettingsTableViewContainerVM::Cell::Expandable>(four[2].value).model.category,
              TrackerCategory::analytics);
}

// Decides how much of the table to refresh by comparing the old and new models. A change confined
// to one row is reconfigured in place; a change in expansion, in row count or in several rows
// needs a full reload.
TEST(SettingsTableChanges, OneRowReconfiguresExpandingOrSeveralRowsReload) {
    using Kind = SettingsTableViewContainer::ChangeKind;
    // Splits one list into the two category lists as the table model expects them. Profiling is
    // never expanded here, so the flag stands for analytics alone.
    auto table = [](TrackerList trackers, bool analyticsExpanded = false, const char* styleID = nullptr,
                    std::optional<platform::URL> url = std::nullopt) {
        return SettingsTableViewContainerVM(logicStyle(styleID), url, trackersOf(TrackerCategory::analytics, trackers),
                                            analyticsExpanded, trackersOf(TrackerCategory::profiling, trackers), false);
    };
    const TrackerList base = settingsTrackers();
    struct Case {
        const char* name;
        // Empty stands for a table that has not been given a model yet.
        std::optional<SettingsTableViewContainerVM> from;
        SettingsTableViewContainerVM to;
        Kind expected;
    };
    // With the base list the table has four rows. Accepting a2 alters the analytics row alone, so
    // it is reconfigured; accepting a2 and denying p1 alters two rows, so it reloads. Keeping just
    // the profiling tracker leaves three rows, and a link touches the description row alone. The
    // identical pair is built by two separate calls, so equality rests on content and not on
    // shared objects.
    const std::vector<Case> cases{
        {"first model", std::nullopt, table(base), Kind::reload},
        {"identical", table(base), table(base), Kind::none},
        {"one tracker", table(base), table(settingConsentOfTracker("a2", true, base)), Kind::reconfigureVisibleRows},
        {"expanded", table(base), table(base, true), Kind::reload},
        {"both categories", table(base), table(applying(TrackingPreferences::custom({{"a2", true}, {"p1", false}}), base)),
         Kind::reload},
        {"fewer rows", table(base), table(trackersOf(TrackerCategory::profiling, base)), Kind::reload},
        {"description link", table(base), table(base, false, nullptr, platform::URL::make("https://q.app/pp")),
         Kind::reconfigureVisibleRows},
        {"style of every row", table(base), table(base, false, "other"), Kind::reload},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsTableViewContainer::changeKind(c.from, c.to), c.expected) << c.name;
}

TEST(SettingsTableRows, ConfiguringARowOutsideTheModelStops) {
    platform::test::World world;
    platform::Bundle::setMainBundlePath(ZNTLEGAL_RESOURCES);
    auto container = std::make_shared<SettingsTableViewContainer>(platform::ui::Rect{0, 0, 350, 600});
    auto cell = std::make_shared<BasicCell>(platform::ui::TableViewCellStyle::defaultStyle, "BasicCell");
    // Asking for a row without a model is treated as a programming error that stops the app; in
    // tests the stop arrives as a FatalError that can be caught.
    try {
        container->configureBasicCell(*cell, platform::ui::IndexPath::forRow(7, 0));
        ADD_FAILURE() << "no model, no row";
    } catch (const platform::FatalError& error) {
        // The message prints the section first, so forRow(7, 0) shows up as [0, 7].
        EXPECT_EQ(error.message(), "Invalid indexPath [0, 7]");
    }
    // No trackers, so the model has just row 0, the description, and row 1, the technical row.
    container->setModel(SettingsTableViewContainerVM(logicStyle(), std::nullopt, {}, false, {}, false));
    // Row 0 exists but is not a technical row, so the kind of row is checked as well as the range.
    EXPECT_THROW(container->configureBasicCell(*cell, platform::ui::IndexPath::forRow(0, 0)), platform::FatalError);
    container->configureBasicCell(*cell, platform::ui::IndexPath::forRow(1, 0));
    // The technical row is shown on and locked, because that category cannot be refused.
    EXPECT_TRUE(cell->toggle->isOn());
    EXPECT_FALSE(cell->toggle->isEnabled());
    // Outside the model the data source gives an unconfigured technical row.
    auto spare = container->cell(*container->tableView, platform::ui::IndexPath::forRow(5, 0));
    // A failed pointer cast gives null and ends the test here, before the reference cast below
    // could throw.
    ASSERT_NE(dynamic_cast<BasicCell*>(spare.get()), nullptr);
    EXPECT_FALSE(dynamic_cast<BasicCell&>(*spare).model());
}

TEST(SettingsTableRows, TechnicalRowAndCategoryRowGeometry) {
    platform::test::World world;
    platform::Bundle::setMainBundlePath(ZNTLEGAL_RESOURCES);
    BasicCell basic(platform::ui::TableViewCellStyle::defaultStyle, "BasicCell");
    // Without a model there is nothing to measure, so the size is zero and not some default
    // height.
    EXPECT_EQ(basic.sizeThatFits({375, 0}), platform::ui::Size::zero());
    basic.setModel(BasicCellVM{logicStyle()});
    basic.setFrame({0, 0, 375, 100});
    basic.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(basic.title->frame().width(), 304);
    EXPECT_DOUBLE_EQ(basic.subtitle->frame().minY(), basic.title->frame().maxY() + 7);
    // The 40 points include the gap of 7 between the two labels, which leaves 33 for the space
    // above the title and below the subtitle together.
    EXPECT_DOUBLE_EQ(basic.sizeThatFits({375, 0}).height,
                     basic.title->frame().height() + basic.subtitle->frame().height() + 40);

    ExpandableCell row(platform::ui::TableViewCellStyle::defaultStyle, "ExpandableCell");
    // Builds an analytics row with count sub rows, a0, a1 and so on, all switched off, so that two
    // models can differ in expansion or in count alone.
    auto vm = [](bool expanded, int count) {
        ExpandableCellVM out{logicStyle(), TrackerCategory::analytics, false, {}, expanded};
        for (int i = 0; i < count; ++i) out.subCells.push_back({logicStyle(), analyticsInfo("a" + std::to_string(i)), false});
        return out;
    };
    row.setModel(vm(false, 3));
    ASSERT_EQ(row.subCells.size(), 3u);
    // A copy of the pointers, kept to tell later whether the same views are still in use; the
    // comparisons below are by identity, not by content.
    const auto firstViews = row.subCells;
    // Measured before the frames are read. The row is given no frame and no explicit layout pass
    // here, so keep this order when changing the checks.
    double collapsed = row.sizeThatFits({375, 0}).height;
    EXPECT_DOUBLE_EQ(collapsed, row.subtitle->frame().maxY() + 8);
    // A collapsed row still owns its sub views; they are hidden and have no height, which is why
    // the row ends 8 points below its subtitle.
    for (const auto& sub : row.subCells) {
        EXPECT_TRUE(sub->isHidden());
        EXPECT_DOUBLE_EQ(sub->frame().height(), 0);
    }
    row.setModel(vm(true, 3));
    EXPECT_EQ(row.subCells, firstViews);  // same count: the views stay, with new models
    // Once expanded, the same 8 points are counted from the last sub row and not from the
    // subtitle.
    const double expanded = row.sizeThatFits({375, 0}).height;
    const auto last = row.subCells.back()->frame();
    EXPECT_DOUBLE_EQ(expanded, last.maxY() + 8);
    EXPECT_DOUBLE_EQ(last.minX(), 5);
    // 365 is the row width of 375 less 5 points on each side.
    EXPECT_DOUBLE_EQ(last.width(), 365);
    // The first sub row starts exactly where the subtitle ends, with no gap between them.
    EXPECT_DOUBLE_EQ(row.subCells[0]->frame().minY(), row.subtitle->frame().maxY());
    EXPECT_FALSE(row.subCells[0]->isHidden());
    row.setModel(vm(true, 4));
    ASSERT_EQ(row.subCells.size(), 4u);
    EXPECT_NE(row.subCells[0], firstViews[0]);  // another count: all rebuilt
}

}  // namespace
}  // namespace zntlegal

namespace zntlegal {
namespace {

// Lays out two banners, one without and one with a privacy link, and expects the same geometry
// from both. The content style must be handed a value for the link in either case, so that its
// text can be built even when there is no address.
TEST(StandardBanner, HeaderFollowsItsPictureAndTheLinkIsPassedEvenWhenAbsent) {
    platform::test::World world;
    platform::Bundle::setMainBundlePath(ZNTLEGAL_RESOURCES);
    std::vector<bool> linkPresent;
    TrackingConsentStyle::Elements elements;
    elements.bannerContent = UITextViewStyle{
        "content", [&](platform::ui::TextView&, const std::string&, const UITextViewStyle::Values& values) {
            // at() throws when the key is absent, so this also proves that pp is supplied without
            // a link; the value then merely has another type than URL.
            const auto& pp = values.at("pp");
            linkPresent.push_back(pp.type() == typeid(platform::URL));
        }};
    const TrackingConsentStyle style = test::plainStyle(elements);

    for (auto url : {std::optional<platform::URL>(), platform::URL::make("https://quorvo.app/privacy")}) {
        auto banner = std::make_shared<StandardBannerUIView>([] {}, [] {}, [] {}, url);
        banner->trackingConsentStyle = style;
        // The style must be assigned before this call, which applies it to the subviews.
        banner->style();
        // The picture is as wide as the banner, 390 points, so the header takes the picture's own
        // height of 180.
        banner->header->setImage(platform::ui::Image("header", {390, 180}));
        banner->setFrame({0, 0, 390, 844});
        banner->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(banner->header->frame().height(), 180);
        EXPECT_DOUBLE_EQ(banner->header->layer().cornerRadius(), 20);
        // 180 points of header and a gap of 25 give 205.
        EXPECT_DOUBLE_EQ(banner->title->frame().minY(), 205);
        EXPECT_DOUBLE_EQ(banner->content->frame().minY(), banner->title->frame().maxY() + 16);
        // The text fills what remains between the title and the accept button, with 16 points on
        // either side, so a change of button position changes the text height.
        EXPECT_DOUBLE_EQ(banner->content->frame().maxY(), banner->acceptAll->frame().minY() - 16);
    }
    // Two entries for two banners: the content style ran once for each, and layout did not run it
    // again.
    EXPECT_EQ(linkPresent, (std::vector<bool>{false, true}));
    // Decoding gives no banner, and the constructor that takes just a frame stops, because a
    // banner made that way would have no button closures.
    EXPECT_EQ(StandardBannerUIView::fromCoder(), nullptr);
    EXPECT_THROW(StandardBannerUIView(platform::ui::Rect{}), platform::FatalError);
    try {
        BannerUIViewController::fromCoder();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "init(coder:) has not been implemented");
    }
}

}  // namespace
}  // namespace zntlegal
