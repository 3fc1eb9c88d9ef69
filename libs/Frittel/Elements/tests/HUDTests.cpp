// The HUD hint bubble: frame maths, timing on the platform clock, taps and
// drags through the UI test driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FrittelElements/HUD.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

using namespace std::chrono_literals;
using platform::ui::test::byId;

namespace {

// Compares the four components separately with a tolerance of 1e-9, since expected values built
// from halves and factors such as 335 * 0.038 need not match bit for bit. A failure names the
// component that is off, with `where` appended.
void expectRect(platform::ui::Rect actual, platform::ui::Rect expected, const char* where = "") {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << where;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << where;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << where;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << where;
}

using frittel::HUD;
using platform::ui::Image;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

// Each test gets a fresh 375 by 600 host inside a visible window and one image-and-text HUD over
// it. Tests show or hide the HUD, move the clock with `ui.advance`, then read frame, alpha and
// superview.
class HUDScreen : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the driver, window and views and destroyed after
    // them.
    platform::test::World world;
    platform::ui::test::Driver ui;
    std::shared_ptr<platform::ui::ViewController> root = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::Window> window;
    // Below the window's safe area, so the HUD's own safe-area insets are zero.
    std::shared_ptr<platform::ui::View> host = std::make_shared<platform::ui::View>(Rect{0, 150, 375, 600});
    std::shared_ptr<HUD> hud;

    void SetUp() override {
        window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        host->setLayoutMargins({0, 16, 0, 16});  // a readable width of 343
        root->view()->addSubview(host);
        ui.settle();
        hud = HUD::make(HUD::HudType::imageText, host);
        // The tap and drag tests find the bubble by this identifier.
        hud->setAccessibilityIdentifier("hud");
        hud->label->setText("Saved to your recordings");
        hud->setBackgroundColor(platform::ui::Color::white());
    }

    // Tells whether an appearance is still running: the HUD leaves the host only when its
    // disappearance has finished, so tests check this just before and exactly at the expected end.
    bool attached() const { return hud->superview() == host.get(); }
    // Marks the view first, because `layoutIfNeeded` alone may skip a view that has no layout
    // pending.
    void relayout(HUD& view) {
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }
    // Depends on the current text and image, so read it after setting them. Tests use it in place
    // of a literal height, which would tie them to font metrics.
    double restingHeight() const { return hud->intrinsicContentSize().height; }
};

TEST_F(HUDScreen, TopSlidesInRestsAndSlidesOutOverItsDuration) {
    // The 3 s cover the whole appearance: 0.5 s sliding in, 2 s at rest, 0.5 s sliding out. Each
    // boundary is checked 10 ms before and exactly on it.
    hud->show(HUD::Position::top(), 3.0);
    EXPECT_TRUE(attached());
    const double h = restingHeight();
    const Rect rest{20, 20, 335, h};  // width min(343, 375 - 40)
    ui.advance(490ms);
    EXPECT_EQ(hud->showAnimation->state(), platform::ui::AnimatingState::active);
    ui.advance(10ms);
    EXPECT_EQ(hud->showAnimation->state(), platform::ui::AnimatingState::inactive);
    expectRect(hud->frame(), rest);
    EXPECT_EQ(hud->container->alpha(), 1);

    ui.advance(1990ms);  // resting for 2 s
    expectRect(hud->frame(), rest);
    EXPECT_EQ(hud->container->alpha(), 1);
    // The clock now stands at 2.5 s. Frame and alpha read as their final values as soon as the
    // slide starts, so alpha is already 0 although the HUD stays attached until 3 s.
    ui.advance(10ms);  // sliding out: up by the margin and its height
    expectRect(hud->frame(), (Rect{20, 20 - 20 - h, 335, h}));
    EXPECT_EQ(hud->container->alpha(), 0);
    ui.advance(490ms);
    EXPECT_TRUE(attached());
    ui.advance(10ms);
    EXPECT_FALSE(attached());
}

TEST_F(HUDScreen, TheRestingPlaceAtTheTopKeepsClearOfTheHostsSafeAreaWhereverTheHUDWas) {
    // A host under the status bar: its safe area reaches 47 points into it.
    host->setFrame({0, 0, 375, 600});
    ui.settle();
    const double safeTop = host->safeAreaInsets().top;
    // With a zero inset the expectations below would hold even if the safe area were ignored.
    ASSERT_GT(safeTop, 0);
    const double h = restingHeight();
    hud->show(HUD::Position::top(), 3.0);
    ui.advance(500ms);
    expectRect(hud->frame(), {20, safeTop + 20, 335, h});
    ui.advance(2s);
    expectRect(hud->frame(), {20, safeTop + 20 - 20 - h, 335, h});
    ui.settle();
    // The previous slide-out left the frame above its resting place. The second appearance must
    // rest at the same y, so the place may not be derived from the last frame.
    hud->show(HUD::Position::top(), 3.0);
    ui.advance(500ms);
    expectRect(hud->frame(), {20, safeTop + 20, 335, h});
}

TEST_F(HUDScreen, BottomCentreAndCentreOfPositions) {
    const double h = restingHeight();
    expectRect(hud->frame(HUD::Position::bottom()), (Rect{20, 600 - h - 20, 335, h}));
    expectRect(hud->frame(HUD::Position::center()), (Rect{20, 300 - h / 2, 335, h}));
    auto anchor = std::make_shared<platform::ui::View>(Rect{0, 100, 50, 50});
    auto holder = std::make_shared<platform::ui::View>(Rect{0, 200, 375, 300});
    holder->addSubview(anchor);
    host->addSubview(holder);
    // The anchor's centre is converted to host coordinates: 200 for the holder + 100 for the
    // anchor + 25 for half its height = 325. Only the vertical centre counts; x stays 20.
    expectRect(hud->frame(HUD::Position::centerOf(anchor)), (Rect{20, 325 - h / 2, 335, h}));

    // Centre positions fade in and out in place.
    hud->show(HUD::Position::center(), 1.2);
    ui.advance(200ms);
    const Rect rest = hud->frame();
    // A centred HUD keeps its frame while hiding. Alpha reads 0 at once, but removal waits for the
    // 200 ms fade.
    hud->hide();
    expectRect(hud->frame(), rest);
    EXPECT_EQ(hud->container->alpha(), 0);
    ui.advance(200ms);
    EXPECT_FALSE(attached());
}

TEST_F(HUDScreen, WithoutAutoHideItRestsUntilHidden) {
    hud->autoHide = false;
    hud->show(HUD::Position::top(), 3.0);
    ui.advance(60s);
    EXPECT_TRUE(attached());
    EXPECT_EQ(hud->container->alpha(), 1);
    // An explicit hide takes 200 ms, not the 500 ms of the automatic slide-out.
    hud->hide();
    ui.advance(190ms);
    EXPECT_TRUE(attached());
    ui.advance(10ms);
    EXPECT_FALSE(attached());
}

TEST_F(HUDScreen, ShowingAgainStopsTheRunningAnimationsWithoutTheirCompletions) {
    hud->show(HUD::Position::top(), 3.0);
    ui.advance(1s);
    hud->show(HUD::Position::bottom(), 3.0);
    // The second appearance began at 1 s, so it ends at 4 s. This step reaches 3.4 s, which is 2.4
    // s into it and just before its slide-out at 2.5 s, so alpha is still 1.
    ui.advance(2400ms);  // past 3 s, where the first appearance would have ended
    EXPECT_TRUE(attached());
    EXPECT_EQ(hud->container->alpha(), 1);
    ui.advance(590ms);
    EXPECT_TRUE(attached());
    ui.advance(10ms);
    EXPECT_FALSE(attached());
}

// With no earlier position to return to, `hide` falls back to the centre and still runs its 200 ms
// before detaching.
TEST_F(HUDScreen, HideBeforeAnyShowHidesTowardTheCentre) {
    hud->hide();
    EXPECT_TRUE(attached());
    EXPECT_EQ(hud->frame(), hud->frame(HUD::Position::center()));
    ui.advance(200ms);
    EXPECT_FALSE(attached());
}

TEST_F(HUDScreen, APointAnchoredBubbleCarriesAPointerOnTheRightSide) {
    const double h = restingHeight();
    hud->show(HUD::Position::at({100, 300}), 3.0);
    ui.runUntilIdle();
    relayout(*hud);
    expectRect(hud->frame(), (Rect{20, 320, 335, h}));
    // The pointer's side is 3.8 % of the bubble's width, 12.73 points here. Its frame is in bubble
    // coordinates: the point's x of 100 less the bubble's x of 20 gives the centre, 80.
    const double s = 335 * 0.038;
    expectRect(hud->triangleView->frame(), (Rect{80 - s / 2, -s, s, s}));
    ASSERT_TRUE(hud->triangleView->image().has_value());
    const auto* bitmap = hud->triangleView->image()->bitmap();
    ASSERT_NE(bitmap, nullptr);
    // Pixels are stored row by row in four bytes, alpha last: pixel (x, y) has its alpha at (y *
    // width + x) * 4 + 3.
    const auto alphaAt = [&](int x, int y) { return bitmap->rgba[std::size_t((y * bitmap->width + x) * 4 + 3)]; };
    const int mid = bitmap->width / 2;
    EXPECT_EQ(alphaAt(mid, bitmap->height - 1), 255);  // base on the bubble, in its colour
    EXPECT_EQ(alphaAt(mid, 0), 0);                     // tip below the top edge
    EXPECT_EQ(alphaAt(0, bitmap->height / 3), 0);

    // Inverted gravity puts the bubble above the point, so the pointer hangs from its lower edge
    // at y = h and its opaque base moves to the first bitmap row.
    hud->preferredGravity = HUD::Gravity::inverted;
    hud->show(HUD::Position::at({100, 300}), 3.0);
    ui.runUntilIdle();
    relayout(*hud);
    expectRect(hud->frame(), (Rect{20, 300 - 20 - h, 335, h}));
    expectRect(hud->triangleView->frame(), (Rect{80 - s / 2, h, s, s}));
    const auto* inverted = hud->triangleView->image()->bitmap();
    EXPECT_EQ(inverted->rgba[std::size_t((0 * inverted->width + mid) * 4 + 3)], 255);
    EXPECT_EQ(inverted->rgba[std::size_t(((inverted->height - 1) * inverted->width + mid) * 4 + 3)], 0);

    // A later appearance elsewhere keeps the pointer it had.
    const auto pointer = hud->triangleView->frame();
    hud->show(HUD::Position::top(), 3.0);
    ui.runUntilIdle();
    relayout(*hud);
    expectRect(hud->triangleView->frame(), pointer);
    EXPECT_EQ(hud->triangleView->alpha(), 1);
    hud->shouldShowTriangleView = false;
    hud->applyStyle();
    EXPECT_EQ(hud->triangleView->alpha(), 0);
}

TEST_F(HUDScreen, LayoutPlacesImageTextAndButton) {
    hud->imageView->setImage(Image("info", {24, 24}));
    hud->show(HUD::Position::top(), 3.0);
    ui.runUntilIdle();
    relayout(*hud);
    // 10 of padding + 24 of image + 10 of gap = 44; the width is 335 - 44 - 10 = 281.
    EXPECT_EQ(hud->label->frame().origin.x, 44);
    EXPECT_EQ(hud->label->frame().size.width, 281);
    EXPECT_EQ(hud->imageView->frame().origin.x, 10);
    EXPECT_EQ(hud->intrinsicContentSize().height, std::max(20 + 24.0, 20 + hud->label->intrinsicContentSize().height));

    auto withButton = HUD::make(HUD::HudType::textButton, host);
    withButton->button->setTitle("Undo");
    withButton->label->setText("Deleted");
    withButton->show(HUD::Position::bottom(), 3.0);
    ui.runUntilIdle();
    relayout(*withButton);
    const Size b = withButton->button->intrinsicContentSize();
    EXPECT_EQ(withButton->label->frame().origin.x, 10);
    // The 30 points taken off are left padding, gap and right padding. A button 50 wide would give
    // a label from 10 to 265 and a button from 275 to 325.
    EXPECT_EQ(withButton->label->frame().size.width, 335 - 10 - b.width - 20);
    EXPECT_EQ(withButton->button->frame().origin.x, 335 - b.width - 10);
    EXPECT_EQ(withButton->container->layer().shadowOpacity, 0.25f);
}

TEST_F(HUDScreen, ATapReportsAndHides) {
    int taps = 0, dismissals = 0;
    hud->didTap = [&] { ++taps; };
    hud->didDismiss = [&] { ++dismissals; };
    hud->show(HUD::Position::top(), 3.0);
    ui.advance(500ms);
    ui.tap(byId("hud"));
    EXPECT_EQ(taps, 1);
    ui.advance(200ms);
    EXPECT_FALSE(attached());
    // A tap hides the HUD but does not count as a dismissal; the drag test below covers the case
    // where `didDismiss` is called.
    EXPECT_EQ(dismissals, 0);
}

TEST_F(HUDScreen, ADragScrubsTheDisappearanceAndDismisses) {
    int taps = 0, dismissals = 0;
    hud->didTap = [&] { ++taps; };
    hud->didDismiss = [&] { ++dismissals; };
    hud->show(HUD::Position::top(), 3.0);
    ui.advance(1s);
    ui.pan(byId("hud"), 0, -30, 10);
    // The drag drives the hide animation directly: 30 points upward leave it at 0.3. The remaining
    // 0.7 of 0.5 s is 350 ms, hence the steps of 340 and 10 ms.
    EXPECT_DOUBLE_EQ(hud->hideAnimation->fractionComplete(), 0.3);
    // Released after 30 points: the rest of the 0.5 s disappearance runs.
    ui.advance(340ms);
    EXPECT_TRUE(attached());
    EXPECT_EQ(dismissals, 0);
    ui.advance(10ms);
    EXPECT_FALSE(attached());
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(taps, 0);  // the drag's touches are not a tap
}

TEST_F(HUDScreen, WithoutAHostTheFrameIsZero) {
    // A provider that yields no view makes the frame zero and leaves the HUD unattached after
    // `show`.
    auto lonely = HUD::make(HUD::HudType::imageText, HUD::ViewProvider([] { return nullptr; }));
    EXPECT_EQ(lonely->frame(HUD::Position::top()), Rect{});
    lonely->show(HUD::Position::top(), 1.0);
    EXPECT_EQ(lonely->superview(), nullptr);
    ui.settle();

    auto keyed = HUD::makeInKeyWindow(HUD::HudType::imageText);
    keyed->show(HUD::Position::center(), 1.0);
    // The superview is the window itself, not the root controller's view; `SetUp` made that window
    // key.
    EXPECT_EQ(keyed->superview(), window.get());
    EXPECT_THROW(HUD::fromCoder(), platform::FatalError);
}

// `<` holds when either side is smaller: 1 < 2 in the first case, 3 < 5 in the second. Two sizes
// can each be less than the other, so this is no ordering for sorting or map keys.
TEST(SizeComparison, EitherSideSmallerIsLess) {
    using frittel::operator<;
    using frittel::operator>=;
    EXPECT_TRUE((Size{1, 5} < Size{2, 3}));
    EXPECT_TRUE((Size{2, 3} < Size{1, 5}));
    EXPECT_FALSE((Size{2, 3} < Size{2, 3}));
    EXPECT_TRUE((Size{2, 3} >= Size{2, 3}));
}

}  // namespace
