// The animation view over rlottie, which the view opens on its first
// animation: facts of the file, the drawn frame, and a reload under the same
// name that must show the new file (not the library's cached first one).
#include <gmock/gmock.h>

#include "QuorvoUI/LottieAnimationView.hpp"
#include "UITestFixture.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/ScreenAudit.hpp"

namespace quorvo::ui::test {
namespace {

// A red 10 x 10 square centred at (5, 5), or (with `opacity` 0) the same square drawn
// invisible.
std::string animation(int frames, int side, int opacity = 100) {
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":)" + std::to_string(frames) + R"(,"w":)" + std::to_string(side) +
           R"(,"h":)" + std::to_string(side) +
           R"(,"layers":[{"ty":4,"ind":1,"ip":0,"op":)" + std::to_string(frames) +
           R"(,"st":0,"ks":{},"shapes":[{"ty":"rc","p":{"a":0,"k":[5,5]},"s":{"a":0,"k":[10,10]},"r":{"a":0,"k":0}},)"
           R"({"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":)" + std::to_string(opacity) + R"(}}]}]})";
}

TEST(LottieAnimationView, LoadsDrawsAndReloadsTheSameNameWithTheNewFile) {
    platform::test::World world;
    auto view = std::make_shared<LottieAnimationView>();
    view->shouldRasterizeWhenIdle = true;
    ASSERT_TRUE(view->loadFromData(animation(60, 20), "intro"));
    EXPECT_EQ(view->totalFrames(), 60u);
    EXPECT_DOUBLE_EQ(view->frameRate(), 30);
    EXPECT_NEAR(view->duration(), 2, 0.05);
    ASSERT_TRUE(view->currentImage().has_value());
    EXPECT_EQ(view->framesDrawn(), 1u);

    ASSERT_TRUE(view->loadFromData(animation(90, 20), "intro"));
    EXPECT_EQ(view->totalFrames(), 90u) << "a reload under the same name reads the new file";

    EXPECT_FALSE(view->loadFromData("{not json", "broken"));
    EXPECT_FALSE(view->hasAnimation());
    EXPECT_EQ(view->totalFrames(), 0u);
}

using AnimationOnScreen = KitScreenTest;

// What a person sees of an animation view: its frame in the picture of the
// screen, and, where it draws nothing, a missing image in the audit.
TEST_F(AnimationOnScreen, APictureShowsTheFrameAndTheAuditFindsViewsThatDrawNothing) {
    screen->view()->setBackgroundColor(platform::ui::Color::white());
    auto drawn = place(std::make_shared<LottieAnimationView>(), {0, 100, 100, 100}, "drawn");
    auto broken = place(std::make_shared<LottieAnimationView>(), {0, 220, 100, 100}, "broken");
    auto blank = place(std::make_shared<LottieAnimationView>(), {0, 340, 100, 100}, "blank");
    auto idle = place(std::make_shared<LottieAnimationView>(), {0, 460, 100, 100}, "idle");
    auto waiting = place(std::make_shared<LottieAnimationView>(), {0, 580, 100, 100}, "waiting");
    for (auto* view : {drawn.get(), blank.get(), idle.get()}) view->shouldRasterizeWhenIdle = view != idle.get();
    ASSERT_TRUE(drawn->loadFromData(animation(30, 20), "drawn"));
    EXPECT_FALSE(broken->loadFromData("{not json", "broken"));
    ASSERT_TRUE(blank->loadFromData(animation(30, 20, 0), "blank"));
    ASSERT_TRUE(idle->loadFromData(animation(30, 20), "idle"));
    screen->view()->layoutIfNeeded();

    // The square (centred at 5, 5, 10 wide) fills the top left quarter.
    const auto picture = platform::screenshot::drawScreen();
    EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, {5, 105, 40, 40}, platform::ui::Color{1, 0, 0}), 0);
    EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, {30, 370, 40, 40}, platform::ui::Color::white()), 0)
        << "the blank frame leaves the screen's white";

    std::vector<std::string> found;
    for (const auto& f : ui.audit()) {
        if (f.issue == platform::ui::test::AuditIssue::missingImage) found.push_back(f.identifier + ": " + f.detail);
    }
    EXPECT_THAT(found, ::testing::ElementsAre("broken: no animation \"broken\" (missing or does not parse)",
                                              "blank: frame 0 of \"blank\" draws nothing",
                                              "idle: the animation \"idle\" has no frame drawn"));
    // Played, the idle view shows its frame; the one given no animation yet
    // waits for it.
    idle->play();
    for (const auto& f : ui.audit()) EXPECT_NE(f.identifier, "idle") << f.description();
    EXPECT_THAT(screen->view()->dump(), ::testing::HasSubstr("#drawn animation=\"drawn\" frame="));
}

}  // namespace
}  // namespace quorvo::ui::test
