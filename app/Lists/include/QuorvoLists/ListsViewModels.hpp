#pragma once
// The view models of the lists screens. Each holds its own list service
// (`FolderServiceProtocol`) and reads the lists itself: lists have no shared
// store beyond the copy every read leaves in the recordings store's
// `categories`. Service handlers hold the view model weakly, so a reply that
// arrives after its screen has gone does nothing (the rename's notification
// excepted, see `EditListViewModel`). A cancelled request is reported on
// `onError` as the localised "error.request_cancelled", a failure as the
// error's description. Main thread only.
//
//   auto model = std::make_shared<FavoritesListsViewModel>(std::make_shared<FolderService>(root));
//   model->onGotCategories.subscribe(...);   // then `model->categories`
//   model->fetchCategories();
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoRecordings/Category.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoUI/BaseViewModel.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::lists {

using recordings::Category;
using recordings::FolderServiceProtocol;

/// A view model that shows the user's lists and makes sure the user has
/// one: an empty read creates the list "Favorites" and reads again. The
/// creation happens at most once in the life of the view model (one screen
/// session), so a backend that keeps answering with no list, or two screens
/// open at once, cannot make lists without end; a read that is still empty
/// after that creation is shown as it is.
class ListsViewModel : public ui::BaseViewModel, public std::enable_shared_from_this<ListsViewModel> {
public:
    static constexpr std::string_view defaultListName = "Favorites";

    explicit ListsViewModel(std::shared_ptr<FolderServiceProtocol> folderService);

    /// A read has replaced `categories` (sent for every successful read, an
    /// empty one included, so that the screen never shows rows the lists no
    /// longer have; an empty read then goes on to the default list).
    platform::rx::PublishSubject<platform::rx::Unit> onGotCategories;
    /// The lists of the last successful read, in the backend's order.
    std::vector<Category> categories;
    std::shared_ptr<FolderServiceProtocol> folderService;

    /// `onStartedActivity`, then reads the lists.
    void fetchCategories();
    /// `onStartedActivity`, then creates "Favorites" and reads again; does
    /// nothing once this view model has created it.
    void createFavoritesList();
    bool hasCreatedFavorites() const noexcept { return favoritesCreated_; }

protected:
    /// The service's cancel and failure handlers, reporting on `onError`.
    FolderServiceProtocol::CancelledCallback cancelledHandler();
    FolderServiceProtocol::FailureCallback failureHandler();

private:
    bool favoritesCreated_ = false;
};

/// The lists overview's model: its outputs to the tab coordinator are the
/// requests to create a list and to open one.
class FavoritesListsViewModel : public ListsViewModel {
public:
    using ListsViewModel::ListsViewModel;

    platform::rx::PublishSubject<platform::rx::Unit> onShowCreateList;
    platform::rx::PublishSubject<Category> onShowFolder;
};

/// Gives one list a new name. On success it posts "categoryEdited" with
/// {"name": new name}, even when the view model has gone meanwhile, then
/// `onEditedCategory`. The name is sent as given, unless it is longer than
/// the backend keeps (refusedListName, on `onError`); the screen checks
/// that it is not blank.
/// The longest list name the backend keeps, in characters.
inline constexpr std::size_t maxListNameLength = 100;
/// A name the backend would refuse for its length: the localised
/// "error.list_name_too_long" with the limit, shown instead of sending it;
/// nothing for a name it keeps.
std::optional<std::string> refusedListName(std::string_view name);

class EditListViewModel : public ui::BaseViewModel, public std::enable_shared_from_this<EditListViewModel> {
public:
    EditListViewModel(Category category, std::shared_ptr<FolderServiceProtocol> folderService);

    platform::rx::PublishSubject<platform::rx::Unit> onEditedCategory;
    /// The list as given (it keeps its old name after a rename).
    const Category category;
    std::shared_ptr<FolderServiceProtocol> folderService;

    void save(const std::string& name);
};

/// Creates one list. On success it posts "categoryCreated" with {"name":
/// the name as sent}, then `onCreatedCategory`. A name longer than the
/// backend keeps is refused on `onError` (refusedListName), unsent.
class CreateNewListViewModel : public ui::BaseViewModel, public std::enable_shared_from_this<CreateNewListViewModel> {
public:
    explicit CreateNewListViewModel(std::shared_ptr<FolderServiceProtocol> folderService);

    platform::rx::PublishSubject<platform::rx::Unit> onCreatedCategory;
    std::shared_ptr<FolderServiceProtocol> folderService;

    void createCategory(const std::string& name);
};

/// Which lists one recording belongs to, and storing a new choice: the
/// whole set through the service for a recording of the backend, the
/// `memoCategories` of its local row for a voice memo kept on the device.
class AddToFavoritesViewModel : public ListsViewModel {
public:
    AddToFavoritesViewModel(std::shared_ptr<FolderServiceProtocol> folderService, sdk::Call call);

    platform::rx::PublishSubject<platform::rx::Unit> onShowCreateList;
    /// The choice is stored (or, for a voice memo, its write was tried).
    platform::rx::PublishSubject<platform::rx::Unit> onFinished;
    const sdk::Call call;

    /// The rows of `categories` that hold the recording, in list order: by
    /// the memo's own list ids when it is a voice memo that has them, else
    /// by the call's lists.
    std::vector<int> selectedIndexes() const;
    /// Makes the recording's lists exactly those at `rows` of `categories`
    /// (rows outside it are ignored).
    void save(const std::vector<int>& rows);
};

/// Puts recordings into one list, one at a time. Success is announced by
/// "singleCategoryAdded" (posted by the service for a call of the backend,
/// here for a voice memo, followed by "callCategoriesChanged"); failures
/// arrive on `onError`.
class AddRecordingsToListViewModel : public ui::BaseViewModel,
                                     public std::enable_shared_from_this<AddRecordingsToListViewModel> {
public:
    AddRecordingsToListViewModel(Category category, std::shared_ptr<FolderServiceProtocol> folderService);

    const Category category;
    std::shared_ptr<FolderServiceProtocol> folderService;

    /// Whether `call` is in this model's list already (by the backend's
    /// lists of the call, or by the memo's own list ids).
    bool holds(const sdk::Call& call) const;
    void addRecording(const sdk::Call& call);
};

/// Whether `call` is a voice memo kept on the device (its audio recording
/// is of the voice-recording kind).
bool isVoiceMemo(const sdk::Call& call);

}  // namespace quorvo::lists
