#pragma once
// The interaction controller of a dismissal that follows the user's pan:
// the presenting screen sets `hasStarted` when the pan begins and returns
// this interactor (with a DismissAnimator) while it is set; as the pan moves
// it updates the progress (downward translation over the view's height,
// clamped to 0...1) and sets `shouldFinish` past its threshold; when the pan
// ends it clears `hasStarted` and finishes or cancels.
#include "platform/uikit/ViewControllerTransitioning.hpp"

namespace quorvo::ui {

class Interactor : public platform::ui::PercentDrivenInteractiveTransition {
public:
    /// True while the user's pan drives a dismissal.
    bool hasStarted = false;
    /// Whether the dismissal completes when the pan ends.
    bool shouldFinish = false;
};

}  // namespace quorvo::ui
