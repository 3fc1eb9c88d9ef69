// The animation view over rlottie, which the view opens on its first
// animation: facts of the file, the drawn frame, and a reload under the same
// name that must show the new file (not the library's cached first one).
#include <gtest/gtest.h>

#include "QuorvoUI/LottieAnimationView.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::ui::test {
namespace {

std::string animation(int frames, int side) {
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":)" + std::to_string(frames) + R"(,"w":)" + std::to_string(side) +
           R"(,"h":)" + std::to_string(side) +
           R"(,"layers":[{"ty":4,"ind":1,"ip":0,"op":)" + std::to_string(frames) +
           R"(,"st":0,"ks":{},"shapes":[{"ty":"rc","p":{"a":0,"k":[5,5]},"s":{"a":0,"k":[10,10]},"r":{"a":0,"k":0}},)"
           R"({"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}}]}]})";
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

}  // namespace
}  // namespace quorvo::ui::test
