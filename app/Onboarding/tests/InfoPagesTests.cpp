// The onboarding's introduction pages: which pages, the dots, forward and
// skip, and the animations played from the app's Lottie files on virtual
// time.
#include <gtest/gtest.h>

#include "OnboardingTestSupport.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoOnboarding/OnboardingInfoViewController.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/core/Console.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/Window.hpp"

using namespace quorvo::onboarding;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;
using platform::PropertyList;

namespace {

class InfoPages : public test::OnboardingScreenTest {
protected:
    std::shared_ptr<OnboardingInfoViewController> open() {
        screen = std::make_shared<OnboardingInfoViewController>();
        screen->viewModel = std::make_shared<OnboardingInfoViewModel>();
        screen->viewModel->onNextStep.subscribe([this](const auto&) { ++ended; }).disposed(bag);
        auto navigation = std::make_shared<quorvo::ui::BaseNavigationController>();
        navigation->setViewControllers({screen}, false);
        window = show(navigation);
        ui.settle();
        return screen;
    }
    /// Which dots are lit ("1100" for the first two of four).
    std::string dots() {
        std::string lit;
        for (const auto& dot : screen->pageControlStackView().arrangedSubviews()) {
            lit += dot->backgroundColor() == quorvo::ui::colorFromHex("C4C4C4") ? '1' : '0';
        }
        return lit;
    }
    long page() {
        const auto visible = screen->collectionView().indexPathsForVisibleItems();
        return visible.empty() ? -1 : visible.front().row;
    }

    std::shared_ptr<OnboardingInfoViewController> screen;
    std::shared_ptr<ui::Window> window;
    platform::rx::DisposeBag bag;
    int ended = 0;
};

TEST_F(InfoPages, TheAutomaticRecordingPageFollowsTheRemoteFlagElseTheAvailability) {
    // No account phone number here: automatic recording is not available.
    ASSERT_FALSE(quorvo::managers::SettingsManager::shared()->isAutomaticCallRecordingAvailable());
    const struct Case {
        const char* name;
        std::optional<PropertyList> flag;
        std::size_t pages;
    } cases[] = {
        {"flag true", PropertyList(true), 5},
        {"flag false", PropertyList(false), 4},
        {"no flag", std::nullopt, 4},
        {"a text", PropertyList("true"), 4},
    };
    for (const auto& c : cases) {
        quorvo::managers::RemoteConfiguration configs;
        if (c.flag) configs.emplace("automatic_call_recording_enabled", *c.flag);
        remote(configs);
        const OnboardingInfoViewModel model;
        ASSERT_EQ(model.models.size(), c.pages) << c.name;
        EXPECT_EQ(model.models[0].animation, "recording");
        EXPECT_EQ(model.models[1].animation, c.pages == 5 ? "acr" : "transcription") << c.name;
        EXPECT_EQ(model.models.back().title, "Keep things in order");
    }
}

TEST_F(InfoPages, ForwardScrollsAndLightsTheDotsUpToThePageThenEndsOnTheLast) {
    remote({{"automatic_call_recording_enabled", PropertyList(true)}});
    open();
    EXPECT_EQ(dots(), "10000");
    EXPECT_EQ(screen->pageControlStackView().frame().size.width, 115);
    for (const char* lit : {"11000", "11100", "11110"}) {
        ui.tap(byId("OnboardingInfoNextButton"));
        ui.settle();
        EXPECT_EQ(dots(), lit);
    }
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(ended, 0);
    ui.tap(byId("OnboardingInfoNextButton"));
    ui.settle();
    ui.tap(byId("OnboardingInfoNextButton"));
    ui.settle();
    EXPECT_EQ(dots(), "11111");
    EXPECT_EQ(ended, 1) << "forward on the last page ends the introduction";
    // Swiping back to page 2 lights dots 1 and 2 only.
    for (int swipe = 0; swipe < 3; ++swipe) {
        ui.pan(byId("OnboardingInfoPages"), 250, 0);
        ui.settle();
    }
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(dots(), "11000");
}

TEST_F(InfoPages, SkipEndsAtOnceWithoutScrolling) {
    open();
    ui.tap(byId("OnboardingInfoSkipButton"));
    ui.settle();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(dots(), "1000");
}

TEST_F(InfoPages, EachPagePlaysItsAnimationHalfASecondAfterItsModel) {
    open();
    auto cell = std::dynamic_pointer_cast<OnboardingInfoCollectionViewCell>(
        screen->collectionView().cellForItem({0, 0}));
    ASSERT_TRUE(cell);
    // A layout pass reloads the pages: the animation restarts 0.5 s later.
    screen->view()->setNeedsLayout();
    screen->view()->layoutIfNeeded();
    EXPECT_FALSE(cell->animationView().isAnimationPlaying());
    EXPECT_TRUE(screen->activityIndicator().isAnimating());
    ui.advance(499ms);
    EXPECT_FALSE(cell->animationView().isAnimationPlaying());
    ui.advance(1ms);
    ASSERT_TRUE(cell->animationView().isAnimationPlaying());
    EXPECT_FALSE(screen->activityIndicator().isAnimating());
    EXPECT_EQ(cell->animationView().animationName(), "recording");
    EXPECT_EQ(cell->titleLabel().text(), "Record any call");
}

// The app's Lottie files: 60 frames at 30 per second, drawn one a tick and
// looped; a file that does not parse plays nothing.
TEST_F(InfoPages, TheAnimationsDrawTheirFramesOnVirtualTime) {
    auto host = std::make_shared<ui::ViewController>();
    window = show(host);
    auto view = std::make_shared<quorvo::ui::LottieAnimationView>();
    view->setFrame({0, 0, 64, 64});
    host->view()->addSubview(view);
    view->loopMode = quorvo::ui::LottieAnimationView::LoopMode::loop;
    for (const char* name : {"recording", "acr", "transcription", "scheduled_calls", "file_management"}) {
        ASSERT_TRUE(view->load(name, *platform::Bundle::main())) << name;
        EXPECT_EQ(view->totalFrames(), 60U) << name;
        EXPECT_EQ(view->frameRate(), 30);
        EXPECT_NEAR(view->duration(), 2, 0.05);
    }
    view->play();
    EXPECT_EQ(view->framesDrawn(), 1U) << "the first frame at once";
    ui.advance(std::chrono::milliseconds(1000) - 1ms);
    EXPECT_EQ(view->currentFrame(), 29U);
    ui.advance(1ms);
    EXPECT_EQ(view->currentFrame(), 30U);
    ui.advance(1s);
    EXPECT_EQ(view->currentFrame(), 0U) << "looped after the 60th frame";
    EXPECT_EQ(view->framesDrawn(), 61U);
    ASSERT_TRUE(view->currentImage());
    EXPECT_EQ(view->currentImage()->size().width, 64);
    view->stop();
    ui.advance(1s);
    EXPECT_EQ(view->framesDrawn(), 61U);

    platform::console::Capture console;
    EXPECT_FALSE(view->loadFromData("{\"v\": \"5.5.2\", \"layers\": 7", "broken"));
    EXPECT_FALSE(view->hasAnimation());
    view->play();
    EXPECT_FALSE(view->isAnimationPlaying());
    EXPECT_TRUE(console.contains("[LottieAnimationView] The animation broken does not parse"));
    EXPECT_FALSE(view->load("no_such_animation", *platform::Bundle::main()));
    EXPECT_TRUE(console.contains("[LottieAnimationView] No animation named no_such_animation"));
}

TEST_F(InfoPages, APlayOnceAnimationStopsOnItsLastFrame) {
    auto view = std::make_shared<quorvo::ui::LottieAnimationView>();
    ASSERT_TRUE(view->load("acr", *platform::Bundle::main()));
    view->play();
    ui.advance(3s);
    EXPECT_EQ(view->currentFrame(), 59U);
    EXPECT_FALSE(view->isAnimationPlaying());
}

// The page's animation is on screen: a picture of the page shows its frame
// (the first page's red dot, drawn to fit the animation's area) above the
// title, and a frame drawn before the view had its size is drawn again at it.
TEST_F(InfoPages, APictureOfThePageShowsItsAnimationFittedToItsArea) {
    open();
    ui.advance(600ms);
    auto cell = std::dynamic_pointer_cast<OnboardingInfoCollectionViewCell>(
        screen->collectionView().cellForItem({0, 0}));
    ASSERT_TRUE(cell);
    auto& animation = cell->animationView();
    ASSERT_TRUE(animation.isAnimationPlaying());
    const ui::Rect area = animation.convert(animation.bounds(), nullptr);
    ASSERT_GT(area.height(), 300);
    const auto picture = platform::screenshot::drawScreen();
    const ui::Color black(0, 0, 0, 1);
    // Near the dot's red (0.91, 0.27, 0.27), far from black.
    const ui::Color red(1, 0.5, 0.5, 1);
    // The dot is centred in the area, and as tall as the area's width lets
    // it be: fitted, not stretched to the area's height.
    const ui::Rect centre{area.midX() - 20, area.midY() - 20, 40, 40};
    EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, centre, red), 0) << "the dot's middle";
    EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, {area.minX(), area.minY(), area.width(), 10}, black), 0)
        << "nothing along the area's top";
    const ui::Rect column{area.midX(), area.minY(), 1, area.height()};
    const double dot = area.height() - platform::screenshot::pixelsUnlike(picture, column, red);
    EXPECT_GT(dot, area.width() * 0.3) << "the dot's height";
    EXPECT_LT(dot, area.width() * 0.7) << "the dot's height";

    // Drawn at the size the view has now, not the file's 120 x 120.
    auto view = std::make_shared<quorvo::ui::LottieAnimationView>();
    view->shouldRasterizeWhenIdle = true;
    ASSERT_TRUE(view->load("recording", *platform::Bundle::main()));
    ASSERT_TRUE(view->layer().contents);
    EXPECT_EQ(view->layer().contents->size().width, 120);
    view->setFrame({0, 0, 200, 100});
    view->layoutIfNeeded();
    ASSERT_TRUE(view->layer().contents);
    EXPECT_EQ(view->layer().contents->size().width, 200);
    EXPECT_EQ(view->layer().contents->size().height, 100);
    EXPECT_FALSE(view->load("no_such_animation", *platform::Bundle::main()));
    EXPECT_FALSE(view->layer().contents) << "a failed load shows no frame";
}

}  // namespace
