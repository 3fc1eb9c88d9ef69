/*
 * Builds a pressable button from nib content, with accessibility texts and a count badge at its
 * top right corner. setBadge stores the count and passes it to updateBadge, which places the badge
 * and then pops it in, changes its text or shrinks it away. Without a badgeView the count is
 * stored and nothing is drawn.
 */
#include "QuorvoUI/RecordingsButton.hpp"

#include <string>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/AnimationOptions.hpp"

namespace quorvo::ui {

using namespace platform::ui;

RecordingsButton::RecordingsButton() : RecordingsButton(Rect{}) {}

RecordingsButton::RecordingsButton(Rect frame) : PressableView(frame, {.scale = 0.95, .haptic = true}) { setup(); }

void RecordingsButton::setup() {
    loadViewFromNib();
    // The badge reaches past the edges of the content and would be cut off if the content clipped.
    view->setClipsToBounds(false);
    setAccessibilityElement(true);
    setAccessibilityTraits(AccessibilityTrait::button);
    setAccessibilityLabel(localized("accessibility.play_label"));
    setAccessibilityHint(localized("accessibility.play_hint"));
    if (badgeView) {
        badgeView->setHidden(true);
        view->addSubview(badgeView);
    }
}

void RecordingsButton::loadViewFromNib() { view = loadHostedContent(*this, nibName); }

void RecordingsButton::setBadge(std::optional<int> count) {
    badge_ = count;
    updateBadge(count);
}

void RecordingsButton::updateBadge(std::optional<int> count) {
    if (!badgeView) return;
    const double width = view ? view->bounds().width() : bounds().width();
    const double side = badgeSizeRatio * width;
    const double overhang = -badgeOverhangRatio * side;
    // The overhang is negative for a positive ratio: with width 100, side 40 and ratio 0.25 it is
    // -10, so the badge sits at x 70, y -10 and ends at 110.
    badgeView->setFrame({width - side - overhang, overhang, side, side});
    auto badgeShown = badgeView;
    std::weak_ptr<Label> label = badgeLabel;
    if (!count) {
        if (badgeShown->isHidden()) return;
        View::animate(
            0.1, [badgeShown] { badgeShown->setTransform(AffineTransform::scale(1.15, 1.15)); },
            [badgeShown, label](bool) {
                View::animate(
                    0.3, [badgeShown] { badgeShown->setTransform(AffineTransform::scale(0.01, 0.01)); },
                    [badgeShown, label](bool) {
                        // Hidden before the scale goes back to identity, so the badge doesn't
                        // flash at full size.
                        badgeShown->setHidden(true);
                        badgeShown->setTransform(AffineTransform::identity());
                        if (auto text = label.lock()) text->setText("");
                    });
            });
        return;
    }
    if (auto text = label.lock()) text->setText(std::to_string(*count));
    // A badge already on screen only gets its new text; the pop-in is for one that was hidden.
    if (!badgeShown->isHidden()) return;
    badgeShown->setTransform(AffineTransform::scale(0.01, 0.01));
    badgeShown->setHidden(false);
    View::animate(0.5, 0, 0.5, 0, AnimationOption::curveLinear,
                  [badgeShown] { badgeShown->setTransform(AffineTransform::identity()); });
}

}  // namespace quorvo::ui
