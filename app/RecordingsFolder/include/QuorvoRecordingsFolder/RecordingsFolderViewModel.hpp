#pragma once
// The view model of the screen of one list: it holds the list and deletes it
// through the list service, and tells the screen's owner what to open or
// close through four outputs (the screen emits the first three itself):
//
//   onShowAudioPlayer     open the full player screen over the list
//   onShowAddRecordings   open the screen that adds recordings to the list
//   onShowEdit            open the rename screen of the list
//   onDeleted             the list is gone on the server: close the screen
//
// `deleteList` emits `onStartedActivity`, then exactly one of `onDeleted`
// (with the list), or `onError` with the localised "error.request_cancelled"
// (cancelled) or the error's description (failed). The service's handlers
// hold the view model weakly. Main thread only.
#include <memory>

#include "QuorvoRecordings/Category.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoUI/BaseViewModel.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::recordings {

class RecordingsFolderViewModel : public ui::BaseViewModel,
                                  public std::enable_shared_from_this<RecordingsFolderViewModel> {
public:
    RecordingsFolderViewModel(Category category, std::shared_ptr<FolderServiceProtocol> folderService);

    platform::rx::PublishSubject<platform::rx::Unit> onShowAudioPlayer;
    platform::rx::PublishSubject<Category> onShowAddRecordings;
    platform::rx::PublishSubject<Category> onShowEdit;
    platform::rx::PublishSubject<Category> onDeleted;
    const Category category;
    const std::shared_ptr<FolderServiceProtocol> folderService;

    void deleteList();
};

}  // namespace quorvo::recordings
