#pragma once
// The two single-permission onboarding steps (used when the remote flag for
// the combined screen is off): why the app wants the permission, the
// picture of the coming system alert, and which of its buttons to tap. A tap
// on the picture's allow button or on Continue disables Continue (alpha 0.5)
// and asks the system; the step ends (`onContinue`) after any answer,
// granted or not. Both derive from the platform's view controller, so they
// log no screen view of their own. Main thread only; handlers hold the
// screen weakly.
//
//   auto step = std::make_shared<OnboardingPushPermissionViewController>();
//   step->onContinue = [] { /* next step */ };
#include <functional>
#include <memory>

#include "QuorvoOnboarding/PermissionDialogView.hpp"
#include "QuorvoUI/ActionButton.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::onboarding {

class OnboardingPermissionStepViewController : public platform::ui::ViewController {
public:
    std::weak_ptr<ui::ActionButton> continueButton;
    std::weak_ptr<platform::ui::Label> descriptionLabel;
    std::weak_ptr<platform::ui::Label> instructionsLabel;
    std::weak_ptr<PermissionDialogView> permissionDialog;
    std::function<void()> onContinue;

    virtual void requestPermission() = 0;

    void loadView() override;
    void viewDidLoad() override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

protected:
    explicit OnboardingPermissionStepViewController(bool forContacts) : forContacts_(forContacts) {}
    /// Disables Continue while the system answers.
    void beginWaiting();
    /// Calls `onContinue` when the screen is still there and it is set.
    static void finish(const std::weak_ptr<OnboardingPermissionStepViewController>& weak);

private:
    bool forContacts_;
};

class OnboardingPushPermissionViewController : public OnboardingPermissionStepViewController {
public:
    OnboardingPushPermissionViewController() : OnboardingPermissionStepViewController(false) {}
    void requestPermission() override;
};

class OnboardingContactsPermissionViewController : public OnboardingPermissionStepViewController {
public:
    OnboardingContactsPermissionViewController() : OnboardingPermissionStepViewController(true) {}
    void requestPermission() override;
};

}  // namespace quorvo::onboarding
