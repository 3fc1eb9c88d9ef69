/*
 * Builds small declarative pages, hosts them in a window and checks the view tree that results.
 * The tests share one fixture, whose driver finds views by text or identifier, taps them and
 * audits the screen. The usual order is to show a page, settle, act, settle again and only then
 * look, since a query made earlier could meet the tree from before the change. Layout tests
 * compare frames, while state tests read the number in a counter's text.
 */
#include <gtest/gtest.h>

#include "platform/swiftui/HostingController.hpp"
#include "platform/swiftui/Views.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"

using platform::ui::test::byText;

namespace platform::swiftui {
namespace {

// Its text carries the stored number, so a test can read the state straight from the screen. The
// button's closure holds its own copy of the state handle, because it runs after body has
// returned.
struct Counter {
    AnyView body(Context& ctx) const {
        auto count = ctx.state<int>("count", 0);
        return VStack{HorizontalAlignment::leading,
                      {Text{"Count " + std::to_string(count.get())},
                       Button{"Add", [count] { count.set(count.get() + 1); }}}};
    }
};

// The query starts as non-empty text, so the contrast audit measures typed text and not just the
// placeholder.
struct SearchPage {
    AnyView body(Context& ctx) const {
        auto query = ctx.state<std::string>("query", "Dana");
        return VStack{HorizontalAlignment::leading,
                      {Frame{TextField{"Search", query.binding(), false, false}, 8, 8, 8, 8, std::nullopt, true, 8},
                       Text{"Results"}}};
    }
};

// The link and the stored flag share one binding, which starts false, so the root list shows
// first. The two bar titles differ, which lets a test find the back button by the root's title.
struct Pages {
    AnyView body(Context& ctx) const {
        auto open = ctx.state<bool>("open", false);
        return NavigationStack{NavigationBar{
            List{{NavigationLink{open.binding(), Text{"Details"},
                                 [] { return AnyView(NavigationBar{Counter{}, std::string("Inner")}); }}}},
            std::string("Root")}};
    }
};

class DeclarativeLayer : public ::testing::Test {
protected:
    // Every call makes a new window and a new hosting controller, so nothing pushed or counted in
    // an earlier call carries over.
    void show(AnyView view) {
        window = std::make_shared<ui::Window>();
        window->setRootViewController(std::make_shared<HostingController>(std::move(view)));
        window->makeKeyAndVisible();
        ui.settle();
    }
    // Declared first, so it is constructed before the driver and the window and destroyed after
    // both.
    test::World world;
    ui::test::Driver ui;
    std::shared_ptr<ui::Window> window;
};

TEST_F(DeclarativeLayer, PagesTakeTheBackgroundAndTextsOfTheirAppearance) {
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == ui::UserInterfaceStyle::dark ? "dark" : "light");
        // A typed search on its grey field reads too.
        window = std::make_shared<ui::Window>();
        window->setOverrideUserInterfaceStyle(style);
        window->setRootViewController(std::make_shared<HostingController>(AnyView(SearchPage{})));
        window->makeKeyAndVisible();
        ui.settle();
        for (const auto& f : ui.audit()) EXPECT_NE(f.issue, ui::test::AuditIssue::contrast) << f.description();

        window = std::make_shared<ui::Window>();
        window->setOverrideUserInterfaceStyle(style);
        window->setRootViewController(std::make_shared<HostingController>(AnyView(Pages{})));
        window->makeKeyAndVisible();
        ui.settle();
        // The bar's title and the rows' texts read on the page.
        std::vector<std::string> contrast;
        for (const auto& f : ui.audit())
            if (f.issue == ui::test::AuditIssue::contrast) contrast.push_back(f.description());
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on an empty vector.
        EXPECT_TRUE(contrast.empty()) << contrast.front();
        // The search starts at the label itself and climbs to the nearest view that has a
        // background colour, which is the one the text is drawn over.
        const ui::View* page = &ui.element(byText("Details"));
        while (page && !page->backgroundColor()) page = page->superview();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(*page->backgroundColor(),
                  style == ui::UserInterfaceStyle::dark ? ui::Color::black() : ui::Color::white());
    }
}

TEST_F(DeclarativeLayer, AListsRowsAreAtLeast44HighAndAButtonFillsItsRow) {
    show(List{{Text{"Inspector"},
                Overlay{AccessibilityIdentifier{Button{"Open Inspector", [] {}}, "open"}, Text{""}}}});
    const auto& button = ui.element(ui::test::byId("open"));
    EXPECT_GE(button.frame().height(), 44) << ui.screen();
    for (const auto& f : ui.audit()) EXPECT_NE(f.issue, ui::test::AuditIssue::small) << f.description();
}

TEST_F(DeclarativeLayer, StateSurvivesRendersOfTheSameIdentity) {
    show(Counter{});
    ui.tap(byText("Add"));
    ui.settle();
    ui.tap(byText("Add"));
    ui.settle();
    // Two taps are needed: if a render dropped the state, the second tap would count from 0 again
    // and show 1.
    EXPECT_TRUE(ui.exists(byText("Count 2"))) << ui.screen();
}

TEST_F(DeclarativeLayer, LinksPushAndBackPopsAndForgetsThePageState) {
    show(Pages{});
    ui.tap(byText("Details"));
    ui.settle();
    ui.tap(byText("Add"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byText("Count 1"))) << ui.screen();
    ui.tap(byText("Root"));  // the back button
    ui.settle();
    EXPECT_FALSE(ui.exists(byText("Count 1"))) << ui.screen();
    ui.tap(byText("Details"));
    ui.settle();
    // The second visit must start again at 0; a 1 here would mean that the popped page's state had
    // outlived it.
    EXPECT_TRUE(ui.exists(byText("Count 0"))) << ui.screen();
}

}  // namespace
}  // namespace platform::swiftui

namespace platform::swiftui {
namespace {

TEST_F(DeclarativeLayer, OnAppearRunsEachTimeTheContentComesOnScreenNotOnRenders) {
    int appeared = 0;
    auto controller = std::make_shared<HostingController>(AnyView(OnAppear{Counter{}, [&] { ++appeared; }}));
    // Loading the view renders the content with no window around it, which must not count as
    // appearing.
    controller->loadViewIfNeeded();
    EXPECT_EQ(appeared, 0) << "rendered off screen";
    window = std::make_shared<ui::Window>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    ui.settle();
    EXPECT_EQ(appeared, 1);
    ui.tap(ui::test::byText("Add"));
    ui.settle();
    // The tap changes the counter's state and so renders the content again while it stays on
    // screen; the count must not move.
    EXPECT_EQ(appeared, 1);
    // Swapping in another root takes the content off screen, and putting the same controller back
    // makes the second appearance.
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->setRootViewController(controller);
    ui.settle();
    EXPECT_EQ(appeared, 2);
}

TEST_F(DeclarativeLayer, AnOverlayIsSizedByItsContentNotByWhatIsBehindIt) {
    // At 600 high, this view would push the next text far below the limit of 100 if the overlay
    // took its height.
    AnyView tall = UIViewRepresentable{[] { return std::make_shared<ui::View>(ui::Rect{0, 0, 300, 600}); },
                                       [](ui::View&) {}};
    show(VStack{HorizontalAlignment::leading, {Overlay{Text{"Row"}, tall, true}, Text{"Next"}}});
    EXPECT_LT(ui.element(byText("Next")).frame().minY(), 100) << ui.screen();
}

TEST_F(DeclarativeLayer, AListInAStackTakesTheHeightLeftByItsSiblings) {
    show(VStack{HorizontalAlignment::leading, {Text{"Header"}, List{{Text{"One row"}}}}});
    const auto& row = ui.element(byText("One row"));
    const ui::View* list = row.superview();
    while (list && !dynamic_cast<const ui::ScrollView*>(list)) list = list->superview();
    ASSERT_NE(list, nullptr);
    // A single row needs nowhere near 700, so only a list that fills the remaining height passes.
    EXPECT_GT(list->frame().height(), 700) << ui.screen();
}

TEST_F(DeclarativeLayer, AListTooLongForTheScreenKeepsToTheSpaceLeftAndScrollsToItsLastRow) {
    std::vector<AnyView> rows;
    for (int i = 0; i < 60; ++i) rows.push_back(Text{"Row " + std::to_string(i)});
    show(VStack{HorizontalAlignment::leading, {Text{"Header"}, List{std::move(rows)}}});
    const auto& first = ui.element(byText("Row 0"));
    const ui::View* found = first.superview();
    while (found && !dynamic_cast<const ui::ScrollView*>(found)) found = found->superview();
    ASSERT_NE(found, nullptr);
    const auto& list = dynamic_cast<const ui::ScrollView&>(*found);
    // Converting to a null view gives window coordinates, which can be compared with the window's
    // height however deeply the list is nested.
    EXPECT_LE(list.convert(list.bounds(), nullptr).maxY(), window->bounds().height()) << ui.screen();
    ASSERT_GT(list.contentSize().height, list.bounds().height()) << "the rows scroll";
    // The furthest scroll offset, with the last row clear of the bottom inset. For example,
    // content 2640 high in a list 800 high with an inset of 34 gives 1874.
    const double end = list.contentSize().height - list.bounds().height() + list.adjustedContentInset().bottom;
    ui.scroll(byText("Row 0"), {0, end});
    ui.tap(byText("Row 59"));  // reachable once scrolled
}

TEST_F(DeclarativeLayer, APushedPageStartsBelowTheBarWhetherItIsAStackOrAList) {
    struct Case {
        const char* name;
        std::function<AnyView()> page;
    };
    const Case cases[] = {
        {"stack", [] { return AnyView(VStack{HorizontalAlignment::leading, {Text{"First"}, Text{"Second"}}}); }},
        {"one-row stack", [] { return AnyView(VStack{HorizontalAlignment::leading, {Text{"First"}}}); }},
        {"list", [] { return AnyView(List{{Text{"First"}, Text{"Second"}}}); }},
        {"stack over a list",
         [] { return AnyView(VStack{HorizontalAlignment::leading, {Text{"First"}, List{{Text{"Second"}}}}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A local struct cannot capture the loop variable, so the page builder travels as a member
        // and is handed to the link.
        struct Linked {
            std::function<AnyView()> page;
            AnyView body(Context& ctx) const {
                auto open = ctx.state<bool>("open", false);
                return NavigationStack{
                    NavigationBar{List{{NavigationLink{open.binding(), Text{"Details"}, page}}}, std::string("Root")}};
            }
        };
        show(Linked{c.page});
        ui.tap(byText("Details"));
        ui.settle();
        // After the push this text belongs to the back button, so climbing from it reaches the
        // bar.
        const ui::View* bar = &ui.element(byText("Root"));
        while (bar && !dynamic_cast<const ui::NavigationBar*>(bar)) bar = bar->superview();
        ASSERT_NE(bar, nullptr) << ui.screen();
        // The bar and the label have different parents, so both edges are taken in window
        // coordinates before they are compared.
        const double barBottom = bar->convert(bar->bounds(), nullptr).maxY();
        const auto& first = ui.element(byText("First"));
        const double top = first.convert(first.bounds(), nullptr).minY();
        EXPECT_GE(top, barBottom) << ui.screen();
        // With the bar ending at 100, a top from 100 up to but not including 130 passes.
        EXPECT_LT(top, barBottom + 30) << "a gap as wide as the bar: " << ui.screen();
        ui.tap(byText("First"));  // nothing covers it
    }
}

}  // namespace
}  // namespace platform::swiftui
