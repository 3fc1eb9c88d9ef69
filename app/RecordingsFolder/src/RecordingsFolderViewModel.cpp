/*
 * Asks the folder service to delete one list and turns the answer into stream events: a start
 * event first, then either the deleted category or an error text. The callbacks hold the view
 * model weakly, so a request can outlive it.
 */
#include "QuorvoRecordingsFolder/RecordingsFolderViewModel.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"

namespace quorvo::recordings {

using platform::rx::Unit;

RecordingsFolderViewModel::RecordingsFolderViewModel(Category category,
                                                     std::shared_ptr<FolderServiceProtocol> folderService)
    : category(std::move(category)), folderService(std::move(folderService)) {}

void RecordingsFolderViewModel::deleteList() {
    onStartedActivity.onNext(Unit{});
    // weak_from_this() is empty unless a shared_ptr owns the object, so an instance created any
    // other way would delete the list but report no outcome.
    std::weak_ptr<RecordingsFolderViewModel> weak = weak_from_this();
    folderService->deleteList(
        category.id,
        [weak, id = category.id] {
            // The memos on the device leave the list whether or not this
            // screen is still there.
            RecordingsManager::shared()->removeListFromMemos(id);
            if (auto self = weak.lock()) self->onDeleted.onNext(self->category);
        },
        [weak] {
            if (auto self = weak.lock()) self->onError.onNext(ui::localized("error.request_cancelled"));
        },
        [weak](const platform::Error& error, bool) {
            if (auto self = weak.lock()) self->onError.onNext(error.localizedDescription());
        });
}

}  // namespace quorvo::recordings
