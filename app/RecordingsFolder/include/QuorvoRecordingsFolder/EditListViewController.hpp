#pragma once
// The small modal screen that gives one list a new name: a close control,
// one large text field, a white line under it and a save button. Save
// refuses a name that is absent or blank after trimming white space and line
// ends (banner "error.list_name_empty", nothing sent) and otherwise hands
// the text as typed, untrimmed, to the rename view model; the spinner turns
// while the rename runs and further taps on save are ignored. Success
// closes the screen; a failure stops the spinner, shows the text in the
// banner and keeps the typed name. The return key only hides the keyboard.
// Closing does not cancel a running rename.
//
//   present(makeEditListViewController(category), true);   // in its own navigation controller
//
// Identifiers: "EditListCloseButton", "EditListTextField",
// "EditListSaveButton", "EditListActivityIndicator". Main thread only.
#include <memory>

#include "QuorvoLists/ListsViewModels.hpp"
#include "QuorvoRecordings/Category.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::recordings {

class EditListViewController : public platform::ui::ViewController, public platform::ui::TextFieldDelegate {
public:
    EditListViewController();

    /// Set by the creator before the view loads.
    std::shared_ptr<lists::EditListViewModel> viewModel;
    platform::rx::DisposeBag disposeBag;

    const std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    const std::shared_ptr<platform::ui::Button> dismissButton;
    const std::shared_ptr<platform::ui::TextField> textField;
    const std::shared_ptr<platform::ui::View> separatorView;
    const std::shared_ptr<platform::ui::Button> editButton;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    virtual void setupLayout();
    virtual void bindViewModel();
    virtual void validateAndSave();
    void dismissTapped();
    void editTapped() { validateAndSave(); }

    bool textFieldShouldReturn(platform::ui::TextField& field) override;

private:
    void closeNavigation();
};

/// The rename screen of `category` (over a new list service on the shared
/// app API root) as the root of a new navigation controller.
std::shared_ptr<ui::BaseNavigationController> makeEditListViewController(const Category& category);

}  // namespace quorvo::recordings
