/*
 * Shows three bars that swing between a common rest height and a height of their own. Setup loads
 * the content, whose factory fills the outlets, and puts the bars at rest. Starting goes back to
 * rest first and then queues the swings on the main queue. The bars move only through the
 * constants of their height constraints, which are fractions of the view's height.
 */
#include "QuorvoPlayer/PlayingIndicatorView.hpp"

#include "PlayerInterfaceFiles.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/uikit/AnimationOptions.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::player {

using namespace platform::ui;

namespace {

constexpr double restRatio = 0.1;
constexpr double cornerRadius = 1.4;

// The ratio is the bar's height at the far end of its swing, as a part of the view's: at 20 points
// the bars go from 2 to 8, 4 and 14. Unequal durations keep them out of step.
struct BarSwing {
    double ratio;
    double duration;
    double delay;
};
constexpr BarSwing firstSwing{0.4, 0.45, 0};
constexpr BarSwing secondSwing{0.2, 0.35, 0.1};
constexpr BarSwing thirdSwing{0.7, 0.6, 0.2};

}  // namespace

PlayingIndicatorView::PlayingIndicatorView() : PlayingIndicatorView(Rect{}) {}

PlayingIndicatorView::PlayingIndicatorView(Rect frame) : View(frame) { setup(); }

void PlayingIndicatorView::setup() {
    registerPlayerInterfaceFiles();
    Nib::load("PlayingIndicatorView", this);
    ui::requireOutlet(contentView, "PlayingIndicatorView", "contentView");
    for (auto* bar : {&firstView, &secondView, &thirdView}) ui::requireOutlet(*bar, "PlayingIndicatorView", "bar");
    addSubview(contentView);
    contentView->setFrame(bounds());
    contentView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    const auto color = palette().playingIndicatorViewBackgroundColor;
    for (auto& bar : {firstView, secondView, thirdView}) bar->setBackgroundColor(color);
    stopAnimating();
    for (auto& bar : {firstView, secondView, thirdView}) bar->layer().setCornerRadius(cornerRadius);
    if (stackView) stackView->setBackgroundColor(Color::clear());
    contentView->setBackgroundColor(Color::clear());
}

void PlayingIndicatorView::stopAnimating() {
    const double height = frame().size.height;
    for (auto& constraint : {firstViewHeightConstraint, secondViewHeightConstraint, thirdViewHeightConstraint}) {
        if (constraint) constraint->setConstant(restRatio * height);
    }
    for (auto& bar : {firstView, secondView, thirdView}) {
        if (bar) bar->layer().removeAllAnimations();
    }
}

void PlayingIndicatorView::startAnimating() {
    stopAnimating();
    // The queued block may run after the view is gone, so it holds it weakly. shared_from_this
    // needs a shared owner, so this cannot be called from the constructor.
    std::weak_ptr<PlayingIndicatorView> weak = std::static_pointer_cast<PlayingIndicatorView>(shared_from_this());
    platform::DispatchQueue::main().async([weak] {
        if (auto view = weak.lock()) view->startBarAnimations();
    });
}

void PlayingIndicatorView::startBarAnimations() {
    const auto options = AnimationOption::repeat | AnimationOption::autoreverse;
    const std::pair<std::shared_ptr<LayoutConstraint>, BarSwing> bars[] = {
        {firstViewHeightConstraint, firstSwing}, {secondViewHeightConstraint, secondSwing}, {thirdViewHeightConstraint, thirdSwing}};
    for (const auto& [constraint, swing] : bars) {
        View::animate(swing.duration, swing.delay, options, [this, constraint, swing] {
            const double height = frame().size.height;
            if (constraint) constraint->setConstant(swing.ratio * height);
            // Laying out inside the block is what animates the change; otherwise the new heights
            // would appear at the next layout, outside the animation.
            contentView->layoutIfNeeded();
        });
    }
}

}  // namespace quorvo::player
