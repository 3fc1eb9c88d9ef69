// Animations on the platform clock, and the interactive dismissal.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/PropertyAnimator.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/ViewControllerTransitioning.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;

class AnimationTest : public UITest {};

// The values set in the block are the view's own at once, while the completion waits for the
// clock: 0.1 s of delay and 0.4 s of duration end at 0.5 s, so 490 ms must leave it waiting and 10
// ms more must run it.
TEST_F(AnimationTest, EndValuesAtOnceCompletionWhenTheClockPassesTheEnd) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    v->setAccessibilityIdentifier("box");
    std::vector<bool> done;
    View::animate(0.4, 0.1, AnimationOption::curveEaseOut, [&] {
        v->setAlpha(0);
        v->setFrame({5, 5, 20, 20});
    }, [&](bool finished) { done.push_back(finished); });
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->frame(), Rect(5, 5, 20, 20));
    // `auto` copies the record, so these checks read it as it stood right after the call. The
    // finished flag is read from a second `last()`, once the clock has passed the end.
    auto rec = *AnimationLog::last();
    EXPECT_EQ(rec.kind, "animate");
    EXPECT_EQ(rec.duration, 0.4);
    EXPECT_EQ(rec.delay, 0.1);
    EXPECT_EQ(rec.curve, AnimationCurve::easeOut);
    // The record names a view by its class and accessibility identifier, which is why the box gets
    // an identifier before it is animated.
    EXPECT_TRUE(rec.changed("View#box", "alpha"));
    EXPECT_TRUE(rec.changed("View#box", "frame"));
    ui.advance(490ms);
    EXPECT_TRUE(done.empty());
    ui.advance(10ms);
    EXPECT_THAT(done, ElementsAre(true));
    EXPECT_EQ(AnimationLog::last()->finished, true);
}

TEST_F(AnimationTest, ZeroDurationAndDisabledAnimationsCompleteOnTheNextTurn) {
    auto v = std::make_shared<View>();
    int completions = 0;
    // Adding the flag counts a completion only when it reports true, so the total of 2 below also
    // proves that neither animation was cut short.
    View::animate(0, [&] { v->setAlpha(0.5); }, [&](bool f) { completions += f; });
    View::performWithoutAnimation([&] {
        // The duration of 1 s has no effect inside `performWithoutAnimation`: the completion comes
        // with `runUntilIdle`, without an `advance`. This block runs second, so its alpha of 0.2
        // is the one that stays.
        View::animate(1, [&] { v->setAlpha(0.2); }, [&](bool f) { completions += f; });
    });
    EXPECT_EQ(completions, 0);  // never inside the caller
    ui.runUntilIdle();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(v->alpha(), 0.2);
}

TEST_F(AnimationTest, RepeatingAnimationsEndOnlyWhenRemoved) {
    auto v = std::make_shared<View>();
    std::vector<bool> done;
    View::animate(1, 0, AnimationOption::repeat | AnimationOption::autoreverse, [&] { v->setAlpha(0.3); },
                  [&](bool f) { done.push_back(f); });
    ui.settle();  // a repeating animation does not keep the screen busy
    EXPECT_TRUE(done.empty());
    ui.advance(100s);
    EXPECT_TRUE(done.empty());
    // Time alone does not end a repeating animation, so its completion hangs on this removal and
    // reports false.
    v->layer().removeAllAnimations();
    ui.runUntilIdle();
    EXPECT_THAT(done, ElementsAre(false));
}

TEST_F(AnimationTest, SpringsAndTransitionsAreLogged) {
    auto parent = std::make_shared<View>();
    auto from = std::make_shared<View>();
    auto to = std::make_shared<View>();
    parent->addSubview(from);
    // The third argument, 0.7, is the damping ratio that the log must carry. This overload is
    // logged as "spring" rather than "animate".
    View::animate(0.5, 0, 0.7, 0.2, 0, [&] { from->setCenter({3, 3}); });
    auto spring = *AnimationLog::last();
    EXPECT_EQ(spring.kind, "spring");
    EXPECT_EQ(spring.dampingRatio, 0.7);
    // The exchange of the two views is done when the call returns: `to` hangs under the parent and
    // `from` under nothing, although the 0.3 s have not begun to pass.
    View::transition(*from, to, 0.3, AnimationOption::transitionCrossDissolve);
    EXPECT_EQ(to->superview(), parent.get());
    EXPECT_EQ(from->superview(), nullptr);
    EXPECT_EQ(AnimationLog::last()->kind, "transition");
}

TEST_F(AnimationTest, LayerAnimationsFinishOrStopEarly) {
    auto layer = std::make_shared<ShapeLayer>();
    std::vector<bool> stops;
    BasicAnimation spin("transform.rotation.z");
    spin.duration = 2;
    spin.didStop = [&](bool f) { stops.push_back(f); };
    layer->add(spin, "spin");
    EXPECT_THAT(layer->animationKeys(), ElementsAre("spin"));
    ui.advance(2s);
    EXPECT_THAT(stops, ElementsAre(true));
    EXPECT_TRUE(layer->animationKeys().empty());

    // The key is free again after the first run, so the same animation can be added under it. With
    // an endless repeat, 1000 s, or 500 turns of 2 s, bring no second stop; removing the key does,
    // with false.
    spin.repeatCount = Animation::infinity;
    layer->add(spin, "spin");
    ui.advance(1000s);
    EXPECT_EQ(stops.size(), 1u);
    layer->removeAnimation("spin");
    ui.runUntilIdle();
    EXPECT_THAT(stops, ElementsAre(true, false));
}

TEST_F(AnimationTest, PropertyAnimatorFractionFollowsTheClock) {
    auto v = std::make_shared<View>();
    auto animator = std::make_shared<PropertyAnimator>(2.0, AnimationCurve::linear, [&] { v->setAlpha(0); });
    std::vector<AnimatingPosition> ends;
    animator->addCompletion([&](AnimatingPosition p) { ends.push_back(p); });
    animator->startAnimation();
    EXPECT_EQ(v->alpha(), 0);
    // With a linear curve the fraction is the elapsed time over the duration: 0.5 s of 2 s is
    // 0.25. The 10 s that pass during the pause below must not move it.
    ui.advance(500ms);
    EXPECT_DOUBLE_EQ(animator->fractionComplete(), 0.25);
    animator->pauseAnimation();
    ui.advance(10s);
    EXPECT_DOUBLE_EQ(animator->fractionComplete(), 0.25);
    animator->continueAnimation(2);  // the remaining 1.5 s take 3 s
    ui.advance(2900ms);
    EXPECT_TRUE(ends.empty());
    ui.advance(100ms);
    EXPECT_THAT(ends, ElementsAre(AnimatingPosition::end));

    auto stopped = std::make_shared<PropertyAnimator>(1.0, AnimationCurve::linear, [] {});
    stopped->addCompletion([&](AnimatingPosition p) { ends.push_back(p); });
    stopped->startAnimation();
    // With false the animator waits in the stopped state, and its completion runs when
    // `finishAnimation` names the position. With true, as in the next test, no completion follows.
    stopped->stopAnimation(false);
    EXPECT_EQ(stopped->state(), AnimatingState::stopped);
    stopped->finishAnimation(AnimatingPosition::current);
    EXPECT_THAT(ends, ElementsAre(AnimatingPosition::end, AnimatingPosition::current));
}

TEST_F(AnimationTest, PropertyAnimatorStartedAfterADelayAppliesItsAnimationsWhenTheDelayHasPassed) {
    auto v = std::make_shared<View>();
    auto animator = std::make_shared<PropertyAnimator>(1.0, AnimationCurve::linear, [&] { v->setAlpha(0); });
    std::vector<AnimatingPosition> ends;
    animator->addCompletion([&](AnimatingPosition p) { ends.push_back(p); });
    // The delay and the duration add up: the block applies at 2 s and the end comes at 3 s. Each
    // of the two moments is approached to 10 ms before it and then reached.
    animator->startAnimation(2.0);
    ui.advance(1990ms);
    EXPECT_EQ(v->alpha(), 1);
    ui.advance(10ms);
    EXPECT_EQ(v->alpha(), 0);
    ui.advance(990ms);
    EXPECT_TRUE(ends.empty());
    ui.advance(10ms);
    EXPECT_THAT(ends, ElementsAre(AnimatingPosition::end));

    // Stopped during the delay: nothing applies and nothing completes.
    auto w = std::make_shared<View>();
    auto cut = std::make_shared<PropertyAnimator>(1.0, AnimationCurve::linear, [&] { w->setAlpha(0); });
    cut->addCompletion([&](AnimatingPosition p) { ends.push_back(p); });
    cut->startAnimation(1.0);
    cut->stopAnimation(true);
    // Three seconds outlast the 1 s of delay and 1 s of duration, so a start or an end that was
    // still pending would show here. The one entry in `ends` is the first animator's.
    ui.advance(3s);
    EXPECT_EQ(w->alpha(), 1);
    EXPECT_EQ(ends.size(), 1u);

    // Paused during the delay: applied at once, scrubbable, then finished.
    auto paused = std::make_shared<PropertyAnimator>(1.0, AnimationCurve::linear, [&] { w->setAlpha(0.5); });
    paused->startAnimation(1.0);
    // Pausing applies the block without any step of the clock, which is what makes the fraction
    // settable right after.
    paused->pauseAnimation();
    EXPECT_EQ(w->alpha(), 0.5);
    paused->setFractionComplete(0.3);
    EXPECT_DOUBLE_EQ(paused->fractionComplete(), 0.3);
}

// A dismissal that slides the screen down, driven by a percent interactor.
class SlideDown : public ViewControllerAnimatedTransitioning {
public:
    // Must agree with the duration given to `View::animate` below; the test works out its waiting
    // times from 0.6 s.
    double transitionDuration(const ViewControllerContextTransitioning*) const override { return 0.6; }
    void animateTransition(ViewControllerContextTransitioning& context) override {
        View* from = context.view(TransitionContextKey::from);
        // The completion holds the context by reference, so the context has to outlive the
        // animation. A cancelled transition is completed with false, which keeps the screen
        // presented.
        View::animate(0.6, [from] { from->setFrame({0, 852, 393, 852}); },
                      [&context](bool) { context.completeTransition(!context.transitionWasCancelled()); });
    }
};

class Sliding : public ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<PercentDrivenInteractiveTransition> interactor = std::make_shared<PercentDrivenInteractiveTransition>();
    bool interactive = true;
    std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissed(ViewController&) override {
        return std::make_shared<SlideDown>();
    }
    std::shared_ptr<ViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        ViewControllerAnimatedTransitioning&) override {
        return interactive ? interactor : nullptr;
    }
};

TEST_F(AnimationTest, InteractiveDismissalFinishesOrReturnsTheScreen) {
    auto root = recorder("Root");
    auto window = show(root);
    auto player = recorder("Player");
    player->modalPresentationStyle = ModalPresentationStyle::fullScreen;
    auto sliding = std::make_shared<Sliding>();
    player->transitioningDelegate = sliding;
    root->present(player, false);
    ui.settle();
    // Empties the log of what the presentation wrote, so that the lists below start with the
    // dismissal.
    takeLog();

    // Released before the threshold: the screen returns to its place.
    player->dismiss(true);
    sliding->interactor->update(0.2);
    EXPECT_EQ(player->view()->frame().minY(), 852);  // end value, held
    // The frame returns at once, but the transition ends after the way already gone has run back:
    // 0.2 of 0.6 s is 120 ms, stepped here as 110 and 10. Its appearance calls then undo the ones
    // that the dismissal had begun.
    sliding->interactor->cancel();
    EXPECT_EQ(player->view()->frame().minY(), 0);
    ui.advance(110ms);
    EXPECT_EQ(player->view()->frame().minY(), 0);
    ui.advance(10ms);  // 0.2 x 0.6 s to run back
    EXPECT_EQ(root->presentedViewController(), player);
    EXPECT_THAT(takeLog(), ElementsAre("Player.viewWillDisappear", "Root.viewWillAppear", "Player.viewWillAppear",
                                       "Player.viewDidAppear", "Root.viewWillDisappear", "Root.viewDidDisappear"));

    // Released after it: the screen slides off in what remains of 0.6 s.
    player->dismiss(true);
    // At 0.75 a quarter of the way is left, 0.25 x 0.6 s = 150 ms, so the player is still
    // presented after 140 ms and gone after 10 more.
    sliding->interactor->update(0.75);
    sliding->interactor->finish();
    ui.advance(140ms);
    EXPECT_EQ(root->presentedViewController(), player);
    ui.advance(10ms);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_THAT(takeLog(), ElementsAre("Player.viewWillDisappear", "Root.viewWillAppear", "Player.viewDidDisappear",
                                       "Root.viewDidAppear"));
}

}  // namespace
}  // namespace uitest
