/*
 * Drives the menu through a view tree in a test window: show() builds the page, the driver taps
 * and types as a user would, and settle() lets pending work finish before the screen is read.
 * Items get a refresh hook that signals the shared ForceViewUpdater, so the reload after a
 * completed action is part of what is checked. MenuGate stops a callback or provider halfway,
 * which keeps the loading state visible for as long as a test needs it.
 */
#include <gtest/gtest.h>

#include "SecretMenu/Views.hpp"
#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/swiftui/HostingController.hpp"
#include "platform/swiftui/Views.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"

using platform::ui::test::byId;
using platform::ui::test::byText;

namespace secretmenu {
namespace {

namespace sw = platform::swiftui;

/// An asynchronous step that waits until the test opens it (or for ever).
struct MenuGate {
    std::optional<platform::CheckedContinuation<int>> waiting;
    // Call this only once a step is waiting, since the optional must hold a continuation; the
    // tests settle first for that reason. It is emptied before the resume because the resumed code
    // could reach the gate again and store a new continuation, which a later reset would drop.
    void open() {
        auto continuation = *waiting;
        waiting.reset();
        continuation.resume(0);
    }
};

// gate is taken by value so that this frame keeps it alive while suspended. The gate has room for
// one waiter; a second would overwrite the first continuation.
platform::Task<void> waitFor(std::shared_ptr<MenuGate> gate) {
    co_await platform::withCheckedContinuation<int>(
        [&](platform::CheckedContinuation<int> continuation) { gate->waiting = continuation; });
}

AlertResult noAlert() { co_return std::nullopt; }
AlertResult alertAfter(std::shared_ptr<MenuGate> gate, std::optional<Alert> alert) {
    co_await waitFor(gate);
    co_return alert;
}

ItemsProvider itemsNow(Items items) {
    return [items]() -> platform::Task<Items> { co_return items; };
}

// The last field has no label, which gives the page its NO_LABEL row.
struct Flags {
    int count = 0;
    bool enabled = false;
    template <class Fields>
    void exploreFields(Fields& fields) const {
        fields("count", count)("enabled", enabled)(nullptr, 7);
    }
};

struct Wrapper {
    std::vector<int> numbers;
    template <class Fields>
    void exploreFields(Fields& fields) const {
        fields("numbers", numbers);
    }
};

/// A record that also chooses its own row.
struct SelfShown final : SecretMenuExplorable {
    int hidden = 1;
    template <class Fields>
    void exploreFields(Fields& fields) const {
        fields("hidden", hidden);
    }
    Item secretMenuItem(const std::string& title) const override {
        return Item::text(Item::Content::make(title, std::nullopt, "shown by itself"));
    }
};

// Has neither fields nor a row of its own, so it ends up as plain text.
enum class Mode { fast, slow };

class MenuScreen : public ::testing::Test {
protected:
    // The hook posts its signal to the main queue instead of sending it at once, so the views
    // reload on a later turn than the callback that completed. The updater goes into the
    // environment because the rows look it up there. A second call in one test replaces the
    // window.
    void show(SecretMenuView view) {
        auto hook = [updater = updater] {
            platform::DispatchQueue::main().async([updater] { updater->objectWillChange.send(); });
        };
        view.universalItems = addingRefreshHook(view.universalItems, hook);
        view.wrenletItems = addingRefreshHook(view.wrenletItems, hook);
        if (view.pinItem) view.pinItem = view.pinItem->addingRefreshHook(hook);
        window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(std::make_shared<sw::HostingController>(
            sw::AnyView(sw::EnvironmentObject<ForceViewUpdater>{std::move(view), updater})));
        window->makeKeyAndVisible();
        ui.settle();
    }
    void showUniversal(Items items) { show(SecretMenuView{[this] { ++dismissals; }, std::nullopt, std::move(items), {}, "Menu"}); }
    void tapAndSettle(std::string_view query) {
        ui.tap(byText(query));
        ui.settle();
    }
    // Starts at the view with the text and climbs to the nearest control, whose state is the
    // answer. Finding no control gives false, the same as a disabled one.
    bool enabled(std::string_view query) {
        // The control that holds the found text (a row's label sits inside its control).
        for (platform::ui::View* view = &ui.element(byText(query)); view; view = view->superview())
            if (auto* control = dynamic_cast<platform::ui::Control*>(view)) return control->isEnabled();
        return false;
    }

    // Members are built in this order and destroyed in reverse, so the world is there before the
    // driver and the window and goes after them.
    platform::test::World world;
    platform::ui::test::Driver ui;
    std::shared_ptr<ForceViewUpdater> updater = std::make_shared<ForceViewUpdater>();
    std::shared_ptr<platform::ui::Window> window;
    int dismissals = 0;
};

TEST_F(MenuScreen, RootShowsUniversalAlwaysAndWrenletOnlyWhenNotEmpty) {
    showUniversal({});
    EXPECT_TRUE(ui.exists(byText("Universal"))) << ui.screen();
    EXPECT_FALSE(ui.exists(byText("Wrenlet")));
    EXPECT_TRUE(ui.exists(byText("Menu")));

    show(SecretMenuView{[] {}, Item::text(Item::Content::make("Pinned row")), {Item::text(Item::Content::make("u"))},
                        {Item::text(Item::Content::make("w"))}, "Staff"});
    auto screen = ui.screen();
    auto pinned = screen.find("Pinned row"), universal = screen.find("Universal"), wrenlet = screen.find("Wrenlet");
    // wrenlet needs its own check: npos is the largest value, so a missing pinned or universal
    // fails its comparison below, while a missing wrenlet would pass universal < npos.
    ASSERT_NE(wrenlet, std::string::npos) << screen;
    EXPECT_LT(pinned, universal);
    EXPECT_LT(universal, wrenlet);
}

TEST_F(MenuScreen, CancelDismissesOncePerTap) {
    showUniversal({});
    tapAndSettle("Cancel");
    EXPECT_EQ(dismissals, 1);
    // The same button by its identifier.
    ui.tap(byId(SecretMenuView::closeButtonIdentifier));
    ui.settle();
    EXPECT_EQ(dismissals, 2);
}

// The gate keeps the first run waiting, so the second tap meets a button that is still loading.
// With no settle between the taps, the check of loading in ButtonView's tap closure has to hold
// even if the row isn't yet drawn as disabled.
TEST_F(MenuScreen, ActionButtonIsDisabledWhileLoadingAndRunsOnceForTwoQuickTaps) {
    auto gate = std::make_shared<MenuGate>();
    int runs = 0;
    showUniversal({Item::action(Item::Content::make("Reset"), true,
                                [&, gate] {
                                    ++runs;
                                    return alertAfter(gate, Alert{"Reset done", std::nullopt, {Alert::Action::ok()}, {}});
                                }),
                   Item::action(Item::Content::make("Never"), false, [&] {
                       ++runs;
                       return noAlert();
                   })});
    EXPECT_FALSE(enabled("Never"));
    ui.tap(byText("Reset"));
    ui.tap(byText("Reset"));
    ui.settle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(enabled("Reset"));
    auto indicators = ui.findAll(byText("In progress"));
    EXPECT_FALSE(indicators.empty()) << ui.screen();

    gate->open();
    ui.settle();
    ASSERT_NE(ui.visibleAlert(), nullptr) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("Reset done")));
    ui.alertAction("OK");
    ui.settle();
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_TRUE(enabled("Reset"));
    EXPECT_EQ(runs, 1);
}

// The handler reads the field from the controller it is given, which works because UIKitAlert runs
// it before clearing the alert. Index 0 is the custom field with its placeholder, index 1 the
// standard one.
TEST_F(MenuScreen, AlertTextFieldsAreConfiguredInOrderAndReadByTheHandler) {
    std::string typed;
    Alert alert{"Endpoint",
                std::nullopt,
                {Alert::Action::cancel(),
                 Alert::Action{"Save", platform::ui::AlertActionStyle::defaultStyle,
                               [&](platform::ui::AlertController& c) { typed = c.textFields().at(0)->text(); }}},
                {Alert::TextFieldConfig::custom([](platform::ui::TextField& f) { f.setPlaceholder("https://"); }),
                 Alert::TextFieldConfig::standard()}};
    showUniversal({Item::action(Item::Content::make("Edit"), true, [alert]() -> AlertResult { co_return alert; })});
    tapAndSettle("Edit");
    auto* shown = ui.visibleAlert();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->textFields().size(), 2u);
    EXPECT_EQ(shown->textFields()[0]->placeholder(), "https://");
    ui.alertType(0, "https://staging.example");
    ui.alertAction("Save");
    ui.settle();
    EXPECT_EQ(typed, "https://staging.example");
    EXPECT_EQ(ui.visibleAlert(), nullptr);
}

// stored stays false whatever is asked, so the callback receives true while the switch ends up
// off: its position is read from the first callback, not remembered from the tap.
TEST_F(MenuScreen, SwitchShowsTheRefreshedValueNotTheTappedOne) {
    bool stored = false;
    std::vector<bool> requested;
    showUniversal({Item::toggle(Item::Content::make("Logging"), true, [&] { return stored; },
                                [&](bool value) {
                                    requested.push_back(value);
                                    return noAlert();  // refuses the change
                                })});
    ui.tap(byId("Logging"));
    ui.settle();
    EXPECT_EQ(requested, std::vector<bool>{true});
    EXPECT_FALSE(dynamic_cast<platform::ui::Switch&>(ui.element(byId("Logging"))).isOn());
}

// Content::make generates the ids, so the starting value fits no entry. After the tap current
// holds the id of Staging, and the refreshed page draws the checkmark there. The second tap
// reports the same id again, so a repeated choice is passed on as well.
TEST_F(MenuScreen, RadioGroupMovesItsCheckmarkAfterTheRefreshAndReselects) {
    std::string current = "prod";
    std::vector<std::string> chosen;
    showUniversal({Item::radioGroup(
        Item::Content::make("Endpoint", "🌍"),
        {Item::Content::make("Production"), Item::Content::make("Staging", std::nullopt, "staging.example")},
        [&] { return current; },
        [&](std::string id) {
            chosen.push_back(id);
            current = id;
            return noAlert();
        })});
    tapAndSettle("🌍 Endpoint");
    EXPECT_TRUE(ui.exists(byText("staging.example")));
    EXPECT_FALSE(ui.exists(byText("checkmark")));  // "prod" matches no entry
    tapAndSettle("Staging");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(ui.exists(byText("checkmark"))) << ui.screen();
    tapAndSettle("Staging");
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], chosen[1]);
}

TEST_F(MenuScreen, RadioEntriesWithOneIdKeepTheFirst) {
    Item::Content first = Item::Content::make("First");
    // A copy keeps the id, so with only the title changed the two entries count as one.
    Item::Content twin = first;
    twin.titleProvider = [] { return std::string("Twin"); };
    showUniversal({Item::radioGroup(Item::Content::make("Choice"), {first, twin}, [] { return std::string(); },
                                    [](std::string) { return noAlert(); })});
    tapAndSettle("Choice");
    EXPECT_TRUE(ui.exists(byText("First")));
    EXPECT_FALSE(ui.exists(byText("Twin")));
}

// Exactly one item is the special case: the empty page has size 0 and so shows the search bar.
// Tapping "Menu" uses the back button, which carries the root page's title.
TEST_F(MenuScreen, APageWithOneItemShowsOnlyThatRow) {
    showUniversal({Item::menu(Item::Content::make("Single"), itemsNow({Item::text(Item::Content::make("Alone"))})),
                   Item::menu(Item::Content::make("Empty"), itemsNow({}))});
    tapAndSettle("Single");
    EXPECT_TRUE(ui.exists(byText("Alone")));
    EXPECT_FALSE(ui.exists(byId("secretMenu.searchBar")));
    tapAndSettle("Menu");
    tapAndSettle("Empty");
    EXPECT_TRUE(ui.exists(byId("secretMenu.searchBar")));
}

TEST_F(MenuScreen, TheRowOfAOneRowPageSitsBelowTheNavigationBarAndTakesTaps) {
    int runs = 0;
    Item only = Item::action(Item::Content::make("Only"), true, [&] {
        ++runs;
        return noAlert();
    });
    showUniversal({Item::menu(Item::Content::make("Single"), itemsNow({only}))});
    tapAndSettle("Single");
    const platform::ui::View* bar = &ui.element(byText("Menu"));  // the back button, inside the bar
    while (bar && !dynamic_cast<const platform::ui::NavigationBar*>(bar)) bar = bar->superview();
    ASSERT_NE(bar, nullptr) << ui.screen();
    const auto& row = ui.element(byText("Only"));
    // A null target means window coordinates in UIKit, so the top of the row can be compared with
    // the bottom of the bar although they sit in different parent views.
    EXPECT_GE(row.convert(row.bounds(), nullptr).minY(), bar->convert(bar->bounds(), nullptr).maxY()) << ui.screen();
    tapAndSettle("Only");
    EXPECT_EQ(runs, 1) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("Only"))) << "the tap stays on the page";
}

TEST_F(MenuScreen, SearchFiltersByTitleAndHidesDeclarativeRows) {
    // Three rows avoid the one-row page, which has no search bar. Identifiers carries the query
    // word only in its subtitle and so has to disappear.
    showUniversal({Item::menu(Item::Content::make("Tools"),
                              itemsNow({Item::text(Item::Content::make("Network Inspector")),
                                        Item::text(Item::Content::make("Identifiers", std::nullopt, "network")),
                                        Item::swiftUI([] { return sw::AnyView(sw::Text{"Custom view"}); })}))});
    tapAndSettle("Tools");
    EXPECT_TRUE(ui.exists(byText("Custom view")));
    ui.type(byId("secretMenu.searchBar"), "NETWORK");
    ui.settle();
    EXPECT_TRUE(ui.exists(byText("Network Inspector"))) << ui.screen();
    EXPECT_FALSE(ui.exists(byText("Identifiers")));
    EXPECT_FALSE(ui.exists(byText("Custom view")));
    // Seven deletions remove the seven letters of NETWORK; the query is then empty and the full
    // list returns.
    ui.deleteBackward(byId("secretMenu.searchBar"), 7);
    ui.settle();
    EXPECT_TRUE(ui.exists(byText("Identifiers")));
    EXPECT_TRUE(ui.exists(byText("Custom view")));
}

// The first load belongs to the row itself and starts before any tap, so the row is disabled from
// the beginning and the tap opens nothing. Once the gate is open the load finishes and the row
// becomes usable.
TEST_F(MenuScreen, AMenuWhoseProviderNeverCompletesStaysDisabled) {
    auto gate = std::make_shared<MenuGate>();
    showUniversal({Item::menu(Item::Content::make("Slow"), [gate]() -> platform::Task<Items> {
        co_await waitFor(gate);
        co_return Items{};
    })});
    EXPECT_FALSE(enabled("Slow"));
    tapAndSettle("Slow");
    EXPECT_FALSE(ui.exists(byId("secretMenu.searchBar")));
    gate->open();
    ui.settle();
    EXPECT_TRUE(enabled("Slow"));
}

TEST_F(MenuScreen, AnActionOnAnOpenPageReloadsThatPage) {
    int loads = 0;
    int counter = 0;
    showUniversal({Item::menu(Item::Content::make("Counter"), [&]() -> platform::Task<Items> {
        ++loads;
        co_return Items{Item::text(Item::Content::make("Value " + std::to_string(counter))),
                        Item::action(Item::Content::make("Increment"), true, [&] {
                            ++counter;
                            return noAlert();
                        })};
    })});
    tapAndSettle("Counter");
    EXPECT_TRUE(ui.exists(byText("Value 0")));
    // Read after the page is open because the provider has by then run for the row and for the
    // opening; only a further run shows the reload. The path is callback, hook, updater, then
    // load, as active is true.
    int before = loads;
    tapAndSettle("Increment");
    EXPECT_TRUE(ui.exists(byText("Value 1"))) << ui.screen();
    EXPECT_GT(loads, before);
}

TEST_F(MenuScreen, APageOpenedAgainShowsTheStateOfThatOpening) {
    int counter = 0;
    showUniversal({Item::menu(Item::Content::make("State"), [&]() -> platform::Task<Items> {
        co_return Items{Item::text(Item::Content::make("Value " + std::to_string(counter))),
                        Item::text(Item::Content::make("Other"))};
    })});
    tapAndSettle("State");
    EXPECT_TRUE(ui.exists(byText("Value 0"))) << ui.screen();
    tapAndSettle("Menu");
    counter = 5;  // changed while the page is closed, with no refresh
    // The loads so far saw counter at 0, and without a hook call nothing reloads the closed page.
    // The 5 can come only from the load that this opening starts.
    tapAndSettle("State");
    EXPECT_TRUE(ui.exists(byText("Value 5"))) << ui.screen();
    EXPECT_FALSE(ui.exists(byText("Value 0")));
}

}  // namespace
}  // namespace secretmenu

namespace secretmenu {
namespace {

TEST_F(MenuScreen, SectionsAndTextRowsShowTheirTextsAndReloadOnARefresh) {
    int loads = 0;
    showUniversal({Item::section(Item::Content::make("Empty section"), itemsNow({})),
                   Item::section(Item::Content::make("Ids", "🪪"),
                                 [&]() -> platform::Task<Items> {
                                     ++loads;
                                     co_return Items{Item::text(Item::Content::make("Device", std::nullopt, "")),
                                                     Item::text(Item::Content::make("Vendor", "🏷", "abc-123"))};
                                 }),
                   Item::action(Item::Content::make("Refresh"), true, [] { return noAlert(); })});
    EXPECT_TRUE(ui.exists(byText("Empty section")));
    EXPECT_TRUE(ui.exists(byText("🪪 Ids")));
    EXPECT_TRUE(ui.exists(byText("🏷 Vendor")));
    EXPECT_TRUE(ui.exists(byText("abc-123")));
    EXPECT_EQ(loads, 1);
    tapAndSettle("Refresh");
    // Exactly one more load: the Universal section reloads as well, but gives back items with the
    // same ids, so this section keeps its model and no second one starts its own load.
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(ui.exists(byText("Device")));
    EXPECT_FALSE(ui.exists(byText("In progress")));  // indicators hide once loaded
}

}  // namespace
}  // namespace secretmenu

namespace secretmenu {
namespace {

TEST_F(MenuScreen, AnExploredRecordOpensOnePageOfItsFieldsInDeclarationOrder) {
    showUniversal({Item::explored(Item::Content::make("Flags", "🚩", "not shown"), Flags{42, true})});
    EXPECT_TRUE(ui.exists(byText("🚩 Flags")));
    EXPECT_FALSE(ui.exists(byText("not shown"))) << "the record's page row has no subtitle";
    tapAndSettle("🚩 Flags");
    // Positions in the screen text stand for the order of the rows, which follows the calls in
    // exploreFields. The values checked below are the rows' subtitles, made by reflectedRows from
    // debugDescription.
    auto screen = ui.screen();
    auto count = screen.find("count"), enabled = screen.find("enabled"), unlabeled = screen.find("NO_LABEL");
    ASSERT_NE(count, std::string::npos) << screen;
    EXPECT_LT(count, enabled);
    EXPECT_LT(enabled, unlabeled);
    EXPECT_TRUE(ui.exists(byText("42")));
    EXPECT_TRUE(ui.exists(byText("true")));
    EXPECT_TRUE(ui.exists(byText("7")));
}

// Three outcomes side by side: SelfShown has a field, but its own item wins; the enum becomes text
// and keeps its subtitle; Wrapper opens a page. With {1, 2} the inner page has two rows, numbered
// from 0.
TEST_F(MenuScreen, ExploredValuesPreferTheirOwnRowElseFallBackToText) {
    showUniversal({Item::explored(Item::Content::make("Own"), SelfShown{}),
                   Item::explored(Item::Content::make("Mode", "⚙️", "the mode"), Mode::slow),
                   Item::explored(Item::Content::make("Wrapped"), Wrapper{{1, 2}})});
    EXPECT_TRUE(ui.exists(byText("shown by itself")));
    EXPECT_TRUE(ui.exists(byText("⚙️ Mode")));
    EXPECT_TRUE(ui.exists(byText("the mode")));
    // One field: the page is that field's row, here the array's own page row.
    tapAndSettle("Wrapped");
    tapAndSettle("numbers");
    EXPECT_TRUE(ui.exists(byText("numbers[0]"))) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("numbers[1]")));
}

}  // namespace
}  // namespace secretmenu
