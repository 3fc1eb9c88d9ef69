#pragma once
// The delete-account confirmation: a title, an explanation, the delete
// button and the keep button, with a spinner while the deletion runs. The
// navigation bar is hidden. A confirmed deletion shows the alert
// "label.account_remoed" whose OK deletes the stored session (which signs
// the user out everywhere); a failure shows its text in the top banner and
// leaves the screen, so the user can confirm again. Keep makes the model's
// `onDismiss` emit. The model is set before the view loads.
//
// Identifiers: "RemoveAccountDeleteButton", "RemoveAccountKeepButton",
// "RemoveAccountSpinner", "RemoveAccountTitleLabel",
// "RemoveAccountDescriptionLabel"; the alert "RemoveAccountDeletedAlert".
#include <memory>

#include "QuorvoLogin/RemoveAccountViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::login {

class RemoveAccountViewController : public ui::BaseViewController {
public:
    std::shared_ptr<RemoveAccountViewModel> viewModel;
    std::weak_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::weak_ptr<platform::ui::Button> deleteButton;
    std::weak_ptr<platform::ui::Button> keepButton;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

}  // namespace quorvo::login
