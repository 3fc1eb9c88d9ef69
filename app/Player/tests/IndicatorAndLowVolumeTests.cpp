// The playing indicator's rest and swing on the next main-queue turn, and
// the low-volume strip's message cycle on virtual time.
#include <gmock/gmock.h>

#include "PlayerTestSupport.hpp"
#include "QuorvoPlayer/LowVolumeView.hpp"
#include "QuorvoPlayer/PlayingIndicatorView.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/AnimationOptions.hpp"

namespace quorvo::player::test {
namespace {

using namespace platform::ui;

TEST_F(PlayerTest, ThePlayingIndicatorRestsAtATenthAndSwingsFromTheNextMainTurn) {
    // The view is 40 points high, which makes the resting height of each bar 40 / 10 = 4.
    auto indicator = place(std::make_shared<PlayingIndicatorView>(Rect{0, 0, 20, 40}), {0, 100, 20, 40}, "indicator");
    const auto heights = [&] {
        return std::vector<double>{indicator->firstViewHeightConstraint->constant(),
                                   indicator->secondViewHeightConstraint->constant(),
                                   indicator->thirdViewHeightConstraint->constant()};
    };
    EXPECT_EQ(heights(), (std::vector<double>{4, 4, 4}));
    EXPECT_DOUBLE_EQ(indicator->firstView->layer().cornerRadius(), 1.4);
    // The log is shared and keeps growing, so it is emptied before records are counted.
    AnimationLog::clear();
    indicator->stopAnimating();
    EXPECT_TRUE(AnimationLog::records().empty());

    indicator->startAnimating();
    // Starting only sets the resting heights and queues the swing, so nothing is logged until the
    // main queue runs.
    EXPECT_TRUE(AnimationLog::records().empty());
    EXPECT_EQ(heights(), (std::vector<double>{4, 4, 4}));
    ui.runUntilIdle();
    const auto records = AnimationLog::records();
    ASSERT_EQ(records.size(), 3U);
    // Pairs of duration and delay in seconds, one for each bar in order; the delays step by 0.1 s
    // so the bars do not start together.
    const std::vector<std::pair<double, double>> timings{{0.45, 0}, {0.35, 0.1}, {0.6, 0.2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(records[i].duration, timings[i].first);
        EXPECT_DOUBLE_EQ(records[i].delay, timings[i].second);
        EXPECT_EQ(records[i].options, AnimationOption::repeat | AnimationOption::autoreverse);
    }
    // The constraints already hold the far end of the swing: 0.4, 0.2 and 0.7 of the 40 points.
    EXPECT_EQ(heights(), (std::vector<double>{16, 8, 28}));

    // A restart drops the running swings, rests, and swings again a turn later.
    indicator->startAnimating();
    EXPECT_EQ(heights(), (std::vector<double>{4, 4, 4}));
    ui.runUntilIdle();
    const auto restarted = AnimationLog::records();
    // Three records from the first start and three from the restart; the older ones are marked
    // unfinished because the restart cut them off.
    ASSERT_EQ(restarted.size(), 6U);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(restarted[i].finished, std::optional<bool>(false));
    indicator->stopAnimating();
    EXPECT_EQ(heights(), (std::vector<double>{4, 4, 4}));
}

class LowVolumeTest : public PlayerTest {
protected:
    std::shared_ptr<LowVolumeView> strip = place(std::make_shared<LowVolumeView>(), {0, 100, 375, 40}, "strip");
    std::pair<double, double> alphas() const { return {strip->label1->alpha(), strip->label2->alpha()}; }
    // Takes seconds since the strip was placed and advances by what is left, so at(1.81) after
    // at(1.79) moves 0.02 s. Times must not go backwards within a test.
    void at(double seconds) { ui.advance(platform::Clock::fromSeconds(seconds) - (world.now() - start)); }
    platform::Clock::time_point start = world.now();
};

TEST_F(LowVolumeTest, TheMessagesAlternateInAFiveSevenSecondCycle) {
    EXPECT_EQ(strip->label1->text(), "No sound?");
    EXPECT_EQ(strip->label2->text(), "Make sure the volume is turned up");
    EXPECT_EQ(alphas(), std::make_pair(0.0, 0.0));
    strip->startAnimating();
    strip->startAnimating();
    // The second start finds the cycle running and adds nothing, so a single animation is logged.
    EXPECT_EQ(AnimationLog::records().size(), 1U);
    EXPECT_EQ(alphas(), std::make_pair(1.0, 0.0));
    // (time, label1, label2): the no-sound message holds 1.5 s, the volume message 3 s.
    const std::vector<std::tuple<double, double, double>> timeline{
        {1.79, 1, 0}, {1.81, 0, 0}, {2.11, 0, 1}, {5.39, 0, 1}, {5.41, 0, 0}, {5.71, 1, 0}, {7.49, 1, 0}, {7.51, 0, 0},
        {7.81, 0, 1}, {11.09, 0, 1}, {11.11, 0, 0}};
    // Samples lie 10 ms either side of each change. With 0.3 s fades, label1 goes at 0.3 + 1.5 =
    // 1.8, label2 comes at 2.1 and goes at 2.1 + 0.3 + 3 = 5.4, and label1 returns at 5.7. The
    // alphas are the fades' target values, hence only 0 or 1.
    for (const auto& [t, first, second] : timeline) {
        at(t);
        EXPECT_EQ(alphas(), std::make_pair(first, second)) << "at " << t;
    }
}

TEST_F(LowVolumeTest, ClearingTheFlagEndsTheCycleWithTheMessageShownAndTouchesReachTheOwner) {
    int touches = 0;
    strip->onTouch = [&] { ++touches; };
    strip->startAnimating();
    at(3.0);
    ui.tap(byId("strip"));
    ui.tap(byId("strip"));
    EXPECT_EQ(touches, 2);
    EXPECT_TRUE(strip->isAnimating);
    // Stops further steps without touching the labels: the volume message was up at 3 s and is
    // still up at 20 s.
    strip->isAnimating = false;
    at(20);
    EXPECT_EQ(alphas(), std::make_pair(0.0, 1.0));
    // Started again, it runs one fresh cycle.
    AnimationLog::clear();
    strip->startAnimating();
    EXPECT_EQ(alphas(), std::make_pair(1.0, 0.0));
    // One record shows that no step of the earlier cycle runs beside the new one.
    EXPECT_EQ(AnimationLog::records().size(), 1U);
}

}  // namespace
}  // namespace quorvo::player::test
