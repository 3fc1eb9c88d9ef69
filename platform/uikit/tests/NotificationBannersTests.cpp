// The system's notification banner: drawn over the app's screen at its top,
// opened by a tap, put away by a swipe up or by the clock, one at a time,
// its texts cut where they do not fit.
#include <gtest/gtest.h>

#include "UITestSupport.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/NotificationBanners.hpp"

using namespace uitest;

namespace {

// Puts a window with one button near the top of the screen and then installs the banners, so each
// test can post a banner over a live control. Taps on the button are counted in `topTaps`, and
// each opened banner adds its id to `opened`; comparing the two tells which of them received a
// touch.
class Banners : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        auto screen = std::make_shared<ViewController>();
        screen->view()->setBackgroundColor(Color::white());
        top = std::make_shared<Button>();
        top->setTitle("Edit");
        top->setAccessibilityIdentifier("topButton");
        // The button spans y 70 to 114, so its middle is at 92. The first test relies on the
        // banner reaching below that point.
        top->setFrame({300, 70, 80, 44});
        top->addTarget([this](Control&) { ++topTaps; }, ControlEvent::touchUpInside);
        screen->view()->addSubview(top);
        window = show(screen);
        NotificationBanners::install();
    }

    bool post(std::string id, std::string title, std::string subtitle = "", std::string body = "") {
        // `id` is copied into both arguments while the other texts are moved. The order in which
        // arguments are evaluated is unspecified, so moving `id` into one could leave the other
        // with an emptied string. The result is that of show(): false when the banner was not
        // accepted.
        return NotificationBanners::show({id, std::move(title), std::move(subtitle), std::move(body)},
                                         [this, id] { opened.push_back(id); });
    }
    // The cast is to a reference, so an element that is not a Label throws std::bad_cast and
    // cannot be misread.
    Label& label(std::string_view id) { return dynamic_cast<Label&>(ui.element(byId(id))); }

    std::shared_ptr<Window> window;
    std::shared_ptr<Button> top;
    int topTaps = 0;
    // Ids in the order their callbacks ran. Banners that time out, are swiped away or are
    // withdrawn must add nothing.
    std::vector<std::string> opened;
};

TEST_F(Banners, ABannerShowsOverTheScreenAndATapOnItOpensItAndNotWhatLiesUnder) {
    ASSERT_TRUE(post("n1", "New recording is ready", "Call with Ann", "Tap to listen."));
    ui.runUntilIdle();
    ASSERT_TRUE(ui.exists(byId("NotificationBanner"))) << ui.screen();
    EXPECT_EQ(ui.text(byId("NotificationBannerTitle")), "New recording is ready");
    EXPECT_EQ(ui.text(byId("NotificationBannerSubtitle")), "Call with Ann");
    EXPECT_EQ(ui.text(byId("NotificationBannerBody")), "Tap to listen.");
    EXPECT_EQ(ui.text(byId("NotificationBannerTime")), "now");
    EXPECT_FALSE(ui.text(byId("NotificationBannerApp")).empty());
    EXPECT_TRUE(ui.exists(byId("NotificationBannerIcon")));
    // At the top, below the status bar, inside the screen's margins, in front
    // of the app's window and not its key window.
    auto& banner = ui.element(byId("NotificationBanner"));
    const Point origin = banner.window()->frame().origin;
    // Converting to nullptr gives coordinates within the banner's own window. Adding that window's
    // origin turns them into screen coordinates, which is what the margins below are measured in.
    const Rect frame = banner.convert(banner.bounds(), nullptr).offsetBy(origin.x, origin.y);
    const Rect screen = Screen::bounds();
    EXPECT_EQ(frame.minX(), 8);
    EXPECT_EQ(frame.maxX(), screen.size.width - 8);
    EXPECT_EQ(frame.minY(), Screen::safeAreaInsets().top + 4);
    EXPECT_GT(frame.maxY(), top->convert(top->bounds(), nullptr).midY()) << "the banner covers the button";
    EXPECT_EQ(Window::keyWindow(), window.get());
    // The driver refuses to tap an element that something else covers, so the exception itself
    // shows that the banner lies in front.
    EXPECT_THROW(ui.tap(byId("topButton")), platform::ui::test::DriverError) << "covered by the banner";

    ui.tap(byId("NotificationBanner"));
    ui.runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{"n1"});
    // The tap ends at the banner and is not passed on to the button below.
    EXPECT_EQ(topTaps, 0);
    EXPECT_FALSE(ui.exists(byId("NotificationBanner")));
    EXPECT_FALSE(NotificationBanners::shown());
    // What lay under it takes touches again.
    ui.tap(byId("topButton"));
    EXPECT_EQ(topTaps, 1);
}

TEST_F(Banners, ABannerGoesAfterItsSecondsOrASwipeUpWithoutOpening) {
    post("n1", "First");
    ui.runUntilIdle();
    // The two steps bracket the display time: the banner is still up after 4900 ms and gone after
    // 5100 ms.
    ui.advance(std::chrono::milliseconds(4900));
    EXPECT_TRUE(ui.exists(byId("NotificationBanner")));
    ui.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(ui.exists(byId("NotificationBanner"))) << ui.screen();

    post("n2", "Second");
    ui.runUntilIdle();
    ui.swipe(byId("NotificationBanner"), SwipeDirection::up);
    ui.runUntilIdle();
    EXPECT_FALSE(ui.exists(byId("NotificationBanner")));
    // Its timer, left behind, takes no later banner away early.
    post("n3", "Third");
    ui.advance(std::chrono::seconds(4));
    EXPECT_EQ(ui.text(byId("NotificationBannerTitle")), "Third");
    EXPECT_TRUE(opened.empty());
}

TEST_F(Banners, BannersQueueOneBehindAnotherAndOfAFloodTheLatestWait) {
    // Every post is accepted, even those later pushed out of the queue, so true does not promise
    // that a banner will ever be seen.
    for (int i = 1; i <= 50; ++i) EXPECT_TRUE(post("n" + std::to_string(i), "Call " + std::to_string(i)));
    ui.runUntilIdle();
    EXPECT_EQ(ui.text(byId("NotificationBannerTitle")), "Call 1");
    EXPECT_EQ(NotificationBanners::waiting(), NotificationBanners::maxWaiting);
    std::vector<std::string> seen;
    // Each turn notes the banner on show and lets its five seconds run out, which brings up the
    // next. The loop ends when the queue is empty.
    while (auto shown = NotificationBanners::shown()) {
        seen.push_back(shown->title);
        ui.advance(std::chrono::seconds(5));
    }
    // Call 1 is already showing and is not displaced. The other 49 compete for the waiting places,
    // older ones give way to newer, and the last four, 47 to 50, remain in the order they were
    // posted.
    EXPECT_EQ(seen, (std::vector<std::string>{"Call 1", "Call 47", "Call 48", "Call 49", "Call 50"}));
    EXPECT_FALSE(ui.exists(byId("NotificationBanner")));
}

TEST_F(Banners, TextsAreCutToTheirLinesAndRightToLeftTextReadsFromTheRight) {
    post("long", std::string(5000, 'W'), "", std::string(3000, 'x'));
    ui.runUntilIdle();
    const auto title = label("NotificationBannerTitle").visibleLines();
    ASSERT_EQ(title.size(), 1u);
    EXPECT_LT(title[0].size(), 60u) << "cut to the banner's width";
    // The body may wrap, but only to four lines, so 3000 characters cannot push the banner down
    // the screen.
    EXPECT_EQ(label("NotificationBannerBody").visibleLines().size(), 4u);
    EXPECT_LT(ui.element(byId("NotificationBanner")).frame().size.height, 200);
    EXPECT_FALSE(ui.exists(byId("NotificationBannerSubtitle"))) << "an empty subtitle is hidden";
    EXPECT_EQ(ui.element(byId("NotificationBannerBody")).frame().minY(),
              ui.element(byId("NotificationBannerTitle")).frame().maxY() + 2)
        << "and takes no room";
    ui.swipe(byId("NotificationBanner"), SwipeDirection::up);
    ui.runUntilIdle();

    post("rtl", "\u05D4\u05E7\u05DC\u05D8\u05D4 \u05D7\u05D3\u05E9\u05D4", "", "Call with \u05D3\u05E0\u05D4");
    ui.runUntilIdle();
    // Each label is aligned by its own text. The title is all Hebrew and goes right; the body
    // starts with Latin letters, and the Hebrew name further on does not turn it.
    EXPECT_EQ(label("NotificationBannerTitle").textAlignment, TextAlignment::right);
    EXPECT_EQ(label("NotificationBannerBody").textAlignment, TextAlignment::left);
}

TEST_F(Banners, NothingShowsWithoutTextOrBeforeInstallingAndAWithdrawnOneGoes) {
    // Title, subtitle and body are all empty here, so the banner is refused and nothing is queued.
    EXPECT_FALSE(post("empty", ""));
    EXPECT_FALSE(NotificationBanners::shown());
    post("a", "A");
    post("b", "B");
    post("c", "C");
    // "b" is taken out while it waits behind "a", and then "a" itself goes. That leaves "c" as the
    // next in line, so a withdrawn banner must not come up later.
    NotificationBanners::withdraw("b");
    NotificationBanners::withdraw("a");
    ui.runUntilIdle();
    EXPECT_EQ(ui.text(byId("NotificationBannerTitle")), "C");
    NotificationBanners::withdrawAll();
    // There is no wait after withdrawAll: the banner has to be gone by the time the call returns.
    EXPECT_FALSE(ui.exists(byId("NotificationBanner")));
    EXPECT_TRUE(opened.empty());
}

TEST_F(Banners, TheAuditSeesTheBannerButNotWhatItCoversForItsSeconds) {
    post("n1", "New recording is ready", "", "Your call is in your library.");
    ui.runUntilIdle();
    EXPECT_TRUE(ui.audit().empty()) << "the app's button under it is not the app's fault";
    // Only one banner shows at a time, so the first must leave before the audit can look at the
    // second.
    ui.swipe(byId("NotificationBanner"), SwipeDirection::up);
    ui.runUntilIdle();
    post("n2", std::string(300, 'W'));
    ui.runUntilIdle();
    const auto findings = ui.audit();
    // 300 wide letters do not fit on the title's single line, so the audit reports the banner's
    // own text as clipped. The covered button still adds no finding.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].identifier, "NotificationBannerTitle");
    EXPECT_EQ(findings[0].issue, platform::ui::test::AuditIssue::clipped);
}

// Uses a bare world and not the fixture, whose SetUp would install the banners. When run after the
// tests above in one process, it also needs their installation to have ended with them.
TEST(BannersUninstalled, ShowNothing) {
    platform::test::World world;
    EXPECT_FALSE(NotificationBanners::isInstalled());
    EXPECT_FALSE(NotificationBanners::show({"n", "Title", "", ""}, [] {}));
}

}  // namespace
