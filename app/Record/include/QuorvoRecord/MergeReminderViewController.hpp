#pragma once
// The popup that reminds the user, just before the recording line is
// dialled, to merge the calls once it answers: a card on a dimmed
// background, springing in as it appears. The whole card is the button:
// touching it shrinks it (0.95), leaving it releases it, and lifting inside
// closes the popup with a bounce-and-shrink and calls `onContinue` at once,
// without waiting for the animations (the presenter may dial while the
// popup still shrinks). The "merge_reminder" controller of the storyboard
// "MergeReminderViewController". Main thread only.
#include <functional>
#include <memory>
#include <string_view>

#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::record {

/// Registers the storyboard "MergeReminderViewController" (identifier
/// "merge_reminder") unless it is registered already.
void registerMergeReminderStoryboard();

class MergeReminderViewController : public ui::BaseViewController {
public:
    static constexpr std::string_view storyboardName = "MergeReminderViewController";
    static constexpr std::string_view storyboardIdentifier = "merge_reminder";
    static constexpr std::string_view popupIdentifier = "MergeReminderPopup";

    /// The storyboard's "merge_reminder", else (with the console warning) a
    /// plain one.
    static std::shared_ptr<MergeReminderViewController> instantiate();

    std::weak_ptr<platform::ui::Label> continueLabel;
    std::weak_ptr<platform::ui::View> continueView;
    std::weak_ptr<platform::ui::Label> mergeCallsLabel;
    std::weak_ptr<platform::ui::Control> popupView;
    std::weak_ptr<platform::ui::Label> titleLabel;
    std::function<void()> onContinue;
    bool isPressed = false;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The card's control events.
    void touchDown();
    void dragEnter();
    void dragExit();
    void touchCancel();
    void pressed();

    /// Bounce to 1.15 (0.1 s), then shrink to 0.01 and fade out (0.3 s), then
    /// dismiss without animation.
    virtual void animateDismiss();

private:
    void setPressed(bool pressed);
    void animatePressed(bool pressed);
};

}  // namespace quorvo::record
