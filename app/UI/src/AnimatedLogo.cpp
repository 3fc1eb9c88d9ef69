/*
 * Plays an endless logo pulse: the logo swells, then shrinks back while a blur spreads from it and
 * fades. Each step starts the next from its completion block, so one cycle lasts about 0.5 + 0.7 +
 * 0.6 = 1.8 seconds. The steps hold the view weakly, so the loop ends by itself when the view is
 * gone.
 */
#include "QuorvoUI/AnimatedLogo.hpp"

#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/HostedControl.hpp"

namespace quorvo::ui {

using namespace platform::ui;

AnimatedLogo::AnimatedLogo() : AnimatedLogo(Rect{}) {}

AnimatedLogo::AnimatedLogo(Rect frame) : View(frame) { loadViewFromNib(); }

void AnimatedLogo::loadViewFromNib() {
    view = loadHostedContent(*this, "AnimatedLogo");
    requireOutlet(blur, "AnimatedLogo", "blur");
    requireOutlet(logo, "AnimatedLogo", "logo");
    // The blur grows to 2.5 times its size and may reach beyond this view's bounds.
    setClipsToBounds(false);
}

void AnimatedLogo::startAnimating() {
    // A second start would run two cycles at once on the same logo and blur.
    if (isAnimating) return;
    isAnimating = true;
    restartCycle();
}

void AnimatedLogo::restartCycle() {
    if (!isAnimating) return;
    logo->setTransform(AffineTransform::identity());
    blur->setAlpha(0);
    std::weak_ptr<AnimatedLogo> weak = std::static_pointer_cast<AnimatedLogo>(shared_from_this());
    View::animate(0.5, [this] { logo->setTransform(AffineTransform::scale(1.2, 1.2)); }, [weak](bool) {
        if (auto self = weak.lock()) self->pulseBlur();
    });
}

void AnimatedLogo::pulseBlur() {
    // The blur starts at the scale the logo has just reached, so it seems to come out of it.
    blur->setTransform(AffineTransform::scale(1.2, 1.2));
    blur->setAlpha(1);
    View::animate(0.5, [this] { logo->setTransform(AffineTransform::identity()); });
    std::weak_ptr<AnimatedLogo> weak = std::static_pointer_cast<AnimatedLogo>(shared_from_this());
    View::animate(
        0.7,
        [this] {
            blur->setTransform(AffineTransform::scale(2.5, 2.5));
            blur->setAlpha(0);
        },
        [weak](bool) {
            auto self = weak.lock();
            // Clearing `isAnimating` stops the loop here or at the start of the next cycle; a
            // pulse already begun plays to its end.
            if (!self || !self->isAnimating) return;
            delay(0.6, [weak] {
                if (auto again = weak.lock()) again->restartCycle();
            });
        });
}

}  // namespace quorvo::ui
