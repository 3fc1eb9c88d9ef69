#pragma once
// The screens of the user's lists, built in code:
//  - `FavoritesListsViewController`, the lists overview ("label.lists"):
//    the lists by name with a search bar (case-insensitive substring; a
//    blank text shows every list) and a button that asks to create a list;
//    it reads the lists again on "categoryCreated", "categoryDeleted" and
//    "categoryEdited", and confirms a creation or deletion with a toast
//    naming the list (1.5 s, then a 0.5 s fade);
//  - `CreateNewListViewController`: a name field and a create button; a
//    blank name shows "error.list_name_empty" and sends nothing, any other
//    name is sent as typed; taps while a request runs are ignored;
//  - `AddToFavoritesViewController`: the bottom sheet that ticks the lists
//    of one recording and stores the whole ticked set.
// The add-recordings screen of one list is in AddRecordingsToListScreen.hpp.
//
// The tab coordinator makes them with the `make...` functions below and
// routes the view models' outputs (`onShowCreateList`, `onShowFolder`).
// Notification observers are registered once, on the first appearance, and
// removed when the screen ends. Main thread only.
//
// Identifiers: "ListsTableView", "ListsSearchBar", "ListsCreateButton",
// "ListsActivityIndicator", "ListsConfirmation", "ListsNameLabel" (the name
// of each overview row); "CreateListCloseButton", "CreateListTitle",
// "CreateListNameField", "CreateListButton", "CreateListActivityIndicator";
// "AddToListsSheet", "AddToListsCloseButton", "AddToListsCreateButton",
// "AddToListsTableView", "AddToListsDoneButton",
// "AddToListsActivityIndicator", "AddToListsName" and "AddToListsCheckbox"
// on each sheet row.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoLists/ListsViewModels.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::lists {

namespace detail {
class ScreenObservers;
}

/// Shows `text` in `toast` (unhidden, alpha 1), and 1.5 s later fades it
/// out in 0.5 s and hides it. The toast is held weakly meanwhile.
void showToast(const std::shared_ptr<ui::ConfirmationView>& toast, const std::string& text);

// ---- Lists overview

class FavoritesListsTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "FavoritesListsTableViewCell";
    FavoritesListsTableViewCell(platform::ui::TableViewCellStyle style, std::string identifier);

    std::shared_ptr<platform::ui::Label> nameLabel;
    std::shared_ptr<platform::ui::ImageView> arrowIcon;
    std::string name;

    void setup();
};

class FavoritesListsViewController : public ui::BaseViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate,
                                     public platform::ui::SearchBarDelegate {
public:
    static constexpr double rowHeight = 57;
    static constexpr double toastSeconds = 1.5;

    ~FavoritesListsViewController() override;

    std::shared_ptr<FavoritesListsViewModel> viewModel;
    std::vector<Category> filteredCategories;
    bool isSearchActive = false;

    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::ui::View> topSeparatorView;
    std::shared_ptr<platform::ui::SearchBar> searchBar;
    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<platform::ui::Button> createButton;
    std::shared_ptr<ui::ConfirmationView> confirmationView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setupLayout();
    void bindViewModel();
    void setupNavigationBar();
    void observeNotifications();
    void createTapped();
    /// The lists whose lower-cased name contains `text` lower-cased; every
    /// list when `text` is blank.
    std::vector<Category> filterCategories(const std::string& text) const;
    /// Reads the lists again and, when the notification names a list,
    /// shows the localised `key` with that name.
    void showConfirmationMessage(const platform::Notification& notification, std::string_view key);

    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath) override;

    void textDidChange(platform::ui::SearchBar&, const std::string& text) override;
    void cancelButtonClicked(platform::ui::SearchBar&) override;
    void searchButtonClicked(platform::ui::SearchBar&) override;

private:
    /// What the table shows: the filtered lists while searching, else all.
    const std::vector<Category>& rows() const;
    std::shared_ptr<detail::ScreenObservers> observers_;
};

// ---- Create a list

class CreateNewListViewController : public platform::ui::ViewController, public platform::ui::TextFieldDelegate {
public:
    ~CreateNewListViewController() override = default;

    std::shared_ptr<CreateNewListViewModel> viewModel;
    platform::rx::DisposeBag disposeBag;

    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::ui::Button> dismissButton;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::TextField> textField;
    std::shared_ptr<platform::ui::View> separatorView;
    std::shared_ptr<platform::ui::Button> createButton;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void createTapped();
    void dismissTapped();
    bool textFieldShouldReturn(platform::ui::TextField& field) override;

private:
    void setupLayout();
    void bindViewModel();
};

// ---- One recording's lists (bottom sheet)

class AddToFavoritesTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr std::string_view reuseIdentifier = "AddToFavoritesTableViewCell";
    AddToFavoritesTableViewCell(platform::ui::TableViewCellStyle style, std::string identifier);

    std::shared_ptr<platform::ui::ImageView> lockIcon;
    std::shared_ptr<platform::ui::Label> nameLabel;
    std::shared_ptr<platform::ui::ImageView> selectedIcon;
    bool shouldHideLockIcon = false;
    bool setAsSelected = false;
    std::string name;
};

class AddToFavoritesViewController : public platform::ui::ViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
public:
    static constexpr double rowHeight = 40;
    /// The table grows with its rows up to this height, then scrolls.
    static constexpr double maxTableHeight = 176;
    /// How far below the screen the sheet waits.
    static constexpr double hiddenOffset = 500;
    static constexpr double slideSeconds = 0.3;

    ~AddToFavoritesViewController() override;

    std::shared_ptr<AddToFavoritesViewModel> viewModel;
    platform::rx::DisposeBag disposeBag;
    /// The ticked rows of the view model's `categories`, in ticking order.
    std::vector<int> selectedIndexes;

    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::ui::View> mainView;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::View> separatorView;
    std::shared_ptr<platform::ui::Button> dismissButton;
    std::shared_ptr<platform::ui::Button> createButton;
    std::shared_ptr<platform::ui::Button> continueButton;
    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<platform::ui::LayoutConstraint> mainViewBottomConstraint;
    std::shared_ptr<platform::ui::LayoutConstraint> tableViewHeightContraint;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void dismissTapped();
    void createButtonTapped();
    void continueButtonTapped();
    void refreshCategories();
    /// The table's height: its content's, at most 176, scrolling beyond.
    void fitTableHeight();

    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath) override;

private:
    void setupLayout();
    void bindViewModel();
    void close();
    platform::NotificationCenter::ObserverToken createdObserver_;
    bool closing_ = false;
};

// ---- What the tab coordinator builds

/// The overview over a new list service on the shared app API root.
std::shared_ptr<FavoritesListsViewController> makeFavoritesListsViewController();
/// The create-list screen as the root of its own navigation controller.
std::shared_ptr<ui::BaseNavigationController> makeCreateNewListViewController();
/// The sheet for `call` as the root of its own navigation controller, over
/// full screen (present it without animation: the sheet slides itself in).
std::shared_ptr<ui::BaseNavigationController> makeAddToFavoritesViewController(const sdk::Call& call);
/// The rename view model of `category` over a new list service.
std::shared_ptr<EditListViewModel> makeEditListViewModel(const Category& category);

}  // namespace quorvo::lists
