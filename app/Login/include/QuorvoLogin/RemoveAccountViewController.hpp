#pragma once
// The account removal screen, on black: the title, the "removeAccount"
// picture, the confirmation (its word "text.remove" in red D32E20), the
// explanation, the red remove button and the plain keep button above the
// safe area's bottom, and a white spinner in the middle while the removal
// runs. The navigation bar is hidden. Remove asks the model to delete the
// account; a confirmed removal shows the alert "label.account_remoed" whose
// OK deletes the stored session (which signs the user out everywhere); a
// failure stops the spinner and shows its text in the top banner, and both
// buttons stay usable. Keep makes the model's `onDismiss` emit. Each view is
// made on first use; the model is set before the view loads. Main thread.
//
//   auto screen = std::make_shared<RemoveAccountViewController>();
//   screen->viewModel = std::make_shared<RemoveAccountViewModel>();
//   navigation->setViewControllers({screen}, false);
//
// Identifiers: "RemoveAccountTitleLabel", "RemoveAccountIcon",
// "RemoveAccountConfirmationLabel", "RemoveAccountDescriptionLabel",
// "RemoveAccountDeleteButton", "RemoveAccountKeepButton",
// "RemoveAccountSpinner".
#include <memory>

#include "QuorvoLogin/RemoveAccountViewModel.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::login {

class RemoveAccountViewController : public platform::ui::ViewController {
public:
    std::shared_ptr<RemoveAccountViewModel> viewModel;
    platform::rx::DisposeBag disposeBag;

    platform::ui::Label& titleLabel();
    platform::ui::ImageView& iconImageView();
    platform::ui::Label& confirmationLabel();
    platform::ui::Label& descriptionLabel();
    platform::ui::Button& deleteAccountButton();
    platform::ui::Button& keepAccountButton();
    platform::ui::ActivityIndicatorView& activityIndicator();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void removeTapped();
    void keepTapped();

private:
    void layoutRemovalScreen();
    void bindViewModel();
    template <class V>
    V& made(std::shared_ptr<V>& slot, const char* identifier);
    platform::ui::Button& madeButton(std::shared_ptr<platform::ui::Button>& slot, const char* identifier,
                                     const char* titleKey, const platform::ui::Font& font,
                                     void (RemoveAccountViewController::*action)());

    std::shared_ptr<platform::ui::Label> title_;
    std::shared_ptr<platform::ui::ImageView> icon_;
    std::shared_ptr<platform::ui::Label> confirmation_;
    std::shared_ptr<platform::ui::Label> description_;
    std::shared_ptr<platform::ui::Button> delete_;
    std::shared_ptr<platform::ui::Button> keep_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> spinner_;
};

}  // namespace quorvo::login
